// How bands relate while a report is built: the band tree of a page (headers, footers, groups
// and nesting levels), the data-band loop over dataset rows, groups opening and closing,
// drill-down, multi-column data bands and the list of headers reprinted on new pages.

#include <cmath>
#include <map>
#include <string>

#include "engine/frxEngine.h"
#include "engine/frxEngineKinds_p.h"
#include "engine/frxAggregate.h"
#include "platform/rtl/SysUtils.h"
#include "report/Resources.h"
#include "report/frxBands.h"
#include "report/frxDataSet.h"
#include "report/frxMemoView.h"
#include "report/frxPages.h"
#include "report/frxReport.h"

namespace vemora {

namespace {

// Band numbers of the kinds that take part in the tree.
constexpr int kHeaderNumber = 4;
// Bands numbered from here up to kLastDataNumber form the nesting levels: a band one number higher
// is a detail of the one above it. kLastDataNumber is the deepest level, so CollectLevel looks for
// no children below it.
constexpr int kMasterNumber = 6;
constexpr int kLastDataNumber = 11;
constexpr int kGroupFooterNumber = 13;

// The sort key of a band: its position formatted "%9.2f" (compared as text).
std::string PositionKey(double Value) {
  // The padding to nine characters makes text order match numeric order for positions from 0 to
  // 999999.99: 99.5 becomes "    99.50" and sorts before "   100.00", since a blank sorts before a
  // digit.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%9.2f", Value);
  return buf;
}

UnicodeString ErrorLine(const char16_t* Key, const TfrxBand* Band) {
  return frxResources().Get(Key) + u" " + Band->Name();
}

// Takes the bands one level below ParentNumber out of List (from Index on) into Target; deeper
// bands are passed over; a band of the parent's level or higher ends the parent's children.
void CollectLevel(int ParentNumber, std::vector<TfrxBand*>& List, std::vector<bool>& Taken, size_t& Index,
                  std::vector<TfrxBand*>& Target, const std::vector<int>& Numbers) {
  // Index is shared by all recursion levels, so each band is visited once. With numbers 6, 7, 7, 6
  // the call for the first 6 takes both 7s, returns at the second 6 without advancing, and the
  // outermost call takes that one.
  while (Index < List.size()) {
    const int n = Numbers[Index];
    // The outermost call passes kMasterNumber - 1, so this test cannot end it and it runs through
    // the whole list, even past bands it does not take.
    if (ParentNumber >= kMasterNumber && n <= ParentNumber) return;
    if (n != ParentNumber + 1) {
      ++Index;
      continue;
    }
    TfrxBand* band = List[Index];
    // Marked before the dataset test: a band without a dataset is correctly placed and must not be
    // reported as misplaced, but it does not reach Target, so neither it nor its details will run.
    Taken[Index] = true;
    ++Index;
    if (auto* data = As<TfrxDataBand>(band); data && data->DataSet()) Target.push_back(band);
    if (n < kLastDataNumber) CollectLevel(n, List, Taken, Index, band->FSubBands, Numbers);
  }
}

// Whether a group condition's new value differs from the one the open group started with.
bool GroupValueChanged(const Variant& NewValue, const Variant& LastValue) {
  // Null is handled before the comparison: two nulls count as the same group, and null against a
  // value counts as a change.
  if (NewValue.IsNull() || LastValue.IsNull()) return NewValue.IsNull() != LastValue.IsNull();
  try {
    return !VarSameValue(NewValue, LastValue);
  } catch (const Exception&) {
    // Values that cannot be compared, such as those of different types, start a new group instead
    // of stopping the report.
    return true;
  }
}

}  // namespace

// ---- band tree -------------------------------------------------------------------------------

void TfrxEngine::BuildBandTree(TfrxReportPage* Page, bool Vertical, TStrings& Errors) {
  // Builds the tree in passes over one position-sorted list: groups, then headers and footers,
  // then nesting. Each pass takes its bands out of the list, because the next one relies on what
  // is then adjacent. Problems are added to Errors and building goes on.
  Page->AlignChildren();
  (Vertical ? Page->FVSubBands : Page->FSubBands).clear();

  std::vector<TfrxBand*> verticalBands;
  for (TfrxComponent* c : Page->Objects())
    if (auto* band = As<TfrxBand>(c); band && band->Vertical()) verticalBands.push_back(band);

  // Iterating the map gives the bands in order of position. emplace keeps the first band for a
  // key, so of two bands whose positions round to the same hundredth the first one enters the
  // tree.
  std::map<std::string, TfrxBand*> sorted;
  for (TfrxComponent* c : Page->Objects()) {
    auto* band = As<TfrxBand>(c);
    if (!band || band->Vertical() != Vertical) continue;
    // Has to run while the band still holds its objects; the step below may move some of them to
    // vertical bands.
    FindShiftChildren(band);
    band->FSubBands.clear();
    band->FHeader = nullptr;
    band->FFooter = nullptr;
    band->FGroup = nullptr;
    band->FHasVBands = false;
    // A band with a row count but no dataset gets its virtual one here; without it CollectLevel
    // would leave the band out of the tree.
    if (auto* data = As<TfrxDataBand>(band); data && !data->DataSet() && data->RowCount() > 0) {
      data->SetDataSet(data->VirtualDataSet());
      data->VirtualDataSet()->Initialize();
    }
    if (!Vertical && !As<TfrxOverlay>(band) && !verticalBands.empty()) {
      // Iterates over a copy because SetParent takes objects out of the band's own list.
      const std::vector<TfrxComponent*> objects = band->Objects();
      for (TfrxComponent* o : objects)
        for (TfrxBand* v : verticalBands)
          if (o->Left() >= v->Left() - 0.0001 && v->Left() + v->Width() + 0.0001 >= o->Left() + o->Width()) {
            // An object lying wholly within a vertical band's width moves to that band, and its
            // Left becomes relative to it. With a vertical band at 100, 50 wide, an object at 110,
            // 30 wide, ends at 140, inside 150, and gets Left 10. The original band is stored on
            // the object so that the crossing can still be told.
            band->FHasVBands = true;
            o->SetParent(v);
            o->SetOriginalBand(band);
            o->SetLeft(o->Left() - v->Left());
            break;
          }
    }
    const int n = band->BandNumber();
    if (n < kHeaderNumber || n > kGroupFooterNumber) continue;
    sorted.emplace(PositionKey(Vertical ? band->Left() : band->Top()), band);
  }

  std::vector<TfrxBand*> list;
  for (auto& [key, band] : sorted) list.push_back(band);

  auto isGroupHeader = [](TfrxBand* b) { return As<TfrxGroupHeader>(b) != nullptr; };
  auto isGroupFooter = [](TfrxBand* b) { return As<TfrxGroupFooter>(b) != nullptr; };
  auto isData = [](TfrxBand* b) { return As<TfrxDataBand>(b) != nullptr; };

  // Groups: runs of group headers belong to the next data band.
  for (size_t i = 0; i < list.size();) {
    if (!isGroupHeader(list[i])) {
      ++i;
      continue;
    }
    // The first header of a run stands for the whole run: its FSubBands holds all headers from
    // outermost to innermost, itself included. The group methods index this list by level, so
    // level 0 is the first header itself.
    TfrxBand* first = list[i];
    size_t j = i;
    while (j < list.size() && isGroupHeader(list[j])) first->FSubBands.push_back(list[j++]);
    size_t k = j;
    while (k < list.size() && !isData(list[k])) ++k;
    if (k < list.size()) {
      list[k]->FGroup = first;
      // Continues at the data band, so the headers just collected are not taken again as the start
      // of a shorter run.
      i = k;
    } else {
      Errors.Add(ErrorLine(u"enUnconnGroup", first));
      i = j;
    }
  }
  std::vector<bool> removed(list.size(), false);
  for (size_t f = 0; f < list.size(); ++f) {
    if (!isGroupFooter(list[f])) continue;
    // Footers are matched like closing brackets: each takes the nearest header above that has none
    // yet. For headers A, B, a data band and footers X, Y, X goes to B and Y to A.
    for (size_t h = f; h-- > 0;)
      if (!removed[h] && isGroupHeader(list[h]) && !list[h]->FFooter) {
        list[h]->FFooter = list[f];
        removed[h] = removed[f] = true;
        break;
      }
  }
  // Closes the gaps left by connected bands and resets the flags. Indices into list taken before a
  // call are no longer valid after it.
  auto compact = [&]() {
    std::vector<TfrxBand*> kept;
    for (size_t i = 0; i < list.size(); ++i)
      if (!removed[i]) kept.push_back(list[i]);
    list = std::move(kept);
    removed.assign(list.size(), false);
  };
  compact();
  // Group headers still listed are those without a footer, which is allowed; they stay reachable
  // through the data band's FGroup. A footer still listed found no header and is an error.
  for (size_t i = 0; i < list.size(); ++i)
    if (isGroupHeader(list[i])) {
      removed[i] = true;
    } else if (isGroupFooter(list[i])) {
      Errors.Add(ErrorLine(u"enUnconnGFooter", list[i]));
      removed[i] = true;
    }
  compact();

  // Headers and footers next to their data band.
  for (size_t i = 0; i < list.size(); ++i) {
    // Only direct neighbours connect, which is why the group bands had to be removed first: a
    // group header between a header and its data band would otherwise separate them.
    if (!isData(list[i])) continue;
    if (i > 0 && !removed[i - 1] && As<TfrxHeader>(list[i - 1])) {
      list[i]->FHeader = list[i - 1];
      removed[i - 1] = true;
    }
    if (i + 1 < list.size() && As<TfrxFooter>(list[i + 1])) {
      list[i]->FFooter = list[i + 1];
      removed[i + 1] = true;
    }
  }
  for (size_t i = 0; i < list.size(); ++i)
    if (!removed[i] && (As<TfrxHeader>(list[i]) || As<TfrxFooter>(list[i]))) {
      Errors.Add(ErrorLine(u"enUnconnHeader", list[i]));
      removed[i] = true;
    }
  compact();

  // Nesting levels.
  std::vector<int> numbers;
  for (TfrxBand* band : list) numbers.push_back(band->BandNumber());
  std::vector<bool> taken(list.size(), false);
  size_t index = 0;
  // Starting one below the master number makes the outermost call collect the master bands into
  // the page's own list.
  CollectLevel(kMasterNumber - 1, list, taken, index, Vertical ? Page->FVSubBands : Page->FSubBands, numbers);
  // What is left skipped a level, for example a band numbered 8 directly under one numbered 6.
  for (size_t i = 0; i < list.size(); ++i)
    if (!taken[i]) Errors.Add(ErrorLine(u"enBandPos", list[i]));
}

// ---- rows ------------------------------------------------------------------------------------

bool TfrxEngine::HasDetailRows(TfrxComponent* PageOrBand, bool PrintIfDetailEmpty) {
  // Returning here also leaves the detail datasets where they are; the search below moves them.
  if (PrintIfDetailEmpty) return true;
  const std::vector<TfrxBand*>* subBands = nullptr;
  bool result = false;
  if (auto* page = As<TfrxReportPage>(PageOrBand)) {
    subBands = &page->FSubBands;
  } else if (auto* band = As<TfrxBand>(PageOrBand)) {
    subBands = &band->FSubBands;
    // A band without details counts as having rows, which ends the recursion at the innermost
    // level. A page without bands keeps false.
    result = subBands->empty();
  } else {
    return false;
  }
  for (TfrxBand* sub : *subBands) {
    auto* data = As<TfrxDataBand>(sub);
    if (!data || !data->DataSet()) continue;
    FReport->DoNotifyEvent(data, data->OnMasterDetail());
    TfrxDataSet* ds = data->DataSet();
    // The search leaves each dataset on the row that satisfied it, or at its end. Showing the band
    // later is not affected, because StartBandRows goes back to the first row.
    ds->First();
    while (!ds->Eof()) {
      if (HasDetailRows(data, data->PrintIfDetailEmpty())) {
        result = true;
        // Leaves the row loop only. The remaining sub-bands are still examined, so their
        // master-detail events fire as well.
        break;
      }
      ds->Next();
    }
  }
  return result;
}

void TfrxEngine::RunDataBands(TfrxReportPage* Page) { RunDataBandList(Page->FSubBands); }

void TfrxEngine::RunDataBands(TfrxBand* Band) { RunDataBandList(Band->FSubBands); }

// Puts the band in its state before the first row and returns the head of its group run, or null
// if it has no groups. FLineN counts rows within the current group, FLineThrough runs on across
// groups.
TfrxGroupHeader* TfrxEngine::StartBandRows(TfrxDataBand* Band) {
  Band->DataSet()->First();
  Band->FLineN = 1;
  Band->FLineThrough = 1;
  Band->SetCurColumn(1);
  ClearMemoLastValues(Band);
  return As<TfrxGroupHeader>(Band->FGroup);
}

// Prints each band with all its rows; details are printed by recursion after their master row.
// Header, footer and groups depend on firstRow, so a band none of whose rows passes prints none of
// them.
void TfrxEngine::RunDataBandList(const std::vector<TfrxBand*>& Bands) {
  PumpMessages();
  if (FReport->Terminated()) return;
  // A copy: showing bands never edits the tree, but a script may.
  const std::vector<TfrxBand*> bands = Bands;
  for (TfrxBand* b : bands) {
    auto* data = As<TfrxDataBand>(b);
    if (!data || !data->DataSet()) continue;
    TfrxGroupHeader* group = StartBandRows(data);
    TfrxDataSet* ds = data->DataSet();
    bool firstRow = true;
    bool headerKept = false;
    int32_t headerPosition = 0;
    double headerY = 0;
    int32_t footerPosition = 0;
    int32_t columnPosition = 0;
    double rowY = FCurY;

    while (!ds->Eof()) {
      // The header's keep block is still open here only if the footer is to be kept too. A second
      // row shows that the footer does not follow at once, so the block can end.
      if (headerKept && data->KeepHeader() && data->FHeader) {
        EndKeepBlock(data);
        headerKept = false;
      }
      bool passes = true;
      if (!data->Filter().empty()) {
        const UnicodeString filter = Trim(data->Filter());
        if (!filter.empty()) {
          const Variant v = FReport->Calc(filter);
          // Only a result equal to true lets the row pass; null and empty results reject it. A
          // filter of blanks was already treated as no filter.
          passes = !v.IsNull() && !v.IsEmpty() && VarSameValue(v, Variant(true));
        }
      }
      // A band without detail bands always has its rows.
      passes = passes && (data->FSubBands.empty() || HasDetailRows(data, data->PrintIfDetailEmpty()));

      if (passes) {
        if (firstRow) {
          if (data->KeepHeader() && data->FHeader) {
            // BeginKeepBlock does nothing while FIsFirstBand is set. If a title has been printed,
            // there is something above the header, so the flag is cleared and the block can start.
            if (FIsFirstBand) FIsFirstBand = !FTitlePrinted;
            FKeepHeader = !FIsFirstBand;
            if (data->Columns() > 1 && data->CurColumn() == 1) {
              // Remembered so that NextDataColumn can take the header along when the first row of
              // columns has to move to a new page.
              headerPosition = FPreviewPages->GetCurPosition();
              headerY = FCurY;
            }
            BeginKeepBlock(data, FPreviewPages->GetCurPosition());
            headerKept = true;
          }
          AddToReprintList(data->FHeader);
          ShowBand(data->FHeader);
          if (data->KeepTogether() && !headerKept) BeginKeepBlock(data);
        } else if (!group && data->KeepTogether() && !headerKept) {
          BeginKeepBlock(data);
        }
        // Runs before FLineN is read below, because a group change restarts that counter.
        if (group) {
          if (firstRow)
            InitGroups(data, group, 0, true);
          else
            CheckGroups(data, group, columnPosition, rowY);
        }
        // Taken before the row is shown. A keep block begun later at this position therefore
        // contains the last row, and the footer cannot end up alone on a page.
        if (data->KeepFooter()) footerPosition = FPreviewPages->GetCurPosition();
        if (data->Columns() > 1 && data->CurColumn() == 1) columnPosition = FPreviewPages->GetCurPosition();

        rowY = FCurY;
        FCurLine = data->FLineN;
        FCurLineThrough = data->FLineThrough;
        ShowBand(data);
        FKeepHeader = false;
        NotifyObjects(data);
        // With no footer to wait for, keeping the header with one row is enough.
        if (firstRow && (!data->KeepFooter() || !data->FFooter) && data->KeepHeader() && data->FHeader) {
          EndKeepBlock(data);
          headerKept = false;
        }
        // The path of enclosing rows exists only while the details run; CheckDrill builds its
        // names from it. The row number is stored before the counters advance.
        FHBandNamesTree.emplace_back(data, data->FLineThrough);
        // From here the counters are one ahead of the row printed, which the row limit below and
        // the single-record test in FinishGroups count on.
        ++data->FLineN;
        ++data->FLineThrough;
        NextDataColumn(data, columnPosition, headerPosition, rowY, headerY);
        AddBandOutlineItem(data);
        RunDataBands(data);
        FHBandNamesTree.pop_back();
        OutlineBandUp(data);
        FIsFirstBand = false;
        if (data->FooterAfterEach()) {
          if (!data->KeepFooter()) {
            ShowBand(data->FFooter);
          } else {
            BeginKeepBlock(data, footerPosition);
            FKeepFooter = true;
            ShowBand(data->FFooter);
            EndKeepBlock(data);
            FKeepFooter = false;
          }
        }
        firstRow = false;
      }
      // Without groups each row is a keep block of its own. With groups the block stays open over
      // all rows and ends after the footer.
      if (!group && data->KeepTogether() && !headerKept) EndKeepBlock(data);
      ds->Next();
      // A row count of 0 means no limit. With 3, FLineN is 4 after the third row and the loop
      // ends.
      if ((data->RowCount() != 0 && data->FLineN > data->RowCount()) || FReport->Terminated()) break;
    }

    // Pretending to be in the last column makes NextDataColumn close a row of columns that is only
    // partly filled and move FCurY below its tallest column.
    data->SetCurColumn(data->Columns());
    NextDataColumn(data, columnPosition, headerPosition, rowY, headerY);
    // NextDataColumn returns at once for an invisible band, so the position is moved here.
    if (!data->Visible() && data->Columns() > 1 && data->FMaxY > FCurY) FCurY = data->FMaxY;

    if (!firstRow) {
      if (group) FinishGroups(group, 0, data);
      // If the kept block moves to a new page with the footer, the header must already be off the
      // list, or it would be repeated there. Otherwise it stays listed until the footer is out.
      if (FKeeping) RemoveFromReprintList(data->FHeader);
      if (!data->FooterAfterEach()) {
        if (data->KeepFooter() && !headerKept) BeginKeepBlock(data, footerPosition);
        FKeepFooter = true;
        ShowBand(data->FFooter);
        if (data->KeepFooter()) EndKeepBlock(data);
        FKeepFooter = false;
      }
      RemoveFromReprintList(data->FHeader);
      if (group && data->KeepTogether()) EndKeepBlock(data);
    }
    if (FReport->Terminated()) return;
    FIsFirstBand = false;
  }
}

// ---- groups ----------------------------------------------------------------------------------

void TfrxEngine::InitGroups(TfrxDataBand* Band, TfrxGroupHeader* Group, int32_t Level, bool First) {
  // Opens the levels from Level inwards; the outer ones stay open. The casts below hold because
  // BuildBandTree puts nothing but group headers into the run.
  const std::vector<TfrxBand*>& run = Group->FSubBands;
  for (size_t i = static_cast<size_t>(Level); i < run.size(); ++i) {
    TfrxBand* g = run[i];
    if (First) {
      g->FLineN = 1;
      g->FLineThrough = 1;
      ClearMemoLastValues(g);
    } else {
      // The changed level counts on while the inner ones restart: their FLineN is set to 0 here
      // and raised to 1 in the next pass. With line numbers 1 and 4 and Level 0, the result is 2
      // and 1.
      ++g->FLineN;
      if (i + 1 < run.size()) run[i + 1]->FLineN = 0;
      ++g->FLineThrough;
    }
  }
  Band->SetCurColumn(1);
  // Needs the new FLineThrough for the drill names, and has to set visibility before the headers
  // are shown.
  CheckDrill(Band, Group);
  for (size_t i = static_cast<size_t>(Level); i < run.size(); ++i) {
    auto* g = static_cast<TfrxGroupHeader*>(run[i]);
    FCurLine = g->FLineN;
    FCurLineThrough = g->FLineThrough;
    FReport->SetCurObject(g->Name());
    // The value CheckGroups compares later rows with. It is stored before the header is shown,
    // while the dataset stands on the group's first row.
    g->FLastValue = FReport->Calc(g->Condition());
    if (g->KeepTogether()) BeginKeepBlock(g);
    ShowBand(g);
    AddBandOutlineItem(g);
    if (g->Vertical())
      AddToVReprintList(g);
    else
      AddToReprintList(g);
  }
}

// Looks for the outermost level whose condition changed, closes it and the levels inside it, and
// opens them again for the current row.
void TfrxEngine::CheckGroups(TfrxDataBand* Band, TfrxGroupHeader* Group, int32_t ColumnPosition, double RowY) {
  CheckDrill(Band, Group);
  const std::vector<TfrxBand*>& run = Group->FSubBands;
  for (size_t i = 0; i < run.size(); ++i) {
    auto* g = static_cast<TfrxGroupHeader*>(run[i]);
    FReport->SetCurObject(g->Name());
    if (!GroupValueChanged(FReport->Calc(g->Condition()), g->FLastValue)) continue;
    // Closes a partly filled row of columns, so that the group footer is placed below it.
    Band->SetCurColumn(Band->Columns());
    TfrxDataSet* ds = Band->DataSet();
    // The footers belong to the old group, so they are printed with the dataset on its last row.
    // Next is called only if Prior succeeded; otherwise it would skip a row.
    bool priorDone = true;
    try {
      ds->Prior();
    } catch (...) {
      priorDone = false;
    }
    int32_t noHeader = 0;
    NextDataColumn(Band, ColumnPosition, noHeader, RowY, 0);
    FinishGroups(Group, static_cast<int32_t>(i), Band);
    if (priorDone) ds->Next();
    InitGroups(Band, Group, static_cast<int32_t>(i), false);
    Band->FLineN = 1;
    ClearMemoLastValues(Band);
    break;
  }
}

void TfrxEngine::FinishGroups(TfrxGroupHeader* Group, int32_t Level, TfrxDataBand* Band) {
  const std::vector<TfrxBand*>& run = Group->FSubBands;
  // Closes from the innermost level outwards, the reverse of InitGroups. The index is signed so
  // that the loop can end below level 0.
  for (int32_t i = static_cast<int32_t>(run.size()) - 1; i >= Level; --i) {
    auto* g = static_cast<TfrxGroupHeader*>(run[static_cast<size_t>(i)]);
    if (TfrxBand* footer = g->FFooter) {
      auto* groupFooter = As<TfrxGroupFooter>(footer);
      // FLineN is already one ahead, so 2 means the group had a single row. The footer's
      // aggregates are then reset without it being shown.
      if (groupFooter && groupFooter->HideIfSingleDataRecord() && Band->FLineN <= 2)
        FAggregates->Reset(footer);
      else
        ShowBand(footer);
    }
    OutlineBandUp(g);
    if (g->Vertical())
      RemoveFromVReprintList(g);
    else
      RemoveFromReprintList(g);
    if (g->KeepTogether()) EndKeepBlock(g);
  }
}

void TfrxEngine::CheckDrill(TfrxDataBand* Band, TfrxGroupHeader* Group) {
  const std::vector<TfrxBand*>& run = Group->FSubBands;
  for (size_t i = 0; i < run.size(); ++i) {
    auto* g = static_cast<TfrxGroupHeader*>(run[i]);
    if (!g->DrillDown()) continue;
    // Identifies this occurrence of the group by the enclosing rows and its own running number, as
    // in "Master.3.Group.2.", here without the last point. Equal groups under different master
    // rows can so be opened separately.
    UnicodeString name;
    for (const auto& [band, row] : FHBandNamesTree) name += band->Name() + u"." + IntToStr(row) + u".";
    name += g->Name() + u"." + IntToStr(g->FLineThrough);
    g->SetDrillName(name);
    // The state list holds the names that differ from the default. With ExpandDrillDown the
    // default is open, so a listed group is closed.
    bool expanded = FReport->DrillState().IndexOf(name) != -1;
    if (g->ExpandDrillDown()) expanded = !expanded;
    if (g->Child() && !g->ShowChildIfDrillDown()) g->Child()->SetVisible(expanded);
    for (size_t j = i + 1; j < run.size(); ++j) {
      run[j]->SetVisible(expanded);
      if (run[j]->FFooter) run[j]->FFooter->SetVisible(expanded);
    }
    Band->SetVisible(expanded);
    if (!g->ShowFooterIfDrillDown() && g->FFooter) g->FFooter->SetVisible(expanded);
    // A closed level has hidden everything inside it; going on would let an inner open group show
    // its bands again.
    if (!expanded) break;
  }
}

// ---- multi-column data bands -----------------------------------------------------------------

void TfrxEngine::NextDataColumn(TfrxDataBand* Band, int32_t ColumnPosition, int32_t& HeaderPosition, double RowY,
                                double HeaderY) {
  // Called after each row to choose the place of the next: beside it while columns are left,
  // otherwise below the tallest one or on a new page.
  if (Band->Columns() <= 1 || !Band->Visible()) return;
  if (FCurY > Band->FMaxY) Band->FMaxY = FCurY;
  if (Band->CurColumn() < Band->Columns()) {
    FCurY = RowY;
  } else {
    const double bottomSpace = GetPageHeight() - FooterHeight();
    if (bottomSpace - Band->FMaxY <= 0.0001 && !EndlessHeight() && !FOutputTo) {
      // A kept block that would not fit even on a fresh page, below its headers, is given up;
      // moving it would gain nothing.
      if (FKeeping && FCurY - FKeepCurY > bottomSpace - HeaderHeight()) EndKeepBlock(FKeepBand);
      if (FKeeping) {
        NewColumn();
      } else {
        // The page is full, so the row of columns already stored is cut out and pasted after the
        // break.
        int32_t cut = ColumnPosition;
        double fromY = RowY;
        // The header goes along if it and the row fit together. With header at 900, row at 920,
        // lowest end 1010 and 1000 of space, 110 units move; if the new column starts at 50, FCurY
        // becomes 160.
        if (HeaderPosition != 0 && bottomSpace > (RowY - HeaderY) + (Band->FMaxY - RowY)) {
          cut = HeaderPosition;
          fromY = HeaderY;
        }
        const double maxY = Band->FMaxY;
        FPreviewPages->CutObjects(cut);
        NewColumn();
        FPreviewPages->PasteObjects(FCurX, FCurY);
        FCurY += maxY - fromY;
      }
    } else {
      FCurY = Band->FMaxY;
    }
    // The header moves with the first row of columns at most. The parameter is a reference, so
    // this also clears the caller's position.
    HeaderPosition = 0;
  }
  Band->SetCurColumn(Band->CurColumn() + 1);
}

// ---- header list, outline, notification ------------------------------------------------------

void TfrxEngine::AddToReprintList(TfrxBand* Band) {
  if (!Band) return;
  // Accepts headers and group headers that ask to be reprinted; other bands are ignored, as is
  // null for a data band without a header. The last argument is true only for a group header added
  // within a keep block.
  const auto* header = As<TfrxHeader>(Band);
  const auto* group = As<TfrxGroupHeader>(Band);
  if ((header && header->ReprintOnNewPage()) || (group && group->ReprintOnNewPage()))
    FHeaderList->AddItem(Band, FPageCurX, FKeeping && !header);
}

void TfrxEngine::RemoveFromReprintList(TfrxBand* Band) {
  if (Band) FHeaderList->RemoveItem(Band);
}

// Run at the start of a band's rows and of each group, so that the first value is not compared
// with one from before the break.
void TfrxEngine::ClearMemoLastValues(TfrxBand* Band) {
  for (TfrxComponent* c : Band->Objects())
    if (auto* memo = As<TfrxCustomMemoView>(c)) memo->LastValue = Variant::Null();
}

void TfrxEngine::AddBandOutlineItem(TfrxBand* Band) {
  if (Band->OutlineText().empty()) return;
  FReport->SetCurObject(Band->Name());
  const double height = Band->Stretched() ? Band->FStretchedHeight : Band->Height();
  // The band has been printed and FCurY stands at its end, so its height is subtracted: 300 less
  // 40 gives 260.
  const auto top = static_cast<int32_t>(std::lround(FCurY - height));
  if (!Band->Visible()) return;
  if (TfrxCustomOutline* outline = FPreviewPages->Outline())
    outline->AddItem(VarToStr(FReport->Calc(Band->OutlineText())), top);
}

// Closes the level opened by AddBandOutlineItem. It is called after the details or the group's
// rows, so their items lie beneath this one.
void TfrxEngine::OutlineBandUp(TfrxBand* Band) {
  if (Band->OutlineText().empty()) return;
  if (TfrxCustomOutline* outline = FPreviewPages->Outline()) outline->LevelUp();
}

void TfrxEngine::NotifyObjects(TfrxBand* Band) {
  for (TfrxComponent* c : FNotifyList) c->OnNotify(Band);
}

}  // namespace vemora
