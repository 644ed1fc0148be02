/*
 * Collects the cells, sizes, merged ranges and drawings of one worksheet and writes them as BIFF
 * records. AddCell reduces a cell to a small value where it can and files it under its row; FRows
 * stays sorted by row number with one entry per row, which both the lookups and the row blocks
 * depend on. WriteRecords then emits the whole sheet from BOF to EOF. Flush calls it directly,
 * unless Seal has already written the records to a store and released the rows; in that case Flush
 * copies the stored bytes.
 */
#include "export/xls/BiffSheet.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "export/xls/BiffWorkbook.h"
#include "export/xls/Escher.h"

namespace vemora {

namespace {

// Builds a record's data in place, little-endian.
class TRecBuf {
 public:
  TRecBuf& U8(uint32_t v) { return Put(v, 1); }
  TRecBuf& U16(uint32_t v) { return Put(v, 2); }
  TRecBuf& U32(uint32_t v) { return Put(v, 4); }
  TRecBuf& F64(double v) {
    std::memcpy(FData + FSize, &v, 8);  // IEEE-754, little-endian on every target we build
    FSize += 8;
    return *this;
  }
  TRecBuf& Zeros(int n) {
    std::memset(FData + FSize, 0, static_cast<size_t>(n));
    FSize += n;
    return *this;
  }
  void AddTo(TBiffStream& Stream, uint16_t Id) const { Stream.AddRecord(Id, FData, FSize); }

 private:
  // Writes the low n bytes of v and drops the rest, so U16 silently keeps only 16 bits. The data
  // must fit the 64 bytes of FData; the longest record built with it here, OBJ, takes 38. Longer
  // or variable records go through TBiffRecord or a buffer of their own.
  TRecBuf& Put(uint32_t v, int n) {
    for (int i = 0; i < n; ++i) FData[FSize++] = static_cast<char>(v >> (8 * i));
    return *this;
  }
  char FData[64];
  int FSize = 0;
};

void Record16(TBiffStream& Stream, uint16_t Id, uint16_t Value) { TRecBuf().U16(Value).AddTo(Stream, Id); }

void RecordDouble(TBiffStream& Stream, uint16_t Id, double Value) { TRecBuf().F64(Value).AddTo(Stream, Id); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Cells and rows

void TBiffCellData::Flush(TBiffStream& Stream, uint16_t Row) const {
  switch (Kind) {
    case ckBlank: TRecBuf().U16(Row).U16(Col).U16(XF).AddTo(Stream, 0x0201); break;
    case ckText: TRecBuf().U16(Row).U16(Col).U16(XF).U32(SST).AddTo(Stream, 0x00FD); break;
    case ckNumber: TRecBuf().U16(Row).U16(Col).U16(XF).F64(Number).AddTo(Stream, 0x0203); break;
    // The object writes its own row number; the Row argument serves the three compact kinds, whose
    // values do not store it.
    case ckObject: Object->Flush(Stream); break;
  }
}

// Returning true tells AddCell that the value says everything and the cell object can be deleted.
// The text and number versions call this one first and then replace the kind, so the order of
// those lines matters.
bool TBiffCell::Compact(TBiffCellData& Data) const {
  Data.Col = Col;
  Data.XF = XF;
  Data.Kind = TBiffCellData::ckBlank;
  return true;
}

bool TBiffTextCell::Compact(TBiffCellData& Data) const {
  TBiffCell::Compact(Data);
  Data.Kind = TBiffCellData::ckText;
  Data.SST = SST;
  return true;
}

bool TBiffNumberCell::Compact(TBiffCellData& Data) const {
  TBiffCell::Compact(Data);
  Data.Kind = TBiffCellData::ckNumber;
  Data.Number = Value;
  return true;
}

// Writes through the same compact value as stored cells do, so both routes give identical bytes.
// The text and number classes delegate here and rely on Compact being dispatched to their own
// version.
void TBiffCell::Flush(TBiffStream& Stream) {
  TBiffCellData data;
  Compact(data);
  data.Flush(Stream, Row);
}

void TBiffTextCell::Flush(TBiffStream& Stream) { TBiffCell::Flush(Stream); }

void TBiffNumberCell::Flush(TBiffStream& Stream) { TBiffCell::Flush(Stream); }

void TBiffFormulaCell::Flush(TBiffStream& Stream) {
  TBiffRecord rec = Stream.Add(0x0006);
  // Three 2-byte fields, 14 zero bytes and the 2-byte token length make 22; the tokens follow.
  // Without FInst the length is 0 and nothing comes after the head.
  char head[22];
  const uint16_t len = FInst ? static_cast<uint16_t>(FInst->Size()) : 0;
  const uint32_t fields[] = {Row, Col, XF};
  int at = 0;
  for (uint32_t f : fields) {
    head[at++] = static_cast<char>(f);
    head[at++] = static_cast<char>(f >> 8);
  }
  std::memset(head + at, 0, 14);  // cached result, options, reserved
  at += 14;
  head[at++] = static_cast<char>(len);
  head[at++] = static_cast<char>(len >> 8);
  rec.Write(head, at);
  if (len > 0) rec.Write(FInst->Memory(), len);
}

void TBiffRow::Flush(TBiffStream& Stream) {
  // Outline level in bits 0 to 2, then the hidden and own-height flags, and XF from bit 16. A
  // visible row of height 300 with XF 15 and no outline gives 0x000F0140. A height of 0 leaves
  // 0x40 unset and writes 0x8000 as the height instead.
  const uint32_t options = uint32_t(Outline & 7) | (Hidden ? 0x20u : 0) | (Height > 0 ? 0x40u : 0) | 0x100u |
                           uint32_t(XF & 0x0FFF) << 16;
  TRecBuf()
      .U16(Row)
      .U16(FirstCol)
      .U16(LastCol + 1u)
      .U16(Height > 0 ? uint32_t(Height) & 0x7FFF : 0x8000)
      .U16(0)
      .U16(0)
      .U32(options)
      .AddTo(Stream, 0x0208);
}

void TBiffColInfo::Flush(TBiffStream& Stream) {
  // A hidden column at outline level 2 gives 0x0201.
  const uint32_t options = (Hidden ? 1u : 0) | uint32_t(Outline & 7) << 8 | (Collapsed ? 0x1000u : 0);
  TRecBuf().U16(First).U16(Last).U16(Width).U16(XF).U16(options).U16(0).AddTo(Stream, 0x007D);
}

void TBiffWindow2::Flush(TBiffStream& Stream) {
  TRecBuf().U16(Options).U16(FirstRow).U16(FirstCol).U16(GridCol).U16(0).U16(MFPBP).U16(CMFNV).U32(0).AddTo(
      Stream, 0x023E);
}

void TBiffPageSetup::Flush(TBiffStream& Stream) {
  // The colour bit is inverted: 8 is set when Colored is false. Portrait and coloured with
  // everything else off gives 0x0482, because 0x80 and 0x400 are set in every case.
  const uint32_t options = (PrintInRows ? 1u : 0) | (Orient == bpoPortrait ? 2u : 0) | (Colored ? 0 : 8u) |
                           (Draft ? 0x10u : 0) | (CellNotes ? 0x20u : 0) | 0x80u | (SheetNotes ? 0x200u : 0) | 0x400u;
  TRecBuf()
      .U16(Size)
      .U16(100)
      .U16(0)
      .U16(1)
      .U16(1)
      .U16(options)
      .U16(Xdpi)
      .U16(Ydpi)
      .F64(0)
      .F64(0)
      .U16(Copies)
      .AddTo(Stream, 0x00A1);
}

// ---------------------------------------------------------------------------------------------
// TBiffSheet

TBiffSheet::TBiffSheet(TBiffWorkbook* Owner) : FOwner(Owner) {}

TBiffSheet::~TBiffSheet() = default;

void TBiffSheet::AddCell(TBiffCell* Cell) {
  // Ownership is taken at once: a cell that was compacted is deleted on return. One kept as an
  // object passes to the Objects list of its row, since the stored value holds only a plain
  // pointer to it.
  std::unique_ptr<TBiffCell> owned(Cell);
  TBiffCellData data;
  if (!Cell->Compact(data)) {
    data.Col = Cell->Col;
    data.XF = Cell->XF;
    data.Kind = TBiffCellData::ckObject;
    data.Object = Cell;
  }
  AddCell(Cell->Row, data);
  if (data.Kind == TBiffCellData::ckObject) {
    // The row that took the cell is the one of that number.
    const int i = LastRowAtOrBefore(Cell->Row);
    if (i >= 0 && FRows[i]->Row == Cell->Row) FRows[i]->Objects.Add(owned.release());
  }
}

// Index of the last row whose number is not above Row, or -1 when there is none. With rows 2, 5
// and 9, asking for 6 gives 1 and asking for 1 gives -1. Callers must still compare the row number
// to know whether it is an exact hit.
int TBiffSheet::LastRowAtOrBefore(int Row) const {
  // Rows come in order almost always: the last one is checked before a search.
  const int n = FRows.Count();
  if (n == 0 || FRows.Last()->Row <= Row) return n - 1;
  const auto at = std::upper_bound(FRows.begin(), FRows.end(), Row,
                                   [](int r, const TBiffRow* row) { return r < row->Row; });
  return static_cast<int>(at - FRows.begin()) - 1;
}

void TBiffSheet::AddCell(uint16_t Row, const TBiffCellData& Cell) {
  const int i = LastRowAtOrBefore(Row);
  if (i >= 0 && FRows[i]->Row == Row) {
    TBiffRow* row = FRows[i];
    // Cells keep the order of the calls and are written in it; nothing here sorts them by column
    // or replaces an earlier cell of the same column.
    row->Cells.push_back(Cell);
    row->FirstCol = std::min(row->FirstCol, Cell.Col);
    row->LastCol = std::max(row->LastCol, Cell.Col);
  } else {
    auto* row = new TBiffRow();
    row->Cells.reserve(16);
    row->Row = Row;
    row->FirstCol = row->LastCol = Cell.Col;
    row->Cells.push_back(Cell);
    // Inserting right behind the last smaller row keeps FRows sorted; with -1 the new row goes to
    // the front.
    FRows.Insert(i + 1, row);
  }
  // A negative bound means that no cell has set it yet.
  if (Bounds.FR < 0 || Row < Bounds.FR) Bounds.FR = Row;
  if (Bounds.LR < 0 || Row > Bounds.LR) Bounds.LR = Row;
  if (Bounds.FC < 0 || Cell.Col < Bounds.FC) Bounds.FC = Cell.Col;
  if (Bounds.LC < 0 || Cell.Col > Bounds.LC) Bounds.LC = Cell.Col;
  if (Cell.Kind == TBiffCellData::ckText || (Cell.Kind == TBiffCellData::ckObject && Cell.Object->IsText()))
    ++FStrCount;
  ++FCellCount;
}

// 0 stands both for a row that does not exist and for one without a height of its own.
int TBiffSheet::RowHeight(int i) {
  const int at = LastRowAtOrBefore(i);
  return at >= 0 && FRows[at]->Row == i ? FRows[at]->Height : 0;
}

void TBiffSheet::SetRowHeight(int i, int h) {
  if (i < 0 || i > 65534) return;
  int at = LastRowAtOrBefore(i);
  if (at < 0 || FRows[at]->Row != i) {
    // A row without cells gets one empty cell, so that its height has a row to go with.
    AddCell(new TBiffCell(static_cast<uint16_t>(i), 0, 15));
    at = LastRowAtOrBefore(i);
  }
  FRows[at]->Height = h;
}

int TBiffSheet::ColWidth(int i) const {
  // Searched from the back, so that the latest SetColWidth for a column wins over earlier entries.
  // 0 means that no width was set.
  for (int k = FCols.Count() - 1; k >= 0; --k)
    if (FCols[k]->First <= i && i <= FCols[k]->Last) return FCols[k]->Width;
  return 0;
}

void TBiffSheet::SetColWidth(int i, int w) {
  if (i < 0 || i > 254) return;
  FCols.Add(new TBiffColInfo(static_cast<uint16_t>(i), 15, static_cast<uint16_t>(w)));
}

void TBiffSheet::MergeCells(const TRectangle& Rect) {
  if (Rect.Right < Rect.Left || Rect.Bottom < Rect.Top) throw EBiffAssertion("Inverted merged range");
  // The edges are inclusive, so equal edges describe a single cell, which needs no merging.
  if (Rect.Right == Rect.Left && Rect.Bottom == Rect.Top) return;
  FMrgCells.push_back(Rect);
}

TEscherShape* TBiffSheet::AddDrawing() {
  // The group is created with the first shape; a sheet without shapes keeps FDGroup null and
  // writes no drawing records.
  if (!FDGroup) FDGroup = FOwner->AddDrawingGroup();
  return FDGroup->Add();
}

void TBiffSheet::FlushRowBlocks(TBiffStream& Stream) {
  const int n = FRows.Count();
  int first = 0;
  while (first < n) {
    int last = first;
    // A block covers 32 row numbers counted from its first row. Rows 0, 10, 31 and 32 make one
    // block of three and another that starts at 32. As row numbers do not repeat, a block has at
    // most 32 rows, which is what the size of data below allows for.
    const int limit = FRows[first]->Row + 31;
    while (last + 1 < n && FRows[last + 1]->Row <= limit) ++last;
    const int64_t blockStart = Stream.Size();
    // The ROW records of a block come first and its cells after them; the positions noted on the
    // way are needed for the DBCELL record at the end.
    for (int k = first; k <= last; ++k) {
      FRows[k]->Offset = Stream.Size();
      FRows[k]->Flush(Stream);
    }
    for (int k = first; k <= last; ++k) {
      TBiffRow* row = FRows[k];
      row->FirstCell = Stream.Size();
      for (const TBiffCellData& cell : row->Cells) cell.Flush(Stream, row->Row);
    }
    const int64_t dbcell = Stream.Size();
    char data[4 + 2 * 32];
    int at = 0;
    auto put = [&](uint32_t v, int bytes) {
      for (int b = 0; b < bytes; ++b) data[at++] = static_cast<char>(v >> (8 * b));
    };
    put(static_cast<uint32_t>(dbcell - blockStart), 4);
    for (int k = first; k <= last; ++k) {
      // The first offset counts from the end of the first ROW record (4 header and 16 data bytes),
      // later ones from the previous row's first cell. Two rows with one number each, starting at
      // 1000, have ROW records at 1000 and 1020, cells at 1040 and 1058 and the DBCELL at 1076; it
      // holds 76, then 20 and 18.
      const int64_t from = k == first ? FRows[first]->Offset + 20 : FRows[k - 1]->FirstCell;
      put(static_cast<uint32_t>(FRows[k]->FirstCell - from), 2);
    }
    Stream.AddRecord(0x00D7, data, at);
    first = last + 1;
  }
}

void TBiffSheet::Flush(TBiffStream& Stream) {
  // FStore is only referenced, so the store must live, with its bytes unchanged, until the sealed
  // sheet has been flushed.
  if (FStore) {
    Stream.AppendRaw(*FStore, FSealedAt, FSealedSize);
    return;
  }
  WriteRecords(Stream);
}

// Writes the sheet early so that its rows can be freed before the workbook is assembled. It can be
// done once, and only when the sheet is complete: later changes to cells, view or page setup no
// longer reach the output, and RowHeight and ColWidth return 0 for what was cleared.
void TBiffSheet::Seal(TBiffStream& Store) {
  if (FStore) throw EBiffAssertion("The sheet is sealed already");
  const int64_t at = Store.Size();
  WriteRecords(Store);
  FStore = &Store;
  FSealedAt = at;
  FSealedSize = Store.Size() - at;
  FRows.Clear();
  FCols.Clear();
  FMrgCells.clear();
  FMrgCells.shrink_to_fit();
  FPB.clear();
  FPB.shrink_to_fit();
}

void TBiffSheet::WriteRecords(TBiffStream& Stream) {
  Stream.AddBOF(BIFF_BOF_WORKSHEET);
  Record16(Stream, 0x000D, 1);    // CALCMODE
  Record16(Stream, 0x000C, 100);  // CALCCOUNT
  Record16(Stream, 0x000F, 1);    // REFMODE
  Record16(Stream, 0x0011, 0);    // ITERATION
  RecordDouble(Stream, 0x0010, 0.001);  // DELTA
  Record16(Stream, 0x005F, 1);  // SAVERECALC
  Record16(Stream, 0x002A, 0);  // PRINTHEADERS
  Record16(Stream, 0x002B, 0);  // PRINTGRIDLINES
  Record16(Stream, 0x0082, 1);  // GRIDSET
  TRecBuf().Zeros(8).AddTo(Stream, 0x0080);          // GUTS
  TRecBuf().U16(0).U16(300).AddTo(Stream, 0x0225);   // DEFAULTROWHEIGHT
  Record16(Stream, 0x0081, 0x00C1);                  // WSBOOL
  // The record holds a count and 6 bytes per break, and is left out when there are none.
  if (!FPB.empty()) {
    TBiffRecord rec = Stream.Add(0x001B);  // HORIZONTALPAGEBREAKS
    rec.WriteConst(static_cast<uint32_t>(FPB.size()), 2);
    for (int row : FPB) {
      rec.WriteConst(static_cast<uint32_t>(row), 2);
      rec.WriteConst(0, 2);
      rec.WriteConst(254, 2);
    }
  }
  Stream.AddRecord(0x0014, nullptr, 0);  // HEADER
  Stream.AddRecord(0x0015, nullptr, 0);  // FOOTER
  Record16(Stream, 0x0083, 0);           // HCENTER
  Record16(Stream, 0x0084, 0);           // VCENTER
  RecordDouble(Stream, 0x0026, Margin.Left);
  RecordDouble(Stream, 0x0028, Margin.Top);
  RecordDouble(Stream, 0x0027, Margin.Right);
  RecordDouble(Stream, 0x0029, Margin.Bottom);
  PageSetup.Flush(Stream);
  Record16(Stream, 0x0055, 8);  // DEFCOLWIDTH
  FlushList(FCols, Stream);
  // A sheet without cells still has unset bounds; its first row and column are written as 0.
  if (Bounds.FR < 0) Bounds.FR = 0;
  if (Bounds.FC < 0) Bounds.FC = 0;
  // The last row and column are written one past the end: cells in rows 2 to 5 and columns 1 to 3
  // give 2, 6, 1, 4.
  TRecBuf()
      .U32(static_cast<uint32_t>(Bounds.FR))
      .U32(static_cast<uint32_t>(Bounds.LR + 1))
      .U16(static_cast<uint32_t>(Bounds.FC))
      .U16(static_cast<uint32_t>(Bounds.LC + 1))
      .U16(0)
      .AddTo(Stream, 0x0200);  // DIMENSIONS
  FlushRowBlocks(Stream);
  if (FDGroup) {
    // One MSODRAWING per shape, each followed by the shape's OBJ record: readers tie a
    // shape's client data to the OBJ record that comes right after it. The container lengths
    // still span the whole drawing.
    TEscherStream tree;
    // Receives the end position of each shape within the flushed drawing, in shape order. Ends of
    // 200 and 320 cut the bytes into 0 to 200 and 200 to 320, so entry k must belong to
    // GetShape(k).
    std::vector<uint32_t> ends;
    FDGroup->Flush(tree, &ends);
    TMemoryStream bytes;
    tree.Flush(bytes);
    uint32_t from = 0;
    for (size_t k = 0; k < ends.size(); ++k) {
      TBiffRecord rec = Stream.Add(0x00EC);  // MSODRAWING
      rec.Write(bytes.Memory() + from, static_cast<int>(ends[k] - from));
      from = ends[k];
      const TEscherShape* shape = FDGroup->GetShape(static_cast<int>(k));
      TRecBuf()
          .U16(0x0015).U16(18).U16(8).U16(shape->Id & 0x3FF).U16(0x6011).Zeros(12)  // ftCmo: a picture
          .U16(0x0007).U16(2).U16(0xFFFF)                                           // ftCf
          .U16(0x0008).U16(2).U16(0x0001)                                           // ftPioGrbit
          .U16(0x0000).U16(0)                                                       // ftEnd
          .AddTo(Stream, 0x005D);                                                   // OBJ
    }
  }
  View.Flush(Stream);
  const int merged = MergedCount();
  // The ranges are split because a record's data is limited to 8,224 bytes; 1026 ranges of 8 bytes
  // and the count take 8,210. With 2000 ranges the records hold 1026 and 974, and with none the
  // loop writes nothing.
  for (int start = 0; start < merged; start += 1026) {
    const int count = std::min(1026, merged - start);
    TBiffRecord rec = Stream.Add(0x00E5);  // MERGEDCELLS
    std::string data;
    auto put16 = [&data](uint32_t v) {
      data += static_cast<char>(v);
      data += static_cast<char>(v >> 8);
    };
    put16(static_cast<uint32_t>(count));
    for (int k = start; k < start + count; ++k) {
      const TRectangle* r = &FMrgCells[static_cast<size_t>(k)];
      put16(static_cast<uint32_t>(r->Top));
      put16(static_cast<uint32_t>(r->Bottom));
      put16(static_cast<uint32_t>(r->Left));
      put16(static_cast<uint32_t>(r->Right));
    }
    rec.Write(data.data(), static_cast<int>(data.size()));
  }
  Stream.AddEOF();
}

}  // namespace vemora
