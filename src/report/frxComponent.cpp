/*
 * Builds and maintains the tree of report objects, in which a parent's child list and each child's
 * parent pointer must change together. Construction, re-parenting, clearing and destruction all
 * keep those two in step, and drop the report pointer that Report() caches along the parent chain.
 * Fonts flow down the same tree: a change in a parent is copied to the children that still follow
 * it. Copying an object means writing it as template XML to memory and reading it back, so Assign
 * and AssignAll rest on SaveToStream and LoadFromStream. The rest places aligned children inside
 * their parent and writes the short attribute texts that tell how one object differs from another.
 */
#include "report/frxComponent.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "report/Resources.h"
#include "report/WideStrings.h"
#include "report/frxBands.h"
#include "report/frxDataSet.h"
#include "report/frxMemoView.h"
#include "report/frxPages.h"
#include "report/XMLText.h"
#include "report/frxReportOptions.h"
#include "report/frxView.h"
#include "report/frxXMLSerializer.h"

namespace vemora {

// The names stand in the order of the TfrxRestriction enumerators, whose values serve as bit
// numbers: rfDontMove is 2, so its mask is 1 << 2 = 4.
const TEnumNames frxRestrictionNames = {u"rfDontModify", u"rfDontSize", u"rfDontMove", u"rfDontDelete",
                                        u"rfDontEdit"};
const TEnumNames frxPrintOnNames = {u"ptFirstPage", u"ptLastPage", u"ptOddPages", u"ptEvenPages",
                                    u"ptRepeatedBand"};

namespace {

// The process-wide template lock, held around template reads when EnableThreadSafe is on.
std::mutex& TemplateLock() {
  // Built on the first call; the language makes that first initialisation thread-safe, so callers
  // need no setup step.
  static std::mutex m;
  return m;
}

// AOwner as a report object, by its class information (cheaper than a dynamic cast, and every
// report object is made through here).
TfrxComponent* AsReportObject(TComponent* AOwner) {
  return AOwner && AOwner->InheritsFrom(TfrxComponent::StaticClassInfo()) ? static_cast<TfrxComponent*>(AOwner)
                                                                          : nullptr;
}

// Runs before the new object's base exists, so it may look at AOwner only. A report object that is
// not yet under a report yields null, and its child then has a parent but no platform owner.
TComponent* PlatformOwnerFor(TComponent* AOwner) {
  if (TfrxComponent* c = AsReportObject(AOwner)) return c->ReportComponent();
  return AOwner;
}

// The value goes in as it is, without escaping, which suits the number texts AllDiff passes. The
// name l with the value 12 gives a blank followed by l="12".
UnicodeString Quoted(UnicodeStringView name, const UnicodeString& value) {
  UnicodeString s = u" ";
  s += name;
  s += u"=\"";
  s += value;
  s += u"\"";
  return s;
}

UnicodeStringView BoolText(bool b) { return b ? u"1" : u"0"; }

}  // namespace

// ---- TfrxComponent ---------------------------------------------------------------------------

const TClassInfo& TfrxComponent::StaticClassInfo() {
  static const TClassInfo* info =
      TClassBuilder<TfrxComponent>("TfrxComponent", &TComponent::StaticClassInfo()).Build();
  return *info;
}

// Virtual calls made in this constructor reach the TfrxComponent versions, not the overrides of a
// derived class.
TfrxComponent::TfrxComponent(TComponent* AOwner) : TComponent(PlatformOwnerFor(AOwner)) {
  TfrxComponent* parent = AsReportObject(AOwner);
  // An object made under a parent takes the parent's whole font below.
  if (!parent) {
    FFont.SetPixelsPerInch(96);
    FFont.SetName(u"Arial");
    FFont.SetSize(10);
    FFont.SetColor(clBlack);
    FFont.SetCharset(DEFAULT_CHARSET);
  }
  FVisible = true;
  // With no parent yet this only sets the flag. SetParent below reads that flag to decide whether
  // to copy the parent's font, so it has to come first.
  SetParentFont(true);
  // Taking the parent's font needs no change notice: the new object has no children yet and
  // ParentFont ends up set either way.
  if (parent) SetParent(parent);
  FFont.OnChange = [this](TFont* f) { FontChanged(f); };
}

TfrxComponent::~TfrxComponent() {
  // This object no longer answers as a report: nothing below may keep it.
  ForgetReport();
  // Takes this object out of the parent's child list, which would otherwise keep a pointer to
  // freed memory. When Clear is the one deleting, the parent is already null and there is nothing
  // to search.
  SetParent(nullptr);
  Clear();
  // Children from an ancestor template survive Clear; their owner frees them later, so they
  // must not keep pointing at this object.
  for (TfrxComponent* c : FObjects) {
    // Written directly, because SetParent would erase from the list this loop is walking.
    c->FParent = nullptr;
    c->ForgetReport();
  }
  FObjects.clear();
  // The handler captured this object, so it is dropped before the members are destroyed.
  FFont.OnChange = nullptr;
}

// Default values are written too, so that a property at its default in Source also overwrites a
// different value here. Reading starts with Clear, so this object's own children are freed unless
// it is set to ancestor-only streaming. A Source that is not a report object is ignored.
void TfrxComponent::Assign(const TPersistent* Source) {
  auto* src = dynamic_cast<const TfrxComponent*>(Source);
  if (!src) return;
  TMemoryStream ms;
  const_cast<TfrxComponent*>(src)->SaveToStream(ms, false, true, false);
  ms.SetPosition(0);
  LoadFromStream(ms);
}

// Source is completely written to memory before anything here is cleared, and it is not touched
// afterwards. A null Source leaves this object unchanged.
void TfrxComponent::AssignAll(TfrxComponent* Source, bool Streaming) {
  if (!Source) return;
  TMemoryStream ms;
  Source->SaveToStream(ms, true, true, Streaming);
  ms.SetPosition(0);
  LoadFromStream(ms);
}

// Appends to the caller's list all the way down, so one walk fills one vector and leaves the
// descendants' own FAllObjects alone. Children A (with child A1) and B come out as A, A1, B.
void TfrxComponent::CollectAll(std::vector<TfrxComponent*>& list) const {
  for (TfrxComponent* c : FObjects) {
    list.push_back(c);
    c->CollectAll(list);
  }
}

const std::vector<TfrxComponent*>& TfrxComponent::AllObjects() {
  // The returned reference is to this member, so a loop over it must not call AllObjects or
  // FindObject on the same object again. Pointers in it also go stale once an object is freed.
  FAllObjects.clear();
  CollectAll(FAllObjects);
  return FAllObjects;
}

void TfrxComponent::SetParent(TfrxComponent* Value) {
  if (FParent != Value) {
    if (FParent) {
      auto& list = FParent->FObjects;
      auto it = std::find(list.begin(), list.end(), this);
      // Absence is tolerated, since ObjectList lets callers edit the child list without changing
      // parents.
      if (it != list.end()) list.erase(it);
    }
    // The object goes to the end of the new list, so moving it to another parent and back also
    // changes its order among its siblings.
    if (Value) Value->FObjects.push_back(this);
  }
  if (FParent != Value) ForgetReport();
  FParent = Value;
  // Runs even when the parent is unchanged, and then simply copies the parent's font again if this
  // object follows it.
  if (FParent) SetParentFont(FParentFont);
}

TfrxPage* TfrxComponent::Page() const {
  for (const TfrxComponent* c = this; c; c = c->FParent)
    if (auto* p = const_cast<TfrxComponent*>(c)->AsPage()) return p;
  return nullptr;
}

TfrxReport* TfrxComponent::Report() const {
  // Asked several times per object and row while a report is prepared.
  if (FReportFound) return FReportFound;
  TfrxReport* r = const_cast<TfrxComponent*>(this)->AsReport();
  if (!r && FParent) r = FParent->Report();
  // The recursive call has already stored the result on each parent up to the report. A null
  // result has no lasting effect, so an object outside a report searches again next time and finds
  // one as soon as its branch is attached.
  FReportFound = r;
  return r;
}

void TfrxComponent::ForgetReport() {
  // Stopping here relies on the rule that an object without a kept report has no descendant with
  // one. Storing a report on a child but not on its parent would leave stale pointers below.
  if (!FReportFound) return;
  FReportFound = nullptr;
  for (TfrxComponent* c : FObjects) c->ForgetReport();
}

// Walks the parents afresh on each call and neither reads nor fills the pointer kept by Report().
TfrxComponent* TfrxComponent::ReportComponent() const {
  for (const TfrxComponent* c = this; c; c = c->FParent)
    if (const_cast<TfrxComponent*>(c)->AsReport()) return const_cast<TfrxComponent*>(c);
  return nullptr;
}

void TfrxComponent::Clear() {
  // Most objects are leaves; they have nothing to free.
  if (FObjects.empty()) return;
  // Detach first, then free: freeing one by one from the front would shift the list each time.
  // Almost always nothing comes from an ancestor template and the whole list goes at once.
  std::vector<TfrxComponent*> kept, freed;
  if (std::none_of(FObjects.begin(), FObjects.end(), [](TfrxComponent* c) { return c->HasState(csAncestor); })) {
    // Swapping leaves the child list empty at once, without copying it.
    freed.swap(FObjects);
  } else {
    for (TfrxComponent* c : FObjects) (c->HasState(csAncestor) ? kept : freed).push_back(c);
    FObjects = kept;
  }
  for (TfrxComponent* c : freed) {
    // With the parent already null, the destructor's SetParent(nullptr) skips its search and erase
    // in this list. All the children are detached before the first one is deleted.
    c->FParent = nullptr;
    c->ForgetReport();
  }
  for (TfrxComponent* c : freed) delete c;
  // Ancestor children stay, but whatever was added below them is removed by the same rule.
  for (TfrxComponent* c : kept) c->Clear();
}

// The cheap ASCII comparison comes first, and the locale-aware one is tried only for names of
// equal length. An empty AName matches the first unnamed object.
TfrxComponent* TfrxComponent::FindObject(UnicodeStringView AName) {
  for (TfrxComponent* c : AllObjects())
    if (AsciiSameText(c->Name(), AName) || (c->Name().size() == AName.size() && AnsiCompareText(c->Name(), AName) == 0))
      return c;
  return nullptr;
}

void TfrxComponent::CreateUniqueName() {
  TfrxComponent* scope = ReportComponent();
  if (!scope) scope = FParent;
  TStringList names;
  // Sorting is what lets Find search by halves; ignoring case makes memo1 block Memo1.
  names.SetSorted(true);
  names.SetCaseSensitive(false);
  if (scope)
    for (TfrxComponent* c : scope->AllObjects())
      if (c != this && !c->Name().empty()) names.Add(c->Name());
  const UnicodeString base = BaseName();
  // Takes the first gap: with the base Memo and the names Memo1 and Memo3 in use, the result is
  // Memo2. The object's own present name is left out of the list, so it can be given again.
  for (int64_t n = 1;; ++n) {
    UnicodeString candidate = base + IntToStr(n);
    int idx;
    if (!names.Find(candidate, idx)) {
      // Goes past the override below: the candidate is known to be free, and the ban on renaming
      // ancestor objects is not applied here.
      TComponent::SetName(candidate);
      return;
    }
  }
}

// The checks apply only to a non-empty name inside a report; clearing a name or naming a detached
// object goes straight through. A duplicate is reported before the ancestor rule is tested, and
// either exception leaves the old name in place.
void TfrxComponent::SetName(const UnicodeString& NewName) {
  if (AnsiCompareText(NewName, Name()) == 0) return;
  TfrxComponent* report = ReportComponent();
  if (!NewName.empty() && report) {
    TfrxComponent* other = nullptr;
    if (IsLoading()) {
      // While a template is read every object is owned by the report: its name index answers
      // at once instead of a walk over the whole tree per object.
      auto* c = dynamic_cast<TfrxComponent*>(report->FindComponent(NewName));
      // The report can own objects that are not in its tree at the moment; those do not count as
      // duplicates.
      if (c && c != this && c->ReportComponent() == report) other = c;
    } else {
      other = report->FindObject(NewName);
      if (other == this) other = nullptr;
    }
    if (other) throw EDuplicateName(frxResources().Get(u"prDupl"));
    if (IsAncestor())
      throw Exception(Format(frxResources().Get(u"clCantRen"), {Variant(Name())}));
  }
  TComponent::SetName(NewName);
}

// While designing, a locked position makes the new value vanish silently, so callers must read
// Left back rather than assume it. Outside design mode the restriction has no effect.
void TfrxComponent::SetLeft(double Value) {
  if (!IsDesigning() || !(FRestrictions & (1 << rfDontMove))) FLeft = Value;
}

void TfrxComponent::SetTop(double Value) {
  if (!IsDesigning() || !(FRestrictions & (1 << rfDontMove))) FTop = Value;
}

void TfrxComponent::SetWidth(double Value) {
  if (!IsDesigning() || !(FRestrictions & (1 << rfDontSize))) FWidth = Value;
}

void TfrxComponent::SetHeight(double Value) {
  if (!IsDesigning() || !(FRestrictions & (1 << rfDontSize))) FHeight = Value;
}

// Each measure goes through its own virtual setter, so in design mode an object with only
// rfDontMove set keeps its position but still takes the new size.
void TfrxComponent::SetBounds(double ALeft, double ATop, double AWidth, double AHeight) {
  SetLeft(ALeft);
  SetTop(ATop);
  SetWidth(AWidth);
  SetHeight(AHeight);
}

namespace {

// Whether the positions below C are its own and not the page's: asked at every level of every
// absolute position, and only a page can be a dialog page, which one virtual call tells.
bool EndsAbsolutePositions(const TfrxComponent* C) {
  return C->AsPage() && C->InheritsFrom(TfrxDialogPage::StaticClassInfo());
}

}  // namespace

double TfrxComponent::AbsLeft() const {
  // Summed from the top down, as the positions always were.
  if (!FParent || EndsAbsolutePositions(FParent)) return FLeft;
  // An object at 10 in a parent at 5 whose own parent is the root at 0 gives (0 + 5) + 10 = 15.
  // Another grouping of the additions could change the last digits.
  return FParent->AbsLeft() + FLeft;
}

double TfrxComponent::AbsTop() const {
  if (!FParent || EndsAbsolutePositions(FParent)) return FTop;
  return FParent->AbsTop() + FTop;
}

// A null Value keeps the present font but still ends the link to the parent's font.
void TfrxComponent::SetFont(TFont* Value) {
  if (Value) FFont.Assign(Value);
  FParentFont = false;
}

void TfrxComponent::SetParentFont(bool Value) {
  if (Value && FParent) SetFont(FParent->Font());
  // Must follow SetFont, which clears the flag; set earlier, it would be lost. Without a parent
  // only the flag changes.
  FParentFont = Value;
}

// Any change to the font makes it the object's own. Children that follow it copy it again, and
// their change notices carry it further down; SetParentFont then restores the flag their own
// notice cleared.
void TfrxComponent::FontChanged(TFont*) {
  FParentFont = false;
  for (TfrxComponent* c : FObjects)
    if (c->ParentFont()) c->SetParentFont(true);
}

// A class named TfrxMemoView gives Memo. The two stems are looked for anywhere in the name, and
// only the first occurrence of each is cut.
UnicodeString TfrxComponent::BaseName() const {
  if (FBaseNameSet) return FBaseName;
  UnicodeString s = ClassName();
  size_t p = s.find(u"Tfrx");
  if (p != UnicodeString::npos) s.erase(p, 4);
  p = s.find(u"View");
  if (p != UnicodeString::npos) s.erase(p, 4);
  return s;
}

void TfrxComponent::SetBaseName(const UnicodeString& v) {
  FBaseName = v;
  // A separate flag, so that an empty base name set on purpose is not taken for one never set.
  FBaseNameSet = true;
}

void TfrxComponent::GetChildren(std::vector<TComponent*>& children, TComponent*) const {
  for (TfrxComponent* c : FObjects) children.push_back(c);
}

TfrxComponent* TfrxComponent::FindDataSet(TfrxComponent* DataSet, const UnicodeString& DSName) {
  TfrxComponent* report = AsReport() ? this : ReportComponent();
  if (!report) return frxLookupGlobalDataSet(DataSet, DSName, nullptr);
  TfrxEngineOptions* eo = report->EngineOptions();
  // The global list receives both the reference and the name, whereas the report's own list below
  // is searched by name alone and ignores DataSet.
  if (eo && eo->UseGlobalDataSetList()) return frxLookupGlobalDataSet(DataSet, DSName, report);
  TfrxReportDataSets* list = report->DataSets();
  if (!list) return nullptr;
  TfrxDataSetItem* item = list->Find(DSName);
  return item ? item->DataSet() : nullptr;
}

void TfrxComponent::LoadFromStream(TStream& Stream) {
  // Ancestor-only streaming reads on top of the existing children, so they must stay.
  if (!FAncestorOnlyStream) Clear();
  TfrxComponent* report = ReportComponent();
  TfrxXMLSerializer serializer(&Stream);
  serializer.SetHandleNestedProperties(true);
  serializer.SetOwner(report);
  if (report) {
    report->SetXMLSerializer(&serializer);
    report->BindSerializer(serializer, TfrxSerializerUse::Load);
  }
  // Takes the serializer's address back out of the report even when reading throws. Being declared
  // after the serializer, it is destroyed first, so the report never holds a pointer to a dead
  // object.
  struct Restore {
    TfrxComponent* report;
    ~Restore() {
      if (report) report->SetXMLSerializer(nullptr);
    }
  } restore{report};
  TfrxEngineOptions* eo = report ? report->EngineOptions() : nullptr;
  if (eo && eo->EnableThreadSafe()) {
    std::lock_guard<std::mutex> lock(TemplateLock());
    serializer.ReadRootComponent(this, nullptr);
  } else {
    serializer.ReadRootComponent(this, nullptr);
  }
  // Reached only when reading returns normally. Without a report the collected errors are dropped
  // with the serializer.
  if (report && report->Errors()) report->Errors()->AddStrings(serializer.Errors());
}

void TfrxComponent::SaveToStream(TStream& Stream, bool SaveChildren, bool SaveDefaultValues, bool Streaming) {
  TfrxComponent* report = ReportComponent();
  TfrxXMLSerializer serializer(&Stream);
  serializer.SetHandleNestedProperties(true);
  serializer.SetSaveAncestorOnly(FAncestorOnlyStream);
  serializer.SetOwner(report);
  serializer.SetSerializeDefaultValues(SaveDefaultValues);
  // A single object or branch is saved without the report's hooks; they are bound only for the
  // report itself or for an ancestor-only save.
  if ((AsReport() || FAncestorOnlyStream) && report)
    report->BindSerializer(serializer,
                           FAncestorOnlyStream ? TfrxSerializerUse::SaveAncestorOnly : TfrxSerializerUse::Save);
  serializer.WriteRootComponent(this, SaveChildren, nullptr, Streaming);
}

UnicodeString TfrxComponent::Diff(TfrxComponent* AComponent) { return frxCommonPropsDiff(this, AComponent); }

UnicodeString TfrxComponent::AllDiff(TfrxComponent* AComponent) {
  TMemoryStream ms;
  {
    TfrxXMLSerializer serializer(&ms);
    serializer.SetOwner(ReportComponent());
    serializer.WriteComponent(this);
  }
  UnicodeString s = Utf8ToUnicode(ms.DataString());
  // Keeps just the attributes: everything up to the first blank is the element's opening, and the
  // last two characters are its end. With 12 characters left after the first cut, 10 remain. No
  // blank means no attributes and an empty text.
  size_t blank = s.find(u' ');
  if (blank == UnicodeString::npos) {
    s.clear();
  } else {
    s.erase(0, blank + 1);
    s.resize(s.size() >= 2 ? s.size() - 2 : 0);
  }
  if (AComponent) s += u" " + frxCommonPropsDiff(this, AComponent);
  if (InheritsFrom(TfrxNullBand::StaticClassInfo()))
    s += Quoted(u"l", FloatToStr(FLeft)) + Quoted(u"t", FloatToStr(FTop));
  return s;
}

// Aligning children by their Align property (baNone .. baHidden) needs the view classes, which
// declare that property; the algorithm reads it through the property table.
void TfrxComponent::AlignChildren() {
  // The order has to match the ordinals of the Align property, since the values read through the
  // property table are compared with these constants.
  enum { baNone, baLeft, baRight, baCenter, baWidth, baBottom, baClient, baHidden };
  // The property is looked up once per run of children of one class (a band's memos, say).
  const TClassInfo* lastClass = nullptr;
  const TPropInfo* lastProp = nullptr;
  auto alignOf = [&lastClass, &lastProp](TfrxComponent* c) -> int64_t {
    const TClassInfo& info = c->ClassInfo();
    if (&info != lastClass) {
      lastClass = &info;
      lastProp = info.FindProp(u"Align");
    }
    // A class without an Align property counts as not aligned.
    return lastProp && lastProp->GetOrd ? lastProp->GetOrd(c) : baNone;
  };
  const TClassInfo& viewClass = TfrxView::StaticClassInfo();
  auto isView = [&viewClass](TfrxComponent* c) { return c->InheritsFrom(viewClass); };

  // Only objects aligned to a side look at their neighbours; without any, the sorted list of
  // positions is not needed (rebuilt preview pages align thousands of plain objects).
  bool sideAligned = false;
  for (TfrxComponent* c : FObjects) {
    if (!isView(c) || !c->Visible()) continue;
    const int64_t a = alignOf(c);
    if (a == baLeft || a == baRight || a == baWidth) {
      sideAligned = true;
      break;
    }
  }

  struct Entry {
    UnicodeString key;
    TfrxComponent* obj;
  };
  std::vector<Entry> list;
  if (sideAligned)
    for (TfrxComponent* c : FObjects) {
      if (!isView(c) || !c->Visible() || alignOf(c) == baHidden) continue;
      double l = c->Left();
      // The key sorts as text. A Left of 5.5 gives 1, five blanks and 5.50, while 12 gives 1, four
      // blanks and 12.00; a blank sorts before a digit, so 5.5 comes first. The leading 0 puts
      // negative positions ahead of the others.
      UnicodeString key = (l >= 0 ? u"1" : u"0") + Format(u"%9.2f", {Variant(std::fabs(l))});
      list.push_back({key, c});
    }
  // Positions equal to two decimals, such as 10.001 and 10.004, have the same key and keep their
  // child order. The list is not sorted again while objects are moved below.
  std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });

  // Looks for the nearest neighbour of object i and fits the object against it: d = 1 walks
  // towards the left end of the list, d = -1 towards the right end.
  auto place = [&](int i, int d) {
    TfrxComponent* o = list[static_cast<size_t>(i)].obj;
    int64_t oa = alignOf(o);
    TfrxComponent* found = nullptr;
    for (int j = i; j >= 0 && j < static_cast<int>(list.size()); j -= d) {
      TfrxComponent* c = list[static_cast<size_t>(j)].obj;
      if (c == o) continue;
      // Only objects sharing some height are neighbours. Rows that just touch do not: a top of 0
      // and height of 20 against a top of 20 fails, as 19.9999 is not above 20.
      bool overlap = o->AbsTop() + o->Height() - 0.0001 > c->AbsTop() &&
                     c->AbsTop() + c->Height() - 0.0001 > o->AbsTop();
      if (!overlap) continue;
      // A stretched object passes over one that starts to its right on the left pass, or ends
      // before its right edge on the right pass.
      if (oa == baWidth && ((d == 1 && c->Left() > o->Left()) ||
                            (d == -1 && o->Left() + o->Width() > c->Left() + c->Width())))
        continue;
      found = c;
      break;
    }
    if (d == 1 && (oa == baLeft || oa == baWidth))
      o->SetLeft(found ? found->Left() + found->Width() : 0);
    // Without a neighbour the parent's right edge is used: a width of 700 and an object of 100
    // give a Left of 600.
    if (oa == baRight) o->SetLeft(found ? found->Left() - o->Width() : Width() - o->Width());
    // Measured from the Left set by the first pass, so that pass must be finished. With a Left of
    // 50 and a neighbour at 600, the width becomes 550.
    if (d == -1 && oa == baWidth) o->SetWidth(found ? found->Left() - o->Left() : Width() - o->Left());
  };
  // Left to right, so each object rests against ones already placed: two left-aligned objects of
  // widths 50 and 30 on one row land at 0 and 50.
  for (int i = 0; i < static_cast<int>(list.size()); ++i) {
    int64_t a = alignOf(list[static_cast<size_t>(i)].obj);
    if (a == baLeft || a == baWidth) place(i, 1);
  }
  // The mirror of the loop above, starting at the right so that right-aligned objects stack
  // inwards from that edge.
  for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
    int64_t a = alignOf(list[static_cast<size_t>(i)].obj);
    if (a == baRight || a == baWidth) place(i, -1);
  }
  // These alignments depend on the parent's size alone, so no order or neighbours matter.
  // Invisible views are placed here too, unlike in the passes above.
  for (TfrxComponent* c : FObjects) {
    if (!isView(c)) continue;
    int64_t a = alignOf(c);
    if (a == baHidden) continue;
    if (a == baCenter) c->SetLeft((Width() - c->Width()) / 2);
    if (a == baBottom) c->SetTop(Height() - c->Height());
    if (a == baClient) {
      c->SetLeft(0);
      c->SetTop(0);
      c->SetWidth(Width());
      c->SetHeight(Height());
    }
  }
}

// ---- TfrxReportComponent ---------------------------------------------------------------------

const TClassInfo& TfrxReportComponent::StaticClassInfo() {
  // Description is stored by the base class but published here, so it enters the property table
  // only from this class downwards.
  static const TClassInfo* info =
      TClassBuilder<TfrxReportComponent>("TfrxReportComponent", &TfrxComponent::StaticClassInfo())
          .String<&TfrxComponent::Description, &TfrxComponent::SetDescription>("Description")
          .Build();
  return *info;
}

TfrxReportComponent::TfrxReportComponent(TComponent* AOwner) : TfrxComponent(AOwner) {}

void TfrxReportComponent::Draw(TCanvas*, double, double, double, double) { throw Exception("Abstract error"); }

// Right and Bottom of the saved rectangle hold the width and height, not edges: Left 10 and Width
// 50 are stored as 10 and 50. AfterPrint depends on this when it hands them to SetBounds.
void TfrxReportComponent::BeforePrint() { FOriginalRect = frxMakeRectF(Left(), Top(), Width(), Height()); }

void TfrxReportComponent::AfterPrint() {
  SetBounds(FOriginalRect.Left, FOriginalRect.Top, FOriginalRect.Right, FOriginalRect.Bottom);
}

// Here Right and Bottom are true edges: an absolute left of 10 and a width of 50 give a Right of
// 60.
TfrxRect TfrxReportComponent::GetRealBounds() {
  return frxMakeRectF(AbsLeft(), AbsTop(), AbsLeft() + Width(), AbsTop() + Height());
}

// ---- unit routines ---------------------------------------------------------------------------

double frxRoundEightDecimals(double x) { return std::nearbyint(x * 1e8) / 1e8; }

// Higher bits are dropped: 0x104 gives 4.
int32_t frxShiftStateByte(uint32_t Shift) { return static_cast<int32_t>(Shift & 0xFF); }

namespace {

// The difference texts are appended to one buffer: they are written for every object of every
// prepared page.
void AppendFontPropsDiff(UnicodeString& s, const TFont* Font, const TFont* DefaultFont) {
  if (Font->Name() != DefaultFont->Name()) frxAppendDiffStr(s, u"Font.Name", Font->Name());
  if (Font->Size() != DefaultFont->Size()) frxAppendDiffAttr(s, u"Font.Size", IntToStr(Font->Size()));
  if (Font->Color() != DefaultFont->Color()) frxAppendDiffAttr(s, u"Font.Color", IntToStr(Font->Color()));
  if (Font->Style() != DefaultFont->Style()) frxAppendDiffAttr(s, u"Font.Style", IntToStr(Font->Style()));
  if (Font->Charset() != DefaultFont->Charset()) frxAppendDiffAttr(s, u"Font.Charset", IntToStr(Font->Charset()));
}

void AppendCommonPropsDiff(UnicodeString& s, TfrxComponent* Obj, TfrxComponent* Default) {
  if (frxFloatsDiffer(Obj->Left(), Default->Left())) frxAppendDiffFloat(s, u"l", Obj->Left());
  // A band's top is written even when it equals the default's; for other objects a difference of
  // up to 0.0001 counts as none.
  if (Obj->InheritsFrom(TfrxBand::StaticClassInfo()) || frxFloatsDiffer(Obj->Top(), Default->Top()))
    frxAppendDiffFloat(s, u"t", Obj->Top());
  if (frxFloatsDiffer(Obj->Width(), Default->Width())) {
    // A memo that sizes its own width leaves it out. AutoWidth is read by name through the
    // property table, and only once the widths are known to differ.
    bool autoWidth = false;
    if (Obj->InheritsFrom(TfrxCustomMemoView::StaticClassInfo()))
      if (const TPropInfo* p = Obj->ClassInfo().FindProp(u"AutoWidth"); p && p->GetOrd) autoWidth = p->GetOrd(Obj) != 0;
    if (!autoWidth) frxAppendDiffFloat(s, u"w", Obj->Width());
  }
  if (frxFloatsDiffer(Obj->Height(), Default->Height())) frxAppendDiffFloat(s, u"h", Obj->Height());
  if (Obj->Visible() != Default->Visible()) frxAppendDiffAttr(s, u"Visible", BoolText(Obj->Visible()));
  // A font taken from the parent is not written out; the ParentFont entry below is compared
  // separately.
  if (!Obj->ParentFont()) AppendFontPropsDiff(s, Obj->Font(), Default->Font());
  if (Obj->ParentFont() != Default->ParentFont()) frxAppendDiffAttr(s, u"ParentFont", BoolText(Obj->ParentFont()));
  if (Obj->Tag() != Default->Tag()) frxAppendDiffAttr(s, u"Tag", IntToStr(Obj->Tag()));
}

}  // namespace

// Returns an empty text when the fonts agree in all five properties.
UnicodeString frxFontPropsDiff(const TFont* Font, const TFont* DefaultFont) {
  UnicodeString s;
  AppendFontPropsDiff(s, Font, DefaultFont);
  return s;
}

UnicodeString frxCommonPropsDiff(TfrxComponent* Obj, TfrxComponent* Default) {
  UnicodeString s;
  // No room is taken ahead: most objects differ in nothing here, and a memo makes room for its
  // text itself.
  AppendCommonPropsDiff(s, Obj, Default);
  return s;
}

}  // namespace vemora
