// Vertical bands: bands laid out left to right across a horizontal band, which receives one
// cell per vertical row for every object lying across a vertical band; cells that do not fit
// the page width continue on further pages to the right.

#include <algorithm>

#include "engine/frxEngine.h"
#include "engine/frxAggregate.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxMemoView.h"
#include "report/frxBands.h"
#include "report/frxDataSet.h"
#include "report/frxPages.h"
#include "report/frxReport.h"

namespace vemora {

namespace {

// Totals of vertical rows are kept for columns 1 to this number.
constexpr int32_t kMaxVerticalColumns = 1000;

}  // namespace

// FCurX doubles as the left edge of the vertical band being laid out, so the horizontal position
// is saved here and OutputVerticalPages restores it. The master's own before-print handlers run
// ahead of BuildVerticalBands, so what they change is in place before cells are made.
void TfrxEngine::PrepareVerticalMaster(TfrxBand* Band) {
  FVSavedCurX = FCurX;
  FReport->SetCurObject(Band->Name());
  Band->BeforePrint();
  FReport->DoBeforePrint(Band);
  BuildVerticalBands(Band);
  FCurX = 0;
  // RunVerticalDataBands overwrote both line counters with those of the vertical rows; they go
  // back to the master's own row.
  FCurLine = Band->FLineN;
  FCurLineThrough = Band->FLineThrough;
  FPreviewPages->SetAddPageAction(apAdd);
  FSavedVPageList = FVPageList;
  FSavedVMasterBand = FVMasterBand;
}

void TfrxEngine::BuildVerticalBands(TfrxBand* Band) {
  FVMasterBand = Band;
  Band->FOriginalObjectsCount = static_cast<int32_t>(Band->Objects().size());
  Band->SetAllowSplit(false);
  // Cells that overflow the width move the current page to the right while the layout runs. It is
  // put back at the end, so output starts on the leftmost page.
  const int32_t savedPage = FPreviewPages->CurPage();
  FVHeaderList->Clear();
  FVPageList.clear();
  // FVPageList holds bounds into the master's object list: page i owns the objects from entry i up
  // to, but excluding, entry i + 1. If a page break comes at 11 objects and the layout ends at 15,
  // the list is 0, 11, 15.
  FVPageList.push_back(0);
  FCurVColumn = 0;
  RunVerticalDataBands(FPage->FVSubBands);
  FVPageList.push_back(static_cast<int32_t>(Band->Objects().size()));
  FPreviewPages->SetCurPage(savedPage);
}

void TfrxEngine::RunVerticalDataBands(const std::vector<TfrxBand*>& Bands) {
  if (FReport->Terminated()) return;
  // Iterates over a copy, so a change to the source vector while report handlers run cannot
  // invalidate the loop.
  const std::vector<TfrxBand*> bands = Bands;
  for (TfrxBand* b : bands) {
    auto* data = dynamic_cast<TfrxDataBand*>(b);
    if (!data || !data->DataSet()) continue;
    TfrxGroupHeader* group = StartBandRows(data);
    TfrxDataSet* ds = data->DataSet();
    FCurLine = 1;
    FCurLineThrough = 1;
    bool firstRow = true;
    while (!ds->Eof()) {
      // The header waits for a first row, so an empty data set prints neither header nor footer.
      if (firstRow) {
        ShowBand(data->FHeader);
        AddToVReprintList(data->FHeader);
      }
      if (group) {
        if (firstRow)
          InitGroups(data, group, 0, true);
        else
          CheckGroups(data, group, 0, 0);
      }
      FCurLine = data->FLineN;
      FCurLineThrough = data->FLineThrough;
      ShowBand(data);
      NotifyObjects(data);
      ++data->FLineN;
      ++data->FLineThrough;
      RunVerticalDataBands(data->FSubBands);
      if (data->FooterAfterEach()) ShowBand(data->FFooter);
      firstRow = false;
      ds->Next();
      // FLineN has already moved past the printed row: with a RowCount of 3 and counting from 1,
      // it is 4 after the third row and the loop ends. A RowCount of 0 sets no limit.
      if ((data->RowCount() != 0 && data->RowCount() < data->FLineN) || FReport->Terminated()) break;
    }
    if (group && !firstRow) FinishGroups(group, 0, data);
    if (!firstRow) {
      // The header leaves the reprint list before the closing footer is shown, so a page break
      // caused by that footer does not repeat the header.
      RemoveFromVReprintList(data->FHeader);
      if (!data->FooterAfterEach()) ShowBand(data->FFooter);
    }
    if (FReport->Terminated()) return;
  }
}

// Copies each object of this band that belongs to the current master into the master as a cell,
// then moves FCurX right by the band's width. An invisible band takes no width and makes no cells,
// but its handlers and totals still run.
void TfrxEngine::ShowVerticalBand(TfrxBand* Band) {
  auto* data = dynamic_cast<TfrxDataBand*>(Band);
  const bool isFooter = dynamic_cast<TfrxFooter*>(Band) || dynamic_cast<TfrxGroupFooter*>(Band);
  if (data) {
    // Past this the per-column totals have no room; stop with a reason instead of a bare
    // index error from deep inside the totals.
    if (FCurVColumn >= kMaxVerticalColumns)
      throw Exception(u"Too many vertical columns: more than " + IntToStr(kMaxVerticalColumns) + u" in " +
                      Band->Name());
    // Only data bands open a new column; headers and footers leave the number as it is.
    ++FCurVColumn;
  }
  FCurBand = isFooter ? Band : FVMasterBand;
  FReport->SetCurObject(Band->Name());
  Band->BeforePrint();
  FReport->DoBeforePrint(Band);

  if (Band->Visible() && FVMasterBand) {
    // A band at the left edge already starts its page: breaking again there would reprint the
    // headers for ever when one of them is wider than the page.
    if (FCurX > 0 &&
        (FCurX + Band->Width() > FPageWidth || (Band->StartNewPage() && Band->FLineThrough > 1))) {
      // An endless page grows instead of breaking, so no bound is added and all cells stay on one
      // page.
      if (FPage->EndlessWidth()) {
        FPageWidth += Band->Width();
      } else {
        // A page already present to the right is reused before a new one is added.
        if (FPreviewPages->CurPage() + 1 < FPreviewPages->Count())
          FPreviewPages->SetCurPage(FPreviewPages->CurPage() + 1);
        else
          FPreviewPages->AddPage(FPage);
        FCurX = 0;
        // The bound is recorded before the headers are shown, so their repeated cells count as the
        // first ones of the new page. FCurX is already 0, which keeps the first header from
        // breaking again.
        FVPageList.push_back(static_cast<int32_t>(FVMasterBand->Objects().size()));
        for (int i = 0; i < FVHeaderList->Count(); ++i) ShowBand(FVHeaderList->GetItems(i)->Band);
      }
    }
    const std::vector<TfrxComponent*> objects = Band->Objects();
    for (TfrxComponent* o : objects) {
      auto* c = dynamic_cast<TfrxReportComponent*>(o);
      // A vertical band can cross several horizontal bands; objects that came from another one are
      // left for that band's turn.
      if (!c || c->OriginalBand() != FVMasterBand) continue;
      FReport->SetCurObject(c->Name());
      c->BeforePrint();
      FReport->DoBeforePrint(c);
      c->GetData();
      FReport->DoNotifyEvent(c, c->OnAfterData());
      TPersistent* made = c->ClassInfo().Create(nullptr);
      auto* cell = dynamic_cast<TfrxComponent*>(made);
      if (!cell) {
        delete made;
        c->AfterPrint();
        continue;
      }
      // Copied after GetData, so the cell holds the value of the current row while the source
      // object is reused for the next.
      cell->Assign(c);
      cell->SetName(UnicodeString());
      cell->SetAliasName(c->AliasName());
      cell->SetOriginalComponent(c->OriginalComponent());
      // Left is relative to the vertical band: an object at 10 in a band starting at 300 becomes a
      // cell at 310.
      cell->SetLeft(cell->Left() + FCurX);
      cell->SetParent(FVMasterBand);
      c->AfterPrint();
    }
    FCurX += Band->Width();
  }
  FReport->SetCurObject(Band->Name());
  FReport->DoAfterPrint(Band);
  Band->AfterPrint();
  if (data)
    FAggregates->AddValue(FVMasterBand, FCurVColumn);
  else if (isFooter)
    FAggregates->Reset(Band);
}

// Stores the master once per page, each time with its object list swapped for that page's slice,
// then restores the list, page and position for the next band.
void TfrxEngine::OutputVerticalPages(TfrxBand* Band) {
  std::vector<TfrxComponent*> all = Band->ObjectList();
  // The fill memo is made after the cells were counted; every page gets it in front.
  TfrxComponent* fill = Band->FillMemo();
  std::vector<TfrxComponent*> cells;
  for (TfrxComponent* c : all)
    if (c != fill) cells.push_back(c);
  const int32_t savedPage = FPreviewPages->CurPage();
  const double savedY = FCurY;
  FPreviewPages->SetAddPageAction(apWriteOver);
  const std::vector<int32_t> pages = FVPageList;
  try {
    // With bounds 0, 4, 7 the first pass stores cells 0 to 3 and calls NewPage, the second stores
    // 4 to 6 and calls EndPage. With a single page there are only two bounds and neither call is
    // made.
    for (size_t i = 0; i + 1 < pages.size(); ++i) {
      std::vector<TfrxComponent*> list;
      if (fill) list.push_back(fill);
      const auto from = static_cast<size_t>(std::max(0, pages[i]));
      const auto to = std::min(cells.size(), static_cast<size_t>(std::max(0, pages[i + 1])));
      for (size_t k = from; k < to; ++k) list.push_back(cells[k]);
      Band->ObjectList() = list;
      AddBandToStore(Band);
      if (i + 2 < pages.size()) {
        FDontShowHeaders = true;
        NewPage();
        FDontShowHeaders = false;
      } else if (pages.size() > 2) {
        EndPage();
      }
    }
  } catch (...) {
    // Without this, a failure would leave the band holding one page's slice and headers switched
    // off for later pages.
    FDontShowHeaders = false;
    Band->ObjectList() = all;
    throw;
  }
  Band->ObjectList() = all;
  FPreviewPages->SetCurPage(savedPage);
  FCurY = savedY;
  FCurX = FVSavedCurX;
  FPreviewPages->SetAddPageAction(apAdd);
}

void TfrxEngine::AddToVReprintList(TfrxBand* Band) {
  if (!Band) return;
  const auto* header = dynamic_cast<TfrxHeader*>(Band);
  const auto* group = dynamic_cast<TfrxGroupHeader*>(Band);
  if ((header && header->ReprintOnNewPage()) || (group && group->ReprintOnNewPage()))
    FVHeaderList->AddItem(Band, 0, false);
}

void TfrxEngine::RemoveFromVReprintList(TfrxBand* Band) {
  if (Band) FVHeaderList->RemoveItem(Band);
}

}  // namespace vemora
