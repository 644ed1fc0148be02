#include "engine/frxPreviewPages.h"

#include <algorithm>
#include <iterator>
#include <functional>

#include "engine/frxOutline.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"
#include "report/TextScan.h"
#include "report/XMLText.h"
#include "report/frxBands.h"
#include "report/frxDotMatrix.h"
#include "report/frxMemoView.h"
#include "report/frxPages.h"
#include "report/frxPictureView.h"
#include "report/frxReport.h"
#include "report/frxXMLSerializer.h"

namespace vemora {

namespace {

constexpr double kPixelsPerMillimetre = 3.77953;

bool IsWholePageName(UnicodeStringView Name) {
  // Asked for every band stored: page items are named "page<n>", and the length settles it.
  constexpr UnicodeStringView report = u"TfrxReportPage", dmp = u"TfrxDMPPage";
  if (Name.size() != report.size() && Name.size() != dmp.size()) return false;
  return AsciiSameText(Name, report) || AsciiSameText(Name, dmp);
}

// A new object of Source's class under Parent (none for a page).
TfrxComponent* NewObjectLike(const TfrxComponent* Source, TfrxComponent* Parent) {
  TPersistent* p = Source->ClassInfo().Create(Parent);
  auto* c = dynamic_cast<TfrxComponent*>(p);
  if (!c) {
    delete p;
    throw EClassNotFound(u"Class " + Source->ClassName() + u" not found");
  }
  return c;
}

// Copies Source and its preview-visible descendants under Parent, depth first; every (template,
// copy) pair is recorded in that order.
TfrxComponent* CopyPreviewVisible(TfrxComponent* Source, TfrxComponent* Parent,
                                  std::vector<std::pair<TfrxComponent*, TfrxComponent*>>& Pairs) {
  TfrxComponent* copy = NewObjectLike(Source, Parent);
  auto* picture = dynamic_cast<TfrxPictureView*>(Source);
  if (picture) {
    // The picture itself stays out of the copy: pictures travel through the picture cache.
    picture->SetIsPictureStored(false);
    try {
      copy->Assign(Source);
    } catch (...) {
      picture->SetIsPictureStored(true);
      throw;
    }
    picture->SetIsPictureStored(true);
  } else {
    copy->Assign(Source);
  }
  copy->SetName(Source->Name());
  Pairs.emplace_back(Source, copy);
  for (TfrxComponent* child : Source->Objects())
    if (child->frComponentStyle() & csPreviewVisible) CopyPreviewVisible(child, copy, Pairs);
  return copy;
}

// Whether a difference text has the attribute "u", the text of a memo. Values never hold a bare
// quote, so the name followed by '="' starts an attribute wherever it stands.
bool SetsMemoText(UnicodeStringView Text) {
  return Text.starts_with(u"u=\"") || Text.find(u" u=\"") != UnicodeStringView::npos;
}

// Calls Visit(name, raw value) for each attribute of a difference text whose names are one
// letter; false as soon as Visit says so or an attribute is not of that form. Values never hold
// a bare quote.
template <typename TVisit>
bool ForEachLetterAttribute(UnicodeStringView Text, TVisit&& Visit) {
  const size_t n = Text.size();
  size_t i = 0;
  while (i < n) {
    if (Text[i] == u' ') {
      ++i;
      continue;
    }
    if (i + 3 > n || Text[i + 1] != u'=' || Text[i + 2] != u'"') return false;
    const size_t close = frxFindUnit(Text, u'"', i + 3);
    if (close == UnicodeStringView::npos) return false;
    if (!Visit(Text[i], Text.substr(i + 3, close - i - 3))) return false;
    i = close + 1;
  }
  return true;
}

bool IsGeometryOrText(char16_t Name) {
  return Name == u'l' || Name == u't' || Name == u'w' || Name == u'h' || Name == u'u';
}

// The attributes of a difference text that sets nothing but the geometry (l, t, w, h) and the
// text (u), read once: whether it qualifies decides how its object is built, and the same
// reading is then applied.
struct TGeometryAndText {
  struct TValue {
    char16_t Name;
    UnicodeStringView Raw;
  };
  TValue Values[8];
  size_t Count = 0;
  bool Fits = true;  // every attribute is in Values
  bool SetsText = false;
};

// False when an attribute is anything else (Out is then incomplete).
bool ReadGeometryAndText(UnicodeStringView Text, TGeometryAndText& Out) {
  return ForEachLetterAttribute(Text, [&](char16_t Name, UnicodeStringView Raw) {
    if (!IsGeometryOrText(Name)) return false;
    Out.SetsText = Out.SetsText || Name == u'u';
    if (Out.Count == std::size(Out.Values))
      Out.Fits = false;
    else
      Out.Values[Out.Count++] = {Name, Raw};
    return true;
  });
}

// Whether a difference text sets nothing but l, t, w, h and u, and whether it sets the text.
bool OnlyGeometryAndText(UnicodeStringView Text, bool& SetsText) {
  TGeometryAndText read;
  const bool only = ReadGeometryAndText(Text, read);
  SetsText = read.SetsText;
  return only;
}

// Applies what ReadGeometryAndText read to a memo straight, in the order written, as the
// serializer would. False, with nothing applied, when a value is left to the serializer: a
// number that is not a plain decimal, a text whose references do not read, more attributes than
// are kept or more than one text with references.
bool ApplyGeometryAndText(TfrxMemoView* Memo, const TGeometryAndText& Read) {
  if (!Read.Fits) return false;
  double numbers[std::size(Read.Values)];
  UnicodeStringView texts[std::size(Read.Values)];
  UnicodeString unescaped;  // the text when it holds references
  bool haveUnescaped = false;
  for (size_t k = 0; k < Read.Count; ++k) {
    const TGeometryAndText::TValue& v = Read.Values[k];
    if (v.Name != u'u') {
      if (!frxTryParsePlainDecimal(v.Raw, numbers[k])) return false;
      continue;
    }
    texts[k] = v.Raw;
    if (v.Raw.find(u'&') == UnicodeStringView::npos) continue;
    if (haveUnescaped) return false;
    haveUnescaped = true;
    try {
      unescaped = frxUnescapeXMLChars(v.Raw);
    } catch (const Exception&) {
      return false;
    }
    texts[k] = unescaped;
  }
  for (size_t k = 0; k < Read.Count; ++k) {
    switch (Read.Values[k].Name) {
      case u'l': Memo->SetLeft(numbers[k]); break;
      case u't': Memo->SetTop(numbers[k]); break;
      case u'w': Memo->SetWidth(numbers[k]); break;
      case u'h': Memo->SetHeight(numbers[k]); break;
      // What the memo's serialized text sets, without a copy of the text.
      case u'u': Memo->Memo()->SetText(texts[k]); break;
      default: break;
    }
  }
  return true;
}

// Elements kept in memory since the preparation lie where the allocator put them, and building
// an object reads its element's text first: while child I is built, the next child's text and the
// one after's element start coming in.
void PrefetchFollowing(const TfrxXMLItem& Parent, int I) {
  if (I + 1 >= Parent.Count()) return;
  __builtin_prefetch(Parent.GetItems(I + 1)->Text().data());
  if (I + 2 < Parent.Count()) __builtin_prefetch(Parent.GetItems(I + 2));
}

// Ends an object's loading when it is built, however its building ends.
class TLoadingScope {
 public:
  explicit TLoadingScope(TfrxComponent* Object) : FObject(Object) { FObject->SetIsLoading(true); }
  ~TLoadingScope() {
    FObject->SetIsLoading(false);
    FObject->Loaded();
  }
  TLoadingScope(const TLoadingScope&) = delete;
  TLoadingScope& operator=(const TLoadingScope&) = delete;

 private:
  TfrxComponent* FObject;
};

UnicodeString LowerFirst(const UnicodeString& s) { return s.empty() ? s : LowerCase(s.substr(0, 1)); }

}  // namespace

UnicodeString TfrxPreviewPages::SourceObjectText(TfrxComponent* Obj, TfrxComponent* Page) {
  if (Obj->frComponentStyle() & csDefaultDiff) return Obj->ClassName();
  TfrxXMLSerializer serializer;
  serializer.SetOwner(Page);
  return serializer.WriteComponentStr(Obj);
}

// ---- creation --------------------------------------------------------------------------------

TfrxPreviewPages::TfrxPreviewPages(TfrxReport* AReport) : TfrxCustomPreviewPages(AReport) {
  if (!FOutline) FOutline = std::make_unique<TfrxOutline>(this);
  FDictionary = std::make_unique<TfrxDictionary>();
  FXMLDoc = std::make_unique<TfrxXMLDocument>();
  FXMLDoc->Root()->SetName(u"preparedreport");
  FPictureCache = std::make_unique<TfrxPictureCache>();
}

TfrxPreviewPages::~TfrxPreviewPages() {
  try {
    DropCachedPages();
  } catch (...) {
    // The temporary file could not take a page back; everything is freed all the same.
  }
  FPageCache.clear();
  FSourcePages.clear();
  FOutline.reset();
}

void frxRegisterPreviewPages() {
  frxOutlineFactory() = [](TfrxCustomPreviewPages* pages) -> std::unique_ptr<TfrxCustomOutline> {
    return std::make_unique<TfrxOutline>(pages);
  };
  frxPreviewPagesFactory() = [](TfrxReport* report) -> std::unique_ptr<TfrxCustomPreviewPages> {
    return std::make_unique<TfrxPreviewPages>(report);
  };
}

// ---- document helpers ------------------------------------------------------------------------

TfrxXMLItem* TfrxPreviewPages::Section(const UnicodeString& Name) { return FXMLDoc->Root()->FindItem(Name); }

TfrxXMLItem* TfrxPreviewPages::FindSection(UnicodeStringView Name) const {
  const int i = FXMLDoc->Root()->Find(Name);
  return i < 0 ? nullptr : FXMLDoc->Root()->GetItems(i);
}

TfrxXMLItem* TfrxPreviewPages::PagesItem() const { return FPagesItem ? FPagesItem : FindSection(u"previewpages"); }

int32_t TfrxPreviewPages::Count() const {
  TfrxXMLItem* pages = PagesItem();
  return pages ? pages->Count() : 0;
}

TfrxXMLItem* TfrxPreviewPages::LoadedPageItem(int32_t Index) {
  TfrxXMLItem* item = PagesItem()->GetItems(Index);
  if (!item->Loaded()) {
    FXMLDoc->LoadItem(item);
    // What was just read back equals the copy in the temporary file.
    item->SetModified(false);
  }
  return item;
}

TfrxXMLItem* TfrxPreviewPages::CurrentPageItem() {
  if (FCurPage < 0 || FCurPage >= Count()) return nullptr;
  return LoadedPageItem(FCurPage);
}

bool TfrxPreviewPages::UseFileCache() const {
  return FReport && FReport->EngineOptions() && FReport->EngineOptions()->UseFileCache();
}

bool TfrxPreviewPages::IsFinalPass() const { return !FEngine || FEngine->FinalPass(); }

void TfrxPreviewPages::UnloadPage(TfrxXMLItem* Item) {
  if (!Item->Unloadable() || !Item->Loaded()) return;
  if (!Item->Modified()) {
    // The temporary file already holds exactly these children: drop them, keep the copy.
    Item->Clear();
    return;
  }
  FXMLDoc->UnloadItem(Item);
  Item->SetModified(false);
}

TfrxReportPage* TfrxPreviewPages::SourcePageOf(const TfrxXMLItem* Item) const {
  const UnicodeString& name = Item->Name();
  UnicodeString digits = name.size() > 4 ? name.substr(4, 5) : UnicodeString();
  int32_t n = -1;
  if (!TryStrToInt(digits, n) || n < 0 || n >= static_cast<int32_t>(FSourcePages.size())) return nullptr;
  return FSourcePages[static_cast<size_t>(n)].get();
}

// ---- progress (the report's own progress entry points, as far as the store needs them) ------

void TfrxPreviewPages::ProgressStart() {
  if (!FReport || (FReport->EngineOptions() && FReport->EngineOptions()->EnableThreadSafe())) return;
  if (FReport->OnProgressStart) FReport->OnProgressStart(FReport, ptRunning, 0);
  if (TfrxCustomPreview* preview = FReport->Preview()) preview->InternalOnProgressStart(FReport, ptRunning, 0);
}

void TfrxPreviewPages::Progress(int32_t Value) {
  if (!FReport || (FReport->EngineOptions() && FReport->EngineOptions()->EnableThreadSafe())) return;
  if (FReport->OnProgress) FReport->OnProgress(FReport, ptRunning, Value);
  if (TfrxCustomPreview* preview = FReport->Preview())
    preview->InternalOnProgress(FReport, ptRunning, Value - 1);
}

void TfrxPreviewPages::ProgressStop() {
  if (!FReport || (FReport->EngineOptions() && FReport->EngineOptions()->EnableThreadSafe())) return;
  if (FReport->OnProgressStop) FReport->OnProgressStop(FReport, ptRunning, 0);
  if (TfrxCustomPreview* preview = FReport->Preview()) preview->InternalOnProgressStop(FReport, ptRunning, 0);
}

// ---- a run -----------------------------------------------------------------------------------

void TfrxPreviewPages::Clear() {
  DropCachedPages();
  FreeSourcePages();
  FXMLDoc->Clear();
  FDictionary->Clear();
  FPictureCache->Clear();
  FCurPage = -1;
  FXMLSize = 0;
  FLastY = 0;
  FLastObjectOver = nullptr;
  FPagesItem = nullptr;
  // The cursor pointed into the freed tree; users start with LevelRoot anyway.
  if (FOutline) FOutline->SetCurItem(nullptr);
}

void TfrxPreviewPages::Initialize() {
  if (FReport) {
    FPictureCache->SetUseFileCache(FReport->PreviewOptions()->FPictureCacheInFile);
    FPictureCache->SetTempDir(FReport->EngineOptions()->TempDir());
    FXMLDoc->SetTempDir(FReport->EngineOptions()->TempDir());
  }
  ProgressStart();
}

void TfrxPreviewPages::Finish() {
  FLastY = 0;
  DropCachedPages();
  for (auto& page : FSourcePages) page->SetOriginalComponent(nullptr);
  ProgressStop();
}

void TfrxPreviewPages::FreeSourcePages() {
  ForgetSourceTexts();
  FSourcePages.clear();
}

void TfrxPreviewPages::ForgetSourceTexts() {
  FSourceAttributes.clear();
  FSourcePageTexts.clear();
  FReuse.clear();
  FRecyclable.clear();
  FBuildRecord.clear();
  ForgetBuildSources();
}

void TfrxPreviewPages::AddSourcePage(TfrxReportPage* Page) {
  if (!Page) return;
  std::vector<std::pair<TfrxComponent*, TfrxComponent*>> pairs;
  std::unique_ptr<TfrxComponent> copy(CopyPreviewVisible(Page, nullptr, pairs));
  auto* pageCopy = dynamic_cast<TfrxReportPage*>(copy.get());
  if (!pageCopy) return;
  copy.release();
  pageCopy->SetOriginalComponent(Page);
  FSourcePages.emplace_back(pageCopy);
  const UnicodeString prefix = u"Page" + IntToStr(static_cast<int64_t>(FSourcePages.size()) - 1) + u".";

  for (size_t i = 1; i < pairs.size(); ++i) {
    auto [source, c] = pairs[i];
    source->SetOriginalComponent(c);
    c->SetOriginalComponent(source);
    const UnicodeString base = dynamic_cast<TfrxBand*>(c) ? UnicodeString(u"b") : LowerFirst(c->BaseName());
    const UnicodeString alias = FDictionary->AddUnique(base, prefix + c->Name(), c);
    if (auto* memo = dynamic_cast<TfrxCustomMemoView*>(c)) {
      memo->SetDataSet(nullptr);
      memo->SetDataField(UnicodeString());
    }
    c->SetBaseName(SourceObjectText(c, pageCopy));
    c->SetAliasName(alias);
    source->SetAliasName(alias);
  }
}

void TfrxPreviewPages::AddToSourcePage(TfrxComponent* Obj) {
  if (!Obj || FSourcePages.empty()) return;
  TfrxReportPage* page = FSourcePages.back().get();
  TfrxComponent* c = NewObjectLike(Obj, page);
  c->Assign(Obj);
  c->CreateUniqueName();
  const UnicodeString sourceName =
      u"Page" + IntToStr(static_cast<int64_t>(FSourcePages.size()) - 1) + u"." + c->Name();
  const UnicodeString alias = FDictionary->AddUnique(LowerFirst(c->BaseName()), sourceName, c);
  c->SetBaseName(SourceObjectText(c, page));
  Obj->SetOriginalComponent(c);
  Obj->SetAliasName(alias);
  c->SetAliasName(alias);
}

void TfrxPreviewPages::UpdatePageDimensions(TfrxReportPage* Page, double Width, double Height) {
  for (auto& source : FSourcePages) {
    if (source->OriginalComponent() != Page) continue;
    FSourcePageTexts.erase(source.get());
    source->SetPaperSize(256);
    source->SetPaperWidth(Width / kPixelsPerMillimetre);
    source->SetPaperHeight(Height / kPixelsPerMillimetre);
    return;
  }
}

void TfrxPreviewPages::AddPage(TfrxReportPage* Page) {
  FPagesItem = Section(u"previewpages");
  if (UseFileCache()) {
    const int64_t limit = static_cast<int64_t>(FReport->EngineOptions()->MaxMemSize()) * 1048576;
    if (FXMLSize > limit) {
      for (int i = FPagesItem->Count() - 2; i >= 0; --i) {
        TfrxXMLItem* item = FPagesItem->GetItems(i);
        if (item->Unloadable() && !item->Loaded()) break;
        UnloadPage(item);
      }
      FXMLSize = 0;
    }
  }

  ++FCurPage;
  if (FCurPage < Count() && FAddPageAction != apAdd) return;

  int source = -1;
  for (size_t i = 0; i < FSourcePages.size(); ++i)
    if (FSourcePages[i]->OriginalComponent() == Page) {
      source = static_cast<int>(i);
      break;
    }
  TfrxXMLItem* item = FPagesItem->Add();
  if (source >= 0) {
    item->SetName(u"page" + IntToStr(source));
  } else {
    // A page that was never registered is kept whole, so it can still be rebuilt.
    TfrxXMLSerializer serializer;
    serializer.WriteRootComponent(Page, false, item);
  }
  if (Count() > 2) item->SetUnloadable(true);
  item->SetModified(true);
  Progress(FCurPage + 1);
  FAddPageAction = apWriteOver;
  FCurPage = Count() - 1;
  IncLogicalPageNumber();
}

void TfrxPreviewPages::AddObject(TfrxComponent* Obj) {
  TfrxXMLItem* page = CurrentPageItem();
  if (!page || !Obj) return;
  page->SetModified(true);
  WriteObject(Obj, page, IsWholePageName(page->Name()), IsFinalPass());
}

void TfrxPreviewPages::WriteObject(TfrxComponent* Obj, TfrxXMLItem* Parent, bool WholePage, bool FinalPass) {
  if (!Obj->Visible() || !(Obj->frComponentStyle() & csPreviewVisible)) return;
  TfrxXMLItem* item = Parent->Add();
  TfrxComponent* source = Obj->OriginalComponent();
  UnicodeString text;
  const bool whole = !source || WholePage;
  if (whole) {
    item->SetName(Obj->ClassName());
    text = Obj->AllDiff(nullptr);
  } else {
    item->SetName(Obj->AliasName());
    if (!FinalPass)
      text = Obj->TfrxComponent::Diff(source);
    else if (Obj->frComponentStyle() & csDefaultDiff)
      text = Obj->AllDiff(source);
    else
      text = Obj->Diff(source);
  }
  // The file puts one blank between name and attributes whatever the text starts with; the text
  // read back has none, so none is kept here either and a saved file reads back the same.
  const size_t first = text.find_first_not_of(u' ');
  text.erase(0, first == UnicodeString::npos ? text.size() : first);
  // A whole object has no source to take its name from (a script may have made it while the
  // report prepared, and named it): the element carries the name, first, as a template does.
  if (whole && !Obj->Name().empty())
    text = u"Name=\"" + frxEscapeXMLChars(Obj->Name()) + (text.empty() ? u"\"" : u"\" ") + text;
  // The text stays with the page, so room left from building it is given back.
  if (text.capacity() > text.size() + text.size() / 4 + 8) text.shrink_to_fit();
  item->SetText(std::move(text));
  FXMLSize += static_cast<int32_t>(item->Name().size() + item->Text().size() + sizeof(TfrxXMLItem) + 16);
  if (!Obj->Objects().empty()) item->ReserveItems(static_cast<int>(Obj->Objects().size()));
  for (TfrxComponent* child : Obj->Objects()) WriteObject(child, item, WholePage, FinalPass);
}

void TfrxPreviewPages::AddPicture(TfrxPictureView* Picture) { FPictureCache->AddPicture(Picture); }

void TfrxPreviewPages::BeginPass() {
  FFirstPageIndex = Count() - 1;
  if (FFirstPageIndex != -1) {
    FFirstObjectIndex = LoadedPageItem(FFirstPageIndex)->Count();
    TfrxXMLItem* outline = FindSection(u"outline");
    FFirstOutlineIndex = outline ? outline->Count() : 0;
  }
  ResetLogicalPageNumber();
}

void TfrxPreviewPages::ClearFirstPassPages() {
  if (FFirstPageIndex == -1) {
    TfrxXMLItem* root = FXMLDoc->Root();
    for (int i = 0; i < root->Count(); ++i) {
      TfrxXMLItem* section = root->GetItems(i);
      if (AsciiSameText(section->Name(), u"anchors") || AsciiSameText(section->Name(), u"logicalpagenumbers"))
        continue;
      section->Clear();
    }
  } else {
    TfrxXMLItem* pages = PagesItem();
    if (pages && FFirstPageIndex < pages->Count()) {
      TfrxXMLItem* page = LoadedPageItem(FFirstPageIndex);
      page->SetModified(true);
      while (page->Count() > FFirstObjectIndex) delete page->GetItems(page->Count() - 1);
      while (pages->Count() > FFirstPageIndex + 1) delete pages->GetItems(pages->Count() - 1);
    }
    if (TfrxXMLItem* outline = FindSection(u"outline"))
      while (outline->Count() > FFirstOutlineIndex) delete outline->GetItems(outline->Count() - 1);
  }
  // The cursor may have pointed at a freed item.
  if (FOutline) FOutline->SetCurItem(FindSection(u"outline"));
  ResetLogicalPageNumber();
  FCurPage = FFirstPageIndex;
  FXMLSize = 0;
}

// ---- rebuilding pages ------------------------------------------------------------------------

TfrxReportPage* TfrxPreviewPages::GetPage(int32_t Index) {
  if (Count() == 0) return nullptr;
  if (Index < 0 || Index >= Count()) throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
  const bool running = FEngine && FEngine->Running();
  auto cached = std::find_if(FPageCache.begin(), FPageCache.end(), [&](const auto& e) { return e.first == Index; });
  if (!running && cached != FPageCache.end()) {
    std::rotate(FPageCache.begin(), cached, cached + 1);
    return FPageCache.front().second.get();
  }

  FBuildRecord.clear();
  std::unique_ptr<TfrxReportPage> page = BuildPage(LoadedPageItem(Index));
  if (!FBuildRecord.empty()) {
    FRecyclable[page.get()] = std::move(FBuildRecord);
    FBuildRecord.clear();
  }
  page->AlignChildren();
  // While the builder runs an older copy of the same page may be cached: the new one replaces it.
  cached = std::find_if(FPageCache.begin(), FPageCache.end(), [&](const auto& e) { return e.first == Index; });
  if (cached != FPageCache.end()) {
    RecycleObjects(cached->second.get());
    FPageCache.erase(cached);
  }
  FPageCache.emplace(FPageCache.begin(), Index, std::move(page));

  const int32_t pagesInCache = FReport ? FReport->PreviewOptions()->FPagesInCache : 50;
  if (FPageCache.size() > 1 && static_cast<int32_t>(FPageCache.size()) > pagesInCache) {
    const int32_t dropped = FPageCache.back().first;
    if (UseFileCache() && dropped < Count()) UnloadPage(PagesItem()->GetItems(dropped));
    RecycleObjects(FPageCache.back().second.get());
    FPageCache.pop_back();
    FLastObjectOver = nullptr;
  }
  return FPageCache.front().second.get();
}

std::unique_ptr<TfrxReportPage> TfrxPreviewPages::BuildPage(TfrxXMLItem* Item) {
  TfrxXMLSerializer serializer;
  serializer.SetOldFormat(FXMLDoc->OldVersion());
  std::unique_ptr<TfrxReportPage> page;
  if (AsciiSameText(Item->Name(), u"TfrxReportPage")) {
    page = std::make_unique<TfrxReportPage>(nullptr);
    serializer.ReadRootComponent(page.get(), Item);
    return page;
  }
  if (AsciiSameText(Item->Name(), u"TfrxDMPPage")) {
    page = std::make_unique<TfrxDMPPage>(nullptr);
    serializer.ReadRootComponent(page.get(), Item);
    return page;
  }
  TfrxReportPage* source = SourcePageOf(Item);
  if (!source) throw EListError(u"List index out of bounds (" + Item->Name() + u")");
  page.reset(dynamic_cast<TfrxReportPage*>(NewObjectLike(source, nullptr)));
  {
    // What Assign does, without writing and parsing the source page's text every time.
    const TSourcePageText& text = SourcePageText(source);
    TfrxXMLSerializer pageReader;
    if (text.Doc) {
      pageReader.SetHandleNestedProperties(true);
      pageReader.SetOldFormat(text.Doc->OldVersion());
      pageReader.ReadRootComponent(page.get(), text.Doc->Root());
    } else {
      page->SetIsLoading(true);
      pageReader.ReadPersistentValues(page.get(), page.get(), text.Values);
      page->SetIsLoading(false);
      page->Loaded();
    }
  }
  page->SetName(source->Name());
  if (FObjectsApart) return page;
  page->ObjectList().reserve(static_cast<size_t>(Item->Count()));
  for (int i = 0; i < Item->Count(); ++i) {
    PrefetchFollowing(*Item, i);
    BuildObjects(Item->GetItems(i), page.get(), page.get(), serializer, source, true);
  }
  return page;
}

const TfrxPreviewPages::TSourcePageText& TfrxPreviewPages::SourcePageText(TfrxReportPage* Source) {
  auto found = FSourcePageTexts.find(Source);
  if (found != FSourcePageTexts.end()) return found->second;
  TMemoryStream ms;
  Source->SaveToStream(ms, false, true, false);
  ms.SetPosition(0);
  auto doc = std::make_unique<TfrxXMLDocument>();
  doc->LoadFromStream(ms);
  TSourcePageText text;
  const TfrxXMLItem* root = doc->Root();
  if (root->Count() == 0 && !doc->OldVersion() && GetClass(root->Name()) == &Source->ClassInfo()) {
    TfrxXMLSerializer serializer;
    text.Values = serializer.ParseAttributes(Source->ClassInfo(), root->Text(), Source);
  } else {
    text.Doc = std::move(doc);
  }
  return FSourcePageTexts.emplace(Source, std::move(text)).first->second;
}

void TfrxPreviewPages::BuildObjects(TfrxXMLItem* Item, TfrxComponent* Parent, TfrxReportPage* Page,
                                    TfrxXMLSerializer& Serializer, const TfrxComponent* ParentSource,
                                    bool ParentPlain) {
  // While recycling, what belongs to an alias is looked up once per walk, not once per object.
  TBuildSource* known = FRecycling && !FObjectsApart ? &BuildSourceOf(Item->Name()) : nullptr;
  TfrxComponent* source = known ? known->Source : SourceObjectForBuild(Item->Name());
  TfrxComponent* obj;
  TReuse* reuse = nullptr;
  TGeometryAndText difference;
  if (known && source && ParentPlain && ParentSource == source->Parent() && Item->Count() == 0 &&
      ReadGeometryAndText(Item->Text(), difference) && difference.SetsText) {
    if (!known->Reuse) known->Reuse = &ReuseFor(source);
    reuse = known->Reuse->Eligible ? known->Reuse : nullptr;
  }
  const bool reused = reuse && reuse->HaveGeometry && !reuse->Spares.empty();
  if (reused) {
    obj = reuse->Spares.back().release();
    reuse->Spares.pop_back();
    obj->SetParent(Parent);
    const TLoadingScope loading(obj);
    // Everything but the geometry and the text is still as the source's attributes left it.
    obj->SetLeft(reuse->Left);
    obj->SetTop(reuse->Top);
    obj->SetWidth(reuse->Width);
    obj->SetHeight(reuse->Height);
    if (Serializer.OldFormat() || !ApplyGeometryAndText(static_cast<TfrxMemoView*>(obj), difference))
      Serializer.ReadPersistentStr(Page, obj, Item->Text());
  } else if (source) {
    // The source's full text is its class name and its attributes; the class is the source's own,
    // so the object is made directly and the attributes applied in order, the differences last.
    if (known && !known->Attributes) known->Attributes = &SourceAttributes(source, Serializer);
    const TfrxAttributeValues& attributes = known ? *known->Attributes : SourceAttributes(source, Serializer);
    // Made under its parent at once: the object ends up as the parent's last child either way,
    // and moving it from the page would copy the parent font twice more.
    obj = static_cast<TfrxComponent*>(source->ClassInfo().Create(Parent));
    const TLoadingScope loading(obj);
    // A prepared memo's difference always holds its text: the template text set before it
    // would only be replaced.
    const bool textFollows = obj->InheritsFrom(TfrxCustomMemoView::StaticClassInfo()) && SetsMemoText(Item->Text());
    if (!attributes.empty()) Serializer.ReadPersistentValues(Page, obj, attributes, textFollows);
    if (reuse && !reuse->HaveGeometry) {
      reuse->HaveGeometry = true;
      reuse->Left = obj->Left();
      reuse->Top = obj->Top();
      reuse->Width = obj->Width();
      reuse->Height = obj->Height();
    }
    if (!Item->Text().empty()) Serializer.ReadPersistentStr(Page, obj, Item->Text());
  } else {
    obj = Serializer.ReadComponentStr(Page, Item->Name() + u' ' + UnicodeString(Item->Text()));
    if (!obj) return;
  }
  if (reuse) FBuildRecord.emplace_back(obj, reuse);
  if (source) {
    // A reused memo has its source's name already.
    if (!reused) obj->SetName(source->Name());
    if (obj->InheritsFrom(TfrxPictureView::StaticClassInfo())) {
      auto* picture = static_cast<TfrxPictureView*>(obj);
      if (!picture->Picture()->HasGraphic()) CachedPictureForBuild(picture);
    }
  }
  if (obj->InheritsFrom(TfrxMemoView::StaticClassInfo())) static_cast<TfrxMemoView*>(obj)->ApplyPreviewHighlight();
  if (obj->Parent() != Parent) obj->SetParent(Parent);
  if (Item->Count() == 0) return;
  obj->ObjectList().reserve(obj->Objects().size() + static_cast<size_t>(Item->Count()));
  // The children of an object take its font when made: it is the same every time when the
  // object and everything above it came from their sources and were only moved or sized.
  bool setsText = false;
  const bool plain = source && ParentPlain && ParentSource == source->Parent() &&
                     OnlyGeometryAndText(Item->Text(), setsText) && !setsText;
  for (int i = 0; i < Item->Count(); ++i) {
    PrefetchFollowing(*Item, i);
    BuildObjects(Item->GetItems(i), obj, Page, Serializer, source, plain);
  }
}

TfrxPreviewPages::TBuildSource& TfrxPreviewPages::BuildSourceOf(const UnicodeString& Alias) {
  // Items of one tree share their names: the address of the name stands for it.
  const auto key = reinterpret_cast<uintptr_t>(&Alias);
  TBuildSource& slot = FBuildSources[((key >> 3) * 0x9E3779B97F4A7C15ull) >> (64 - kBuildSourceBits)];
  if (slot.Key != &Alias) {
    slot = TBuildSource{};
    slot.Key = &Alias;
    slot.Source = SourceObjectOf(Alias);
  }
  return slot;
}

void TfrxPreviewPages::ForgetBuildSources() { FBuildSources.fill(TBuildSource{}); }

TfrxPreviewPages::TReuse& TfrxPreviewPages::ReuseFor(const TfrxComponent* Source) {
  TReuse& reuse = FReuse[Source];
  if (reuse.Known) return reuse;
  reuse.Known = true;
  if (&Source->ClassInfo() != &TfrxMemoView::StaticClassInfo() || !Source->Objects().empty()) return reuse;
  const auto* memo = static_cast<const TfrxMemoView*>(Source);
  if (memo->AutoWidth() || memo->Highlights()->Count() != 0) return reuse;
  for (const TPropInfo& p : Source->ClassInfo().Props())
    if (p.Kind == TTypeKind::tkComponent && p.GetObj && p.GetObj(Source)) return reuse;
  reuse.Eligible = true;
  return reuse;
}

void TfrxPreviewPages::FindRecorded(const TfrxComponent* Parent,
                                    const std::vector<std::pair<TfrxComponent*, TReuse*>>& Recorded, size_t& Next,
                                    std::vector<std::pair<TfrxComponent*, TReuse*>>& Found) {
  for (TfrxComponent* child : Parent->Objects()) {
    if (Next == Recorded.size()) return;
    if (child == Recorded[Next].first)
      Found.push_back(Recorded[Next++]);
    else
      FindRecorded(child, Recorded, Next, Found);
  }
}

void TfrxPreviewPages::RecycleObjects(const TfrxReportPage* Page) {
  auto recorded = FRecyclable.find(Page);
  if (recorded == FRecyclable.end()) return;
  std::vector<std::pair<TfrxComponent*, TReuse*>> objects = std::move(recorded->second);
  FRecyclable.erase(recorded);
  if (!FRecycling) return;
  // Only what is still on the page is taken, found in the order it was built: the page is
  // walked, the record only compared with.
  std::vector<std::pair<TfrxComponent*, TReuse*>> found;
  found.reserve(objects.size());
  size_t next = 0;
  FindRecorded(Page, objects, next, found);
  for (auto [obj, reuse] : found) {
    obj->SetParent(nullptr);
    reuse->Spares.emplace_back(obj);
  }
}

void TfrxPreviewPages::StopRecycling() {
  FRecycling = false;
  ForgetBuildSources();
  FRecyclable.clear();
  FBuildRecord.clear();
  for (auto& [source, reuse] : FReuse) reuse.Spares.clear();
}

const TfrxAttributeValues& TfrxPreviewPages::SourceAttributes(TfrxComponent* Source, TfrxXMLSerializer& Serializer) {
  std::unique_lock<std::mutex> lock(FApartLock, std::defer_lock);
  if (FObjectsApart) lock.lock();
  auto it = FSourceAttributes.find(Source);
  if (it != FSourceAttributes.end()) return it->second;
  const UnicodeString text = Source->BaseName();
  const size_t blank = text.find(u' ');
  const UnicodeString attributes = blank == UnicodeString::npos ? UnicodeString() : text.substr(blank + 1);
  return FSourceAttributes.emplace(Source, Serializer.ParseAttributes(Source->ClassInfo(), attributes, Source))
      .first->second;
}

TPoint TfrxPreviewPages::GetPageSize(int32_t Index) {
  TPoint result;
  if (Index < 0 || Index >= Count()) return result;
  TfrxXMLItem* item = PagesItem()->GetItems(Index);
  TfrxReportPage* page = IsWholePageName(item->Name()) ? nullptr : SourcePageOf(item);
  if (!page) page = GetPage(Index);
  result.X = static_cast<int32_t>(Round(page->Width()));
  result.Y = static_cast<int32_t>(Round(page->Height()));
  return result;
}

std::unique_ptr<TfrxReportPage> TfrxPreviewPages::DetachPage(int32_t Index) {
  auto cached = std::find_if(FPageCache.begin(), FPageCache.end(), [&](const auto& e) { return e.first == Index; });
  if (cached == FPageCache.end()) return nullptr;
  FRecyclable.erase(cached->second.get());
  std::unique_ptr<TfrxReportPage> page = std::move(cached->second);
  FPageCache.erase(cached);
  TfrxXMLItem* pages = PagesItem();
  if (FReport && pages && Index < pages->Count() && UseFileCache()) UnloadPage(pages->GetItems(Index));
  FLastObjectOver = nullptr;
  return page;
}

bool TfrxPreviewPages::ObjectsLeftOut(int32_t Index) const {
  return FObjectsApart && Index >= 0 && Index < Count() && !IsWholePageName(PagesItem()->GetItems(Index)->Name());
}

namespace {

void CopyItemChildren(const TfrxXMLItem& From, TfrxXMLItem& To) {
  To.ReserveItems(From.Count());
  for (int i = 0; i < From.Count(); ++i) {
    const TfrxXMLItem& child = *From.GetItems(i);
    TfrxXMLItem* copy = To.Add(child.Name());
    copy->SetText(child.Text());
    if (!child.Value().empty()) copy->SetValue(child.Value());
    CopyItemChildren(child, *copy);
  }
}

}  // namespace

const TfrxXMLItem* TfrxPreviewPages::PageItemForBuild(int32_t Index, std::unique_ptr<TfrxXMLItem>& Copy) {
  const TfrxXMLItem* item = LoadedPageItem(Index);
  if (!UseFileCache()) return item;
  Copy = std::make_unique<TfrxXMLItem>();
  Copy->SetName(item->Name());
  Copy->SetText(item->Text());
  CopyItemChildren(*item, *Copy);
  return Copy.get();
}

void TfrxPreviewPages::BuildPageObjects(const TfrxXMLItem& Item, TfrxReportPage* Page) {
  TfrxXMLSerializer serializer;
  serializer.SetOldFormat(FXMLDoc->OldVersion());
  Page->ObjectList().reserve(Page->Objects().size() + static_cast<size_t>(Item.Count()));
  for (int i = 0; i < Item.Count(); ++i) BuildObjects(Item.GetItems(i), Page, Page, serializer);
  Page->AlignChildren();
}

TfrxComponent* TfrxPreviewPages::SourceObjectForBuild(UnicodeStringView Alias) {
  // The dictionary remembers its recent answers.
  std::unique_lock<std::mutex> lock(FApartLock, std::defer_lock);
  if (FObjectsApart) lock.lock();
  return SourceObjectOf(Alias);
}

void TfrxPreviewPages::CachedPictureForBuild(TfrxPictureView* Picture) {
  std::unique_lock<std::mutex> lock(FApartLock, std::defer_lock);
  if (FObjectsApart) lock.lock();
  FPictureCache->GetPicture(Picture);
}

void TfrxPreviewPages::DropCachedPages() {
  while (!FPageCache.empty()) {
    const int32_t index = FPageCache.front().first;
    TfrxXMLItem* pages = PagesItem();
    if (FReport && pages && pages->Count() > 0 && index < pages->Count() && UseFileCache())
      UnloadPage(pages->GetItems(index));
    RecycleObjects(FPageCache.front().second.get());
    FPageCache.erase(FPageCache.begin());
  }
  FLastObjectOver = nullptr;
}

// ---- editing ---------------------------------------------------------------------------------

void TfrxPreviewPages::AddEmptyPage(int32_t Index) {
  if (Count() == 0) return;
  TfrxXMLItem* pages = PagesItem();
  TfrxXMLItem* item = pages->Add(pages->GetItems(Index)->Name());
  pages->InsertItem(Index, item);
  DropCachedPages();
}

void TfrxPreviewPages::DeletePage(int32_t Index) {
  if (Count() < 2) return;
  TfrxXMLItem* item = PagesItem()->GetItems(Index);
  DropCachedPages();
  delete item;
}

void TfrxPreviewPages::ModifyPage(int32_t Index, TfrxReportPage* Page) {
  TfrxXMLItem* item = LoadedPageItem(Index);
  item->SetUnloadable(false);
  item->Clear();
  TfrxXMLSerializer serializer;
  serializer.WriteRootComponent(Page, true, item);
  DropCachedPages();
}

void TfrxPreviewPages::AddFrom(TfrxReport* Report) {
  auto* other = Report ? dynamic_cast<TfrxPreviewPages*>(Report->PreviewPages()) : nullptr;
  if (!other) return;
  const int32_t n = Count();
  FPagesItem = Section(u"previewpages");
  for (int32_t i = 0; i < other->Count(); ++i) {
    TfrxXMLSerializer serializer;
    serializer.WriteRootComponent(other->GetPage(i), true, FPagesItem->Add());
  }
  if (TfrxXMLItem* anchors = other->FindSection(u"anchors")) {
    TfrxXMLItem* mine = Section(u"anchors");
    for (int i = 0; i < anchors->Count(); ++i) {
      TfrxXMLItem* item = mine->Add(u"item");
      item->SetText(anchors->GetItems(i)->Text());
      item->SetProp(u"page", IntToStr(StrToIntDef(item->GetProp(u"page"), 0) + n));
    }
  }
  if (FOutline && other->Outline()) {
    TfrxCustomOutline* src = other->Outline();
    FOutline->LevelRoot();
    src->LevelRoot();
    std::function<void()> copy = [&]() {
      for (int32_t i = 0; i < src->Count(); ++i) {
        UnicodeString text;
        int32_t page = 0, top = 0;
        src->GetItem(i, text, page, top);
        FCurPage = n + page;
        FOutline->AddItem(text, top);
        src->LevelDown(i);
        copy();
        src->LevelUp();
        FOutline->LevelUp();
      }
    };
    copy();
  }
  if (other->Count() > 0) {
    other->SetCurPage(other->Count() - 1);
    FLastY = other->GetLastY(0);
    other->SetCurPage(-1);
  }
  DropCachedPages();
}

// ---- output ----------------------------------------------------------------------------------



}  // namespace vemora
