// Showing one band: its objects take their data and stretch, objects below growing ones move
// down, the band takes its final height and is fitted against the free space of the page, is
// moved to the next column or page, or is split into parts. Kept-together blocks and the
// subreports on a band are handled here as well.

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>

#include "engine/frxEngine.h"
#include "engine/frxEngineKinds_p.h"
#include "engine/frxAggregate.h"
#include "report/Utils.h"
#include "report/frxBands.h"
#include "report/frxDotMatrix.h"
#include "report/frxFrame.h"
#include "report/frxMemoView.h"
#include "report/frxPages.h"
#include "report/frxReport.h"
#include "report/frxView.h"

namespace vemora {

namespace {

// A dot-matrix text object with a bottom frame line draws that line one text row lower.
bool IsDotMatrixWithBottomLine(const TfrxComponent* c) {
  // Also accepts null, which PrepareBandToShow passes for a band without objects.
  const auto* dmp = As<TfrxDMPMemoView>(c);
  return dmp && dmp->Frame() && (dmp->Frame()->Typ() & (1u << ftBottom));
}

// Objects that are not views have no shift mode of their own and follow what is above them.
TfrxShiftMode ShiftModeOf(const TfrxReportComponent* c) {
  const auto* view = As<TfrxView>(c);
  return view ? view->ShiftMode() : smAlways;
}

std::string TopKey(double Value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%9.2f", Value);
  return buf;
}

// The fill memo of a band whose object list the builder rebuilt goes back to the front.
void AttachFillMemo(TfrxBand* Band) {
  TfrxMemoView* fill = Band->FillMemo();
  if (!fill) return;
  Band->CreateFillMemo();
  // Looks before inserting, so the fill memo is not listed twice if CreateFillMemo has already put
  // it there.
  auto& list = Band->ObjectList();
  if (std::find(list.begin(), list.end(), static_cast<TfrxComponent*>(fill)) == list.end())
    list.insert(list.begin(), fill);
}

}  // namespace

// ---- show ------------------------------------------------------------------------------------

void TfrxEngine::ShowBand(TfrxBand* Band) {
  // Shows the band and, by recursion, its chain of child bands. Null is accepted, so callers need
  // not test for a missing header or footer.
  if (!Band) return;
  if (Band->KeepChild()) BeginKeepBlock(Band);
  OutputBand(Band);
  auto* data = As<TfrxDataBand>(Band);
  // In a multi-column data band the child prints for the first column only; in later columns it
  // would break the row of columns apart.
  if (Band->Child() && (Band->Visible() || Band->PrintChildIfInvisible()) && !(data && data->CurColumn() > 1)) {
    FIsFirstBand = false;
    ShowBand(Band->Child());
  }
  if (Band->KeepChild()) EndKeepBlock(Band);
  // Stands outside the visibility test, so the rows of an invisible data band are counted too.
  if (data) FAggregates->AddValue(Band, 0);
}

void TfrxEngine::AddBandToStore(TfrxBand* Band) { FPreviewPages->AddObject(Band); }

// Returns the band's objects sorted by kind, in lists that share one index. The reference points
// to a shared entry: the one for transient bands is overwritten by the next such band, so copy it
// if other bands may be shown meanwhile.
const TfrxBandObjects& TfrxEngine::ObjectsOf(TfrxBand* Band) {
  // A band carrying objects added for one show is sorted out afresh: those objects come and go.
  const bool transient = Band->FOriginalObjectsCount != -1;
  TfrxBandObjects* entry = &FTransientObjects;
  if (!transient) {
    // Remembers the last band, so that the repeated calls made while showing one band do without
    // the map lookup.
    if (Band != FLastObjectsBand) {
      FLastObjects = &FBandObjects[Band];
      FLastObjectsBand = Band;
    }
    entry = FLastObjects;
  }
  TfrxBandObjects& info = *entry;
  const TClassInfo* cls = &Band->ClassInfo();
  // The entry holds while class and object list are unchanged. Comparing the whole list notices
  // objects added, removed or reordered by scripts.
  if (!transient && info.Class == cls && info.Objects == Band->Objects() && !info.Objects.empty()) return info;
  info.Objects = Band->Objects();
  info.Class = cls;
  info.IsData = As<TfrxDataBand>(Band) != nullptr;
  info.IsGroupHeader = As<TfrxGroupHeader>(Band) != nullptr;
  info.IsPageHeader = As<TfrxPageHeader>(Band) != nullptr;
  info.IsNull = As<TfrxNullBand>(Band) != nullptr;
  info.IsOverlay = As<TfrxOverlay>(Band) != nullptr;
  const size_t n = info.Objects.size();
  // Entries that are not of the kind stay null, which keeps index i the same object in each list.
  info.Components.assign(n, nullptr);
  info.Stretcheables.assign(n, nullptr);
  info.Subreports.assign(n, nullptr);
  info.DotMatrix.assign(n, false);
  info.HasSubreports = false;
  for (size_t i = 0; i < n; ++i) {
    auto* c = As<TfrxReportComponent>(info.Objects[i]);
    info.Components[i] = c;
    info.Stretcheables[i] = As<TfrxStretcheable>(c);
    info.Subreports[i] = As<TfrxSubreport>(c);
    info.DotMatrix[i] = As<TfrxDMPMemoView>(c) != nullptr;
    info.HasSubreports = info.HasSubreports || info.Subreports[i];
  }
  return info;
}

void TfrxEngine::EndBandPrint(TfrxBand* Band, bool Reset) {
  FinishBandPrint(Band);
  if (Reset) FAggregates->Reset(Band);
}

void TfrxEngine::OutputBand(TfrxBand* Band) {
  // The flags are copied out at once, because the entry may be filled again while other bands are
  // shown.
  const TfrxBandObjects& kinds = ObjectsOf(Band);
  const bool isPageHeader = kinds.IsPageHeader;
  const bool isNull = kinds.IsNull;
  const bool isOverlay = kinds.IsOverlay;
  auto* data = kinds.IsData ? static_cast<TfrxDataBand*>(Band) : nullptr;
  auto* groupHeader = kinds.IsGroupHeader ? static_cast<TfrxGroupHeader*>(Band) : nullptr;
  if (Band->FHasVBands && !isPageHeader) PrepareVerticalMaster(Band);
  if (Band->Vertical()) {
    ShowVerticalBand(Band);
    return;
  }
  const bool multiColumn = data && data->Columns() > 1;

  // Data bands and group headers do not break before their first line, so their first row stays
  // with what precedes it. Other bands break each time. FCallFromAddPage excludes bands shown
  // while a page is being added, which would start yet another page.
  if (Band->Visible() && Band->StartNewPage() && !FCallFromAddPage && !FOutputTo &&
      ((!data && !groupHeader) || Band->FLineN != 1)) {
    FStartNewPageBand = Band;
    if (groupHeader && groupHeader->ResetPageNumbers()) FPreviewPages->ResetLogicalPageNumber();
    NewPage();
    FStartNewPageBand = nullptr;
  }

  PrintBand(Band, [&] {
    PrepareBandToShow(Band);
    // The full height after stretching is kept separately, because SplitBand leaves the height of
    // the last part. RunSubReports and the outline need the full one.
    Band->FStretchedHeight = Band->Height();
    if (Band->Visible()) {
      bool done = false;
      // Multi-column bands are excluded because NextDataColumn handles their overflow for the
      // whole row of columns. Output to a collecting band has no page to overflow.
      if (!multiColumn && !isOverlay && !isNull && !FOutputTo && FreeSpace() < Band->Height()) {
        // Within a keep block a splittable band moves whole as long as the block fits a fresh
        // page. With 1000 of page height, 50 each for header and footer, 100 kept and a band of
        // 150, 250 is below 900 and it moves. A band taller than the page is split even without
        // permission, since no page could hold it.
        const bool split =
            (Band->AllowSplit() &&
             (!FKeeping || FCurY - FKeepCurY + Band->Height() > GetPageHeight() - HeaderHeight() - FooterHeight())) ||
            (Band->Height() > GetPageHeight() - FooterHeight() && !Band->FHasVBands);
        if (split) {
          // A split that was forced starts in a fresh column, to keep as much as possible
          // together.
          if (!Band->AllowSplit() && Band->FLineThrough > 1 && !Band->StartNewPage()) {
            FCurBand = Band;
            NewColumn();
          }
          if (FKeeping) EndKeepBlock(Band);
          SplitBand(Band);
          done = true;
        } else {
          // The band will stand at the top of a column, where repeated values have to appear
          // again. This must precede NewColumn, while the band's data is still current.
          if (!FKeeping) CheckSuppress(Band);
          if (!(As<TfrxChild>(Band) && FCallFromPHeader)) NewColumn();
        }
      }
      if (!done) {
        if (!isNull) {
          // A multi-column band keeps its own Left as an offset from the current position; other
          // bands start exactly there.
          Band->SetLeft(multiColumn ? Band->Left() + FCurX : FCurX);
          Band->SetTop(FCurY);
        }
        if (FOutputTo) {
          // The copy becomes a child of the collecting band, where RunPrintOnParentSubReports
          // picks its views up.
          auto* copy = new TfrxBand(FOutputTo);
          copy->AssignAll(Band);
          if (FFinalPass) copy->CreateFillMemo();
        } else {
          if (FFinalPass) Band->CreateFillMemo();
          if (Band->FHasVBands && !isPageHeader) {
            FVPageList = FSavedVPageList;
            FVMasterBand = FSavedVMasterBand;
            Band->SetLeft(0);
            OutputVerticalPages(Band);
          } else if (!(FCallFromAddPage && FPreviewPages->BandExists(Band))) {
            // While a page is being added, a band already on it is not stored twice, yet FCurY
            // still moves past it.
            AddBandToStore(Band);
          }
        }
        FCurY += Band->Height();
      }
    }
    return true;
  });
  // Uses the position below the finished band and works back from it to the subreport's own top.
  if (Band->Visible()) RunSubReports(Band);
}

// Fills the band with data and settles its layout in a fixed order: events and data, growth,
// shifting, printed-on subreports, height. Each step needs the result of the one before.
void TfrxEngine::PrepareBandToShow(TfrxBand* Band) {
  FCurBand = Band;
  FindShiftChildren(Band);
  // For the band that is the current vertical master, its own events and those of its original
  // objects are not run again here, only those of the added objects are skipped together with
  // FinishBandPrint.
  const bool isMaster = Band == FVMasterBand;
  if (!isMaster) {
    FReport->SetCurObject(Band->Name());
    Band->BeforePrint();
    FReport->DoBeforePrint(Band);
  }

  bool printOnParent = false;
  bool stretched = false;
  // The sorted-out objects of a band carrying added objects are shared: this show keeps a copy.
  std::optional<TfrxBandObjects> transientCopy;
  const TfrxBandObjects* sorted = &ObjectsOf(Band);
  // A subreport printed on this band may show other bands and overwrite the shared entry while the
  // loops below still use it.
  if (Band->FOriginalObjectsCount != -1) sorted = &transientCopy.emplace(*sorted);
  const TfrxBandObjects& objects = *sorted;
  const size_t count = objects.Objects.size();
  const size_t originalCount =
      Band->FOriginalObjectsCount < 0 ? count : static_cast<size_t>(Band->FOriginalObjectsCount);
  for (size_t i = 0; i < count; ++i) {
    TfrxReportComponent* c = objects.Components[i];
    if (!c) continue;
    if (TfrxSubreport* sub = objects.Subreports[i]; sub && sub->PrintOnParent()) printOnParent = true;
    if (!(isMaster && i >= originalCount)) {
      FReport->SetCurObject(c->Name());
      // The script runs before the data is read, so it can change or hide the object first. That
      // is why visibility is tested after it.
      c->BeforePrint();
      if (Band->Visible()) {
        FReport->DoBeforePrint(c);
        if (c->Visible()) {
          c->GetData();
          FReport->DoNotifyEvent(c, c->OnAfterData());
        }
      }
    }
    TfrxStretcheable* s = objects.Stretcheables[i];
    if (s && Band->Visible() && s->Visible() && s->StretchMode() != smDontStretch) {
      const double h = s->CalcHeight();
      // Objects grow but do not shrink here. The growth, say 30 for 20 to 50, is left as the shift
      // amount for ShiftObjects.
      if (h > s->Height()) {
        s->SetShiftAmount(h - s->Height());
        s->SetHeight(h);
        stretched = true;
      } else {
        s->SetShiftAmount(0);
      }
    }
  }
  if (!Band->Visible()) return;
  // Shifting waits until all objects have their heights, and subreports wait for the shift, as
  // they start at their object's final Top.
  if (stretched) ShiftObjects(Band, 0);
  if (printOnParent) RunPrintOnParentSubReports(Band);

  double bottom = 0;
  const TfrxComponent* lowest = nullptr;
  for (TfrxComponent* c : Band->Objects())
    if (!lowest || c->Top() + c->Height() > bottom) {
      bottom = c->Top() + c->Height();
      lowest = c;
    }
  if (IsDotMatrixWithBottomLine(lowest)) bottom += 17;
  // A stretched band takes the height of its content, so it can also become lower than designed,
  // down to 0 without objects.
  if (Band->Stretched()) Band->SetHeight(bottom);
  FReport->SetCurObject(Band->Name());
  FReport->DoNotifyEvent(Band, Band->OnAfterCalcHeight());
  // The kinds sorted out above hold while the band carries the same objects (a subreport
  // printed on it or a script may have changed them).
  if (!printOnParent && objects.Objects == Band->Objects()) {
    // These objects reach to the bottom of the content: with a bottom of 100 and a Top of 30 the
    // height is 70. They are set last because they must not influence the bottom they follow.
    for (size_t i = 0; i < count; ++i)
      if (TfrxStretcheable* s = objects.Stretcheables[i]; s && s->StretchMode() == smMaxHeight)
        s->SetHeight(bottom - s->Top() - (objects.DotMatrix[i] && IsDotMatrixWithBottomLine(s) ? 17 : 0));
    return;
  }
  for (TfrxComponent* c : Band->Objects())
    if (auto* s = As<TfrxStretcheable>(c); s && s->StretchMode() == smMaxHeight)
      s->SetHeight(bottom - s->Top() - (IsDotMatrixWithBottomLine(s) ? 17 : 0));
}

// Works out which objects each object pushes down when it grows. A result already found is kept,
// since positions change while printing and the links have to come from the designed layout.
void TfrxEngine::FindShiftChildren(TfrxBand* Band) {
  if (!Band->ShiftChildren().empty()) return;
  std::multimap<std::string, TfrxReportComponent*> sorted;
  for (TfrxComponent* c : Band->Objects())
    if (auto* rc = As<TfrxReportComponent>(c)) {
      rc->ShiftChildren().clear();
      sorted.emplace(TopKey(rc->Top()), rc);
    }
  if (sorted.empty()) return;
  // A strip just above the band, as wide as the band, stands in for it. The objects with nothing
  // above them become its children, and the band takes over that list.
  TfrxReportComponent sentinel(nullptr);
  sentinel.SetBounds(Band->AbsLeft(), Band->AbsTop() - 2, Band->Width(), 1);
  std::vector<TfrxReportComponent*> list{&sentinel};
  for (auto& [key, c] : sorted) list.push_back(c);
  std::vector<TfrxRectArea> areas;
  areas.reserve(list.size());
  for (TfrxReportComponent* c : list) areas.emplace_back(c);

  for (size_t i = 0; i < list.size(); ++i)
    for (size_t j = i + 1; j < list.size(); ++j) {
      const TfrxRectArea& a = areas[i];
      const TfrxRectArea& b = areas[j];
      // A link needs b to lie below a, clear of it vertically, and to share some width with it.
      if (a.InterceptsY(b) || b.Y <= a.Y || !a.InterceptsX(b)) continue;
      const std::unique_ptr<TfrxRectArea> common = a.InterceptX(b);
      bool blocked = false;
      // An object between the two that covers part of the shared width breaks the link. For A, B
      // and C stacked in one column A gets B and B gets C, but A does not get C, which would
      // otherwise move twice.
      for (size_t k = i + 1; k < j && !blocked && common; ++k)
        blocked = !areas[k].InterceptsY(a) && !areas[k].InterceptsY(b) && areas[k].InterceptsX(*common);
      if (!blocked) list[i]->ShiftChildren().push_back(list[j]);
    }
  Band->ShiftChildren() = sentinel.ShiftChildren();
}

// Offset is how far the bottom of the space above has moved. A child adds its own growth before
// passing it on: if A grows by 30 and B below it by 10, B moves 30 and what lies under B moves 40.
void TfrxEngine::ShiftObjects(TfrxReportComponent* Parent, double Offset) {
  const bool parentIsBand = Parent == FCurBand || As<TfrxBand>(Parent) != nullptr;
  // Read after the caller has moved Parent, so it is the new bottom.
  const double parentBottom = Parent->Top() + Parent->Height();
  for (TfrxReportComponent* c : Parent->ShiftChildren()) {
    switch (ShiftModeOf(c)) {
      case smAlways:
        c->SetTop(c->Top() + Offset);
        ShiftObjects(c, Offset + c->ShiftAmount());
        break;
      case smWhenOverlapped:
        // Moves only as far as the overlap requires: with the parent ending at 80 and Top at 60,
        // by 20. Directly under the band there is no object above to overlap.
        if (!parentIsBand && c->Top() < parentBottom) {
          const double moved = parentBottom - c->Top();
          c->SetTop(parentBottom);
          ShiftObjects(c, moved + c->ShiftAmount());
        } else {
          ShiftObjects(c, c->ShiftAmount());
        }
        break;
      case smDontShift:
        // The object stays in place but passes the offset on to those below it.
        ShiftObjects(c, Offset + c->ShiftAmount());
        break;
    }
    // The growth is used up; left in place it would be applied again the next time the band is
    // shown.
    c->SetShiftAmount(0);
  }
}

// Counterpart of PrepareBandToShow: runs the closing events and removes what was added for one
// show. It uses the same conditions for the vertical master, so BeforePrint and AfterPrint stay
// paired.
void TfrxEngine::FinishBandPrint(TfrxBand* Band) {
  const bool isMaster = Band == FVMasterBand;
  const TfrxBandObjects& objects = ObjectsOf(Band);
  const size_t count = objects.Components.size();
  if (Band->Visible())
    for (TfrxReportComponent* c : objects.Components)
      if (c) {
        FReport->SetCurObject(c->Name());
        FReport->DoAfterPrint(c);
      }
  const size_t originalCount =
      Band->FOriginalObjectsCount < 0 ? count : static_cast<size_t>(Band->FOriginalObjectsCount);
  for (size_t i = 0; i < count; ++i)
    if (TfrxReportComponent* c = objects.Components[i]; c && !(isMaster && i >= originalCount)) c->AfterPrint();
  FReport->DoAfterPrint(Band);
  Band->AfterPrint();
  // Comes before the trimming below, which counts list entries: a fill memo still listed would
  // cost the band one of its own objects.
  if (FFinalPass) Band->DisposeFillMemo();
  if (Band->FOriginalObjectsCount != -1) {
    auto& list = Band->ObjectList();
    // Deletes the added objects from the end until the original count is reached. An object may
    // take itself off the list when destroyed, so the entry is popped only if it is still there.
    while (list.size() > static_cast<size_t>(Band->FOriginalObjectsCount)) {
      TfrxComponent* extra = list.back();
      delete extra;
      if (!list.empty() && list.back() == extra) list.pop_back();
    }
    Band->FOriginalObjectsCount = -1;
  }
}

// ---- keep blocks -----------------------------------------------------------------------------

void TfrxEngine::BeginKeepBlock(TfrxBand* Band, int32_t APosition) {
  // Blocks do not nest: inside an open one this does nothing, so the outermost block decides. The
  // first band has nothing above it that moving would help.
  if (FKeeping || FIsFirstBand) return;
  FKeepCurY = FCurY;
  FKeeping = true;
  FKeepBand = Band;
  // A position of 0 stands for the current one. An earlier position takes bands already stored
  // into the block.
  FKeepPosition = APosition != 0 ? APosition : FPreviewPages->GetCurPosition();
  TfrxCustomOutline* outline = FPreviewPages->Outline();
  FKeepOutline = outline ? outline->GetCurPosition() : nullptr;
  FKeepAnchor = FPreviewPages->GetAnchorCurPosition();
  FAggregates->StartKeep();
}

// Ends the block only for the band that began it, so calls for inner bands that found a block
// already open have no effect.
void TfrxEngine::EndKeepBlock(TfrxBand* Band) {
  if (FKeepBand != Band) return;
  BreakAllKeep();
}

// Ends the block no matter which band began it.
void TfrxEngine::BreakAllKeep() {
  FKeepCurY = 0;
  FKeeping = false;
  FKeepBand = nullptr;
  FAggregates->EndKeep();
  FKeepHeader = false;
}

// ---- splitting -------------------------------------------------------------------------------

void TfrxEngine::SplitBand(TfrxBand* Band) {
  // Prints the band as a series of parts, each filled with what fits, and restores the full object
  // list at the end. Subreports are left out because RunSubReports prints them afterwards.
  const std::vector<TfrxComponent*> all = Band->Objects();
  std::vector<TfrxComponent*> remaining;
  for (TfrxComponent* c : all)
    if (!As<TfrxSubreport>(c)) remaining.push_back(c);
  // From here FSaveHeight holds the height still to be printed, while Height is changed to try out
  // the space available.
  for (TfrxComponent* c : remaining)
    if (auto* s = As<TfrxStretcheable>(c)) {
      s->InitPart();
      s->FSaveHeight = s->Height();
    }
  if (FFinalPass) Band->CreateFillMemo();
  Band->ObjectList().clear();
  const size_t firstCount = remaining.size();
  double freeSpace = FreeSpace();

  while (!remaining.empty()) {
    // An object may lie below several others that push it; the set makes it move once for each
    // part.
    std::unordered_set<TfrxComponent*> moved;
    PumpMessages();
    if (FReport->Terminated()) break;
    bool partPrinted = false;

    // Objects below o that it pushes down in this part.
    auto shiftBelow = [&](TfrxComponent* o, double amount) {
      const double bottom = o->Top() + o->Height();
      for (TfrxComponent* r : remaining) {
        if (r == o || moved.count(r) || r->Top() < bottom) continue;
        const double overlap =
            std::min(r->Left() + r->Width(), o->Left() + o->Width()) - std::max(r->Left(), o->Left());
        if (overlap <= 0.0001) continue;
        r->SetTop(r->Top() + amount);
        moved.insert(r);
      }
    };

    for (size_t i = 0; i < remaining.size();) {
      TfrxComponent* o = remaining[i];
      auto* s = As<TfrxStretcheable>(o);
      bool fits = freeSpace >= o->Top() + o->Height();
      double spare = 0;
      double partHeight = o->Height();
      if (s) {
        s->FSavedTop = s->Top();
        if (freeSpace > s->Top()) {
          // The object gets just the room left, and DrawPart returns how much of it stays unused.
          // Whether the object is finished then depends on its remaining data, not on its height.
          s->SetHeight(freeSpace - s->Top());
          spare = s->DrawPart();
          partHeight = s->FSaveHeight;
          fits = !s->HasNextDataPart(freeSpace);
        }
      }
      if (fits) {
        o->SetHeight(partHeight);
        Band->ObjectList().push_back(o);
        // The next object moves to index i, so i is not raised.
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      if (s && freeSpace > s->Top()) {
        shiftBelow(s, spare);
        // All the room was left over, so nothing was drawn. The object starts at the edge, which
        // becomes Top 0 in the next part.
        if (std::abs(spare - s->Height()) < 0.0001) {
          s->SetTop(freeSpace);
          s->SetHeight(s->FSaveHeight);
        } else {
          Band->ObjectList().push_back(s);
          // Takes off what was drawn: with 200 to print, 80 of room and 10 unused, 70 were drawn
          // and 130 remain. The object stays in remaining and also appears in this part.
          s->FSaveHeight = s->FSaveHeight - s->Height() + spare;
          partPrinted = true;
        }
        ++i;
        continue;
      }
      // No column could hold this object, so it is placed as it is; carrying it over would never
      // end.
      if (o->Height() > GetPageHeight() - FooterHeight()) {
        Band->ObjectList().push_back(o);
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      // An object crossing the edge moves down whole, and those below it by the same amount. With
      // 100 free and Top 80 both move by 20.
      if (freeSpace > o->Top()) {
        shiftBelow(o, freeSpace - o->Top());
        o->SetTop(freeSpace);
      }
      ++i;
    }

    double height = 0;
    for (TfrxComponent* c : Band->Objects()) height = std::max(height, c->Top() + c->Height());
    Band->SetHeight(height);
    // Only the last part has the band's real bottom, so objects tied to it are placed now.
    if (remaining.empty())
      for (TfrxComponent* c : Band->Objects()) {
        if (auto* view = As<TfrxView>(c); view && view->Align() == baBottom)
          view->SetTop(Band->Height() - view->Height());
        if (auto* s = As<TfrxStretcheable>(c); s && s->StretchMode() == smMaxHeight)
          s->SetHeight(Band->Height() - s->Top());
      }

    Band->SetLeft(FCurX);
    Band->SetTop(FCurY);
    if (FFinalPass) AttachFillMemo(Band);
    AddBandToStore(Band);
    FCurY += Band->Height();
    FCurBand = Band;
    if (!remaining.empty()) NewColumn();
    Band->ObjectList().clear();
    for (TfrxComponent* c : remaining) {
      // Positions become relative to the next part: with 100 used, a Top of 130 becomes 30.
      c->SetTop(c->Top() - freeSpace);
      auto* s = As<TfrxStretcheable>(c);
      // If this pass placed nothing at all, the band moved on whole, and its stretching objects
      // return to the Top they had before the attempt.
      if (s && !partPrinted && remaining.size() == firstCount) s->SetTop(s->FSavedTop);
      if (c->Top() < 0) c->SetTop(0);
      if (s) s->SetHeight(s->FSaveHeight);
    }
    // Measured again because the new column may have a different amount of room.
    freeSpace = FreeSpace();
  }
  Band->ObjectList() = all;
}

void TfrxEngine::CheckSuppress(TfrxBand* Band) {
  bool any = false;
  for (TfrxComponent* c : Band->Objects())
    if (auto* memo = As<TfrxCustomMemoView>(c); memo && memo->SuppressRepeated()) {
      memo->ResetSuppress();
      any = true;
    }
  if (!any || Band->FHasVBands) return;
  // The band was already prepared with repeated values suppressed. It is finished and prepared a
  // second time, now with the memos reset, which also recalculates its height. The line numbers
  // are set again for expressions that use them, and FSecondScriptCall is on just for this repeat,
  // even if it throws.
  FinishBandPrint(Band);
  FCurLine = Band->FLineN;
  FCurLineThrough = Band->FLineThrough;
  FSecondScriptCall = true;
  try {
    PrepareBandToShow(Band);
  } catch (...) {
    FSecondScriptCall = false;
    throw;
  }
  FSecondScriptCall = false;
}

// ---- subreports ------------------------------------------------------------------------------

void TfrxEngine::RunSubReportPage(TfrxReportPage* Page) {
  if (Page) RunDataBands(Page);
}

// Prints the subreports side by side, each from the same start, and then continues after the one
// that reached furthest.
void TfrxEngine::RunSubReports(TfrxBand* Band) {
  const TfrxBandObjects& objects = ObjectsOf(Band);
  if (!objects.HasSubreports) return;
  // Collected first, because printing subreports shows other bands and can refill the entry behind
  // objects.
  std::vector<TfrxSubreport*> subreports;
  for (TfrxSubreport* sub : objects.Subreports)
    if (sub && sub->Visible() && !sub->PrintOnParent()) subreports.push_back(sub);
  if (subreports.empty()) return;

  int32_t startPage = FPreviewPages->CurPage();
  const int32_t savedColumn = FCurColumn;
  const double savedX = FCurX;
  const double savedPageCurX = FPageCurX;
  double startY = FCurY;
  int32_t furthestPage = startPage;
  int32_t furthestColumn = savedColumn;
  double furthestY = startY;

  for (TfrxSubreport* sub : subreports) {
    FSubSavePageN = -1;
    FSubSaveCurY = -1;
    const double keepDelta = FKeeping ? startY - FKeepCurY : 0;
    FPreviewPages->SetCurPage(startPage);
    FPageCurX = savedPageCurX + sub->Left();
    FCurColumn = savedColumn;
    FCurX = savedX + sub->Left();
    // Goes back to the band's top and down to the subreport: at 500 after a band of 80, with Top
    // 10, it starts at 430.
    FCurY = startY - Band->FStretchedHeight + sub->Top();
    RunSubReportPage(sub->Page());
    // Both values are still -1 unless they were set while the subreport ran. If so, the later
    // subreports start from that page and height, plus the distance the band's end had from the
    // start of the keep block.
    if (FSubSavePageN != -1 && FSubSaveCurY >= 0) {
      startPage = FSubSavePageN;
      startY = FSubSaveCurY + keepDelta;
    }
    const int32_t page = FPreviewPages->CurPage();
    // Compares page, then column, then height. The search starts from the band's own end, so short
    // subreports do not pull the position up.
    if (page > furthestPage || (page == furthestPage && FCurColumn > furthestColumn) ||
        (page == furthestPage && FCurColumn == furthestColumn && FCurY > furthestY)) {
      furthestPage = page;
      furthestColumn = FCurColumn;
      furthestY = FCurY;
    }
  }
  FPreviewPages->SetCurPage(furthestPage);
  FCurColumn = furthestColumn;
  FCurY = furthestY;
  // Derived from the final column, since the subreports left FCurX at their own offsets.
  FCurX = savedPageCurX + (FCurColumn > 1 ? ColumnPositionX(FCurColumn) : 0);
  FPageCurX = savedPageCurX;
}

// Prints subreports into a temporary band and moves the resulting views onto Band, where they
// become ordinary objects for this show. Within another such run FOutputTo is already set and
// nothing is printed here.
void TfrxEngine::RunPrintOnParentSubReports(TfrxBand* Band) {
  const bool created = FOutputTo == nullptr;
  std::unique_ptr<TfrxNullBand> collector;
  if (created) {
    // Recorded before anything is added; FinishBandPrint deletes the objects beyond this count.
    Band->FOriginalObjectsCount = static_cast<int32_t>(Band->Objects().size());
    collector = std::make_unique<TfrxNullBand>(nullptr);
    FOutputTo = collector.get();
  }
  const double savedX = FCurX, savedY = FCurY, savedPageCurX = FPageCurX;
  const int32_t savedPage = FPreviewPages->CurPage();
  try {
    if (created) {
      const std::vector<TfrxComponent*> objects = Band->Objects();
      for (TfrxComponent* c : objects) {
        auto* sub = As<TfrxSubreport>(c);
        if (!sub || !sub->Visible() || !sub->PrintOnParent()) continue;
        FPageCurX = savedPageCurX + sub->Left();
        // Relative to the band, not the page, because the views will become its objects.
        FCurX = sub->Left();
        FCurY = sub->Top();
        const bool savedKeepFooter = FKeepFooter;
        RunSubReportPage(sub->Page());
        FKeepFooter = savedKeepFooter;
        FPreviewPages->SetCurPage(savedPage);
      }
    }
  } catch (...) {
    // FOutputTo must be cleared before the exception leaves, as the band it points to is destroyed
    // on the way out.
    FCurX = savedX;
    FCurY = savedY;
    FPageCurX = savedPageCurX;
    if (created) FOutputTo = nullptr;
    throw;
  }
  FCurX = savedX;
  FCurY = savedY;
  FPageCurX = savedPageCurX;
  if (!created) return;

  struct Placed {
    TfrxView* View;
    double Left, Top;
  };
  // Views and their absolute positions are collected first: changing a parent alters both the
  // lists being walked and the positions.
  std::vector<Placed> views;
  for (TfrxComponent* copy : FOutputTo->Objects())
    for (TfrxComponent* c : copy->Objects())
      if (auto* view = As<TfrxView>(c); view && !As<TfrxSubreport>(c))
        views.push_back({view, view->AbsLeft(), view->AbsTop()});
  for (const Placed& p : views) {
    // Keeps the font the view had in the subreport instead of taking over that of its new parent.
    p.View->SetParentFont(false);
    p.View->SetParent(Band);
    p.View->SetLeft(p.Left);
    p.View->SetTop(p.Top);
    // The view already has its final height from the subreport and must not be stretched a second
    // time.
    if (auto* s = As<TfrxStretcheable>(p.View)) s->SetStretchMode(smDontStretch);
  }
  FOutputTo = nullptr;
}

}  // namespace vemora
