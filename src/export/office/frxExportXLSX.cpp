/*
 * Writes a report as an XLSX workbook, a ZIP package of XML parts. Start opens the output and a
 * temporary folder, ExportObject and FinishPage feed a grid (FMatrix), and Finish writes what is
 * left. WriteSheet streams a sheet into the open package while the strings and formats it meets
 * collect in tables whose indexes the cells carry, so those tables are written after the sheets.
 * With a sheet per page the grid is written and cleared in FinishPage; otherwise it waits for
 * Finish. A failed sheet is replaced by an empty one, and if that fails too the export is dropped.
 */
#include "export/office/frxExportXLSX.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>

#include "export/common/PictureBitmap.h"
#include "export/common/ZipArchive.h"
#include "export/office/frxExportXLSXDialog.h"
#include "export/common/frxFileUtils.h"
#include "export/common/frxNumberText.h"
#include "export/common/frxOfficeOpen.h"
#include "export/common/frxrcExports.h"
#include "platform/forms/Shell.h"
#include "platform/graphics/Colors.h"
#include "platform/rtl/SysUtils.h"
#include "report/Resources.h"
#include "report/Utils.h"
#include "report/frxPages.h"
#include "report/frxExportFilter.h"
#include "report/frxReport.h"
#include "report/frxReportOptions.h"
#include "report/frxView.h"

namespace vemora {

namespace {

const char16_t kDeclaration[] = u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
const char16_t kNsContentTypes[] = u"http://schemas.openxmlformats.org/package/2006/content-types";
const char16_t kNsPackageRels[] = u"http://schemas.openxmlformats.org/package/2006/relationships";
const char16_t kNsMain[] = u"http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char16_t kNsOfficeRels[] = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// Spelled out rather than made with Rel: this relationship type lies under the package namespace,
// not under the office one.
const char16_t kRelCore[] = u"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
const char16_t kNsDrawing[] = u"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
const char16_t kNsDrawingMain[] = u"http://schemas.openxmlformats.org/drawingml/2006/main";

// Makes a relationship type from its last word: Rel(u"styles") is kNsOfficeRels followed by
// "/styles".
UnicodeString Rel(const char16_t* type) { return UnicodeString(kNsOfficeRels) + u"/" + type; }

// Two decimals and "." whatever the locale.
UnicodeString Fixed2(double v) {
  // Room for some sixty digits, far more than the column widths and page margins written here
  // need.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
  return Utf8ToUnicode(std::string(buf, r.ptr));
}

UnicodeString Int(int64_t v) { return IntToStr(v); }

// The sheet and shared-string bytes go to their files in pieces of about this size.
constexpr size_t kFlushBytes = 1 << 20;

// "FF" and the colour's red, green and blue bytes (the value's lowest byte is red).
UnicodeString Argb(int32_t color) {
  // Pure red is the value 0x0000FF, so its low byte is printed first and the text is "FFFF0000".
  char buf[16];
  const uint32_t v = static_cast<uint32_t>(color);
  std::snprintf(buf, sizeof buf, "FF%02X%02X%02X", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
  return Utf8ToUnicode(buf);
}

// Unlike Argb, this takes a value that already has red in its high byte, so the bytes are printed
// in the order they stand: 0xFF8000 gives "FFFF8000".
UnicodeString RgbHex(int32_t rgb) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "FF%06X", static_cast<unsigned>(rgb) & 0xFFFFFF);
  return Utf8ToUnicode(buf);
}

// Maps a frame style to a border style of the spreadsheet format. fsAltDot shares "dashDot" with
// fsDashDot; solid and square leave the switch and come out as "thin".
const char16_t* LineStyleName(TfrxFrameStyle s) {
  switch (s) {
    case fsDash: return u"dashed";
    case fsDot: return u"dotted";
    case fsDashDot: return u"dashDot";
    case fsDashDotDot: return u"dashDotDot";
    case fsDouble: return u"double";
    case fsAltDot: return u"dashDot";
    case fsSolid:
    case fsSquare: break;
  }
  return u"thin";
}

// ---- appending to a UTF-8 buffer without temporaries --------------------------------------------

// A literal's bytes, its length known when compiling.
template <size_t N>
void Put(std::string& Out, const char (&Literal)[N]) {
  // N counts the terminating zero of the literal, which must not get into the XML.
  Out.append(Literal, N - 1);
}

void AppendInt(std::string& Out, int64_t Value) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, Value);
  Out.append(buf, r.ptr);
}

// Two decimals and "." whatever the locale.
void AppendFixed2(std::string& Out, double Value) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed, 2);
  Out.append(buf, r.ptr);
}

// A shared string's entry in UTF-8: characters below 32 other than CR and LF are dropped, then
// "&", '"', "<" and ">" become entities. Fed character by character (the lines of a memo and
// the CR LF between them), so that a surrogate pair parted only by a dropped character still
// joins, as it does when the dropping is done on the whole text first. It writes through a raw
// pointer into room made beforehand: kMaxBytesPerUnit bytes for each UTF-16 unit fed.
class TEntryEncoder {
 public:
  static constexpr size_t kMaxBytesPerUnit = 6;  // "&quot;"
  explicit TEntryEncoder(char* Out) : FOut(Out) {}
  // Call once, after the last Put. A high surrogate still waiting for its partner becomes U+FFFD
  // here; without this step it would vanish from the text. The returned pointer is one past the
  // last byte written, from which the caller gets the length.
  char* End() {
    if (FHigh != 0) Replacement();
    FHigh = 0;
    return FOut;
  }
  void Put(UnicodeStringView S) {
    for (char16_t c : S) {
      // While a high surrogate waits, even ASCII goes through PutWide, because the next unit
      // decides whether the pair joins or the surrogate is replaced.
      if (c >= 0x80 || FHigh != 0) {
        if (c < 0x800 && FHigh == 0) {
          // Cyrillic, Greek and the rest of the two-byte range: most report text.
          FOut[0] = static_cast<char>(0xC0 | (c >> 6));
          // For example U+0416 gives 0xD0 and then 0x96: its upper five bits go into the first
          // byte and its lower six into the second.
          FOut[1] = static_cast<char>(0x80 | (c & 0x3F));
          FOut += 2;
        } else {
          PutWide(c);
        }
        continue;
      }
      switch (c) {
        case u'&': Copy("&amp;", 5); break;
        case u'"': Copy("&quot;", 6); break;
        case u'<': Copy("&lt;", 4); break;
        case u'>': Copy("&gt;", 4); break;
        default:
          // Tabs are dropped here along with the other control characters; CR and LF stay, as they
          // part the lines of a cell.
          if (c >= 32 || c == 13 || c == 10) *FOut++ = static_cast<char>(c);
      }
    }
  }

 private:
  void Copy(const char* S, size_t N) {
    std::memcpy(FOut, S, N);
    FOut += N;
  }
  void Replacement() { Copy("\xEF\xBF\xBD", 3); }
  // Takes the units Put does not handle itself: those from 0x800 up, and whatever follows a high
  // surrogate. FHigh carries that surrogate from one call to the next, also across two Put calls.
  void PutWide(char16_t C) {
    // Returns before FHigh is looked at, which is what lets a pair join across a dropped
    // character.
    if (C < 32 && C != 13 && C != 10) return;
    if (FHigh != 0) {
      const char16_t high = FHigh;
      FHigh = 0;
      if (C >= 0xDC00 && C <= 0xDFFF) {
        // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. It takes four bytes
        // for two units, well within the room reserved for them.
        const char32_t cp = 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (C - 0xDC00);
        *FOut++ = static_cast<char>(0xF0 | (cp >> 18));
        *FOut++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *FOut++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *FOut++ = static_cast<char>(0x80 | (cp & 0x3F));
        return;
      }
      // The waiting surrogate had no partner, so it turns into U+FFFD, and the current unit is
      // then encoded on its own account.
      Replacement();
      if (C < 0x80) {
        const char16_t one[1] = {C};
        // Back through Put, so that a quote or an ampersand right after a lone surrogate is still
        // escaped. FHigh is already 0, so this cannot recurse further.
        Put(UnicodeStringView(one, 1));
        return;
      }
    }
    if (C < 0x800) {
      *FOut++ = static_cast<char>(0xC0 | (C >> 6));
      *FOut++ = static_cast<char>(0x80 | (C & 0x3F));
    } else if (C >= 0xD800 && C <= 0xDBFF) {
      // Nothing is written yet: the next unit or End decides what becomes of it.
      FHigh = C;
    } else if (C >= 0xDC00 && C <= 0xDFFF) {
      // A low surrogate with no high one before it.
      Replacement();
    } else {
      *FOut++ = static_cast<char>(0xE0 | (C >> 12));
      *FOut++ = static_cast<char>(0x80 | ((C >> 6) & 0x3F));
      *FOut++ = static_cast<char>(0x80 | (C & 0x3F));
    }
  }

  char* FOut;
  char16_t FHigh = 0;
};

// A worksheet part: its bytes gather in a buffer kept from sheet to sheet and go to the
// package's entry (deflated straight into the output) about a megabyte at a time. Write takes
// the pieces the other parts' writers take.
class TSheetPart {
 public:
  // Takes over the shared buffer for the life of this object, so no two sheet parts may use the
  // same buffer at once. The reserve is a quarter above the flush size (1,310,720 bytes), so that
  // a row that crosses the limit seldom makes the buffer grow.
  TSheetPart(TStream& Entry, std::string& Buffer) : FEntry(Entry), FBuffer(Buffer) {
    FBuffer.clear();
    FBuffer.reserve(kFlushBytes + (kFlushBytes >> 2));
  }
  // Bytes that were not flushed are dropped, not written. A sheet that succeeds must call Flush
  // before its entry is ended; a sheet that fails leaves nothing behind in the buffer.
  ~TSheetPart() { FBuffer.clear(); }
  TSheetPart(const TSheetPart&) = delete;
  TSheetPart& operator=(const TSheetPart&) = delete;

  // The flag is there to match the other writers' calls and is ignored: text is converted to UTF-8
  // in either case.
  void Write(UnicodeStringView S, bool /*UTF8*/) {
    frxAppendUtf8(FBuffer, S);
    Spill();
  }
  void Write(std::initializer_list<UnicodeStringView> Texts, bool /*UTF8*/) {
    for (UnicodeStringView s : Texts) frxAppendUtf8(FBuffer, s);
    Spill();
  }
  // The buffer, for the cells appended straight into it; Spill after each row.
  std::string& Bytes() { return FBuffer; }
  // Cheap enough to call after each row: below the flush size it does nothing. Anything that
  // remembers an offset into Bytes must be done with it before this call, since a flush empties
  // the buffer.
  void Spill() {
    if (FBuffer.size() >= kFlushBytes) Flush();
  }
  void Flush() {
    if (!FBuffer.empty()) FEntry.WriteBuffer(FBuffer.data(), static_cast<int64_t>(FBuffer.size()));
    FBuffer.clear();
  }

 private:
  TStream& FEntry;
  std::string& FBuffer;
};


}  // namespace

// A list of UTF-8 entries that holds each text once (the shared strings, the cell formats and
// the number formats, which grow with the pages): the entries lie one after another in one
// buffer and are found again through an open-addressing table of entry indexes keyed by a hash
// of the bytes. A text is held once, with no allocation of its own, so the list costs the
// distinct texts' bytes and about 20 bytes per entry.
class TfrxXLSXExport::TEntryTable {
 public:
  // Converts to UTF-8 in FScratch, which is kept between calls to spare an allocation, and goes on
  // with the byte version.
  int32_t Add(UnicodeStringView Text) {
    FScratch.clear();
    frxAppendUtf8(FScratch, Text);
    return Add(std::string_view(FScratch));
  }
  // The entry's index; a new entry is appended.
  int32_t Add(std::string_view Entry) {
    // Growing before the search keeps the table at most half full, so the probing below is sure to
    // meet a free slot and end. With 1024 slots, 512 entries fit and the next call doubles the
    // table, even if its text turns out to be known.
    if ((FEnds.size() + 1) * 2 > FSlots.size()) Grow();
    const uint32_t hash = Hash(Entry);
    const size_t mask = FSlots.size() - 1;
    // Linear probing, wrapping round at the end of the table through the mask. A free slot proves
    // that the entry is new, which holds because entries are never removed.
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      TSlot& slot = FSlots[i];
      if (slot.Index < 0) {
        slot.Hash = hash;
        // Indexes run from 0 in order of arrival and do not change afterwards, so cells can be
        // written with them long before the table itself is.
        slot.Index = static_cast<int32_t>(FEnds.size());
        FBytes.append(Entry);
        FEnds.push_back(FBytes.size());
        return slot.Index;
      }
      // The stored hash spares most byte comparisons; equal hashes still need the bytes compared,
      // as different texts can share one.
      if (slot.Hash == hash && Get(slot.Index) == Entry) return slot.Index;
    }
  }
  int32_t Count() const { return static_cast<int32_t>(FEnds.size()); }
  // An entry starts where the one before it ends: with ends 3 and 8, entry 1 is the five bytes
  // from 3 to 7. The view points into FBytes and is no longer valid after an Add that appends.
  // Index must lie between 0 and Count() - 1.
  std::string_view Get(int32_t Index) const {
    const size_t begin = Index == 0 ? 0 : FEnds[static_cast<size_t>(Index) - 1];
    return std::string_view(FBytes).substr(begin, FEnds[static_cast<size_t>(Index)] - begin);
  }
  // <Name count="n">, each entry followed by CR LF, </Name>.
  void WriteSection(TStream& Stream, std::string_view Name) const {
    std::string out;
    Put(out, "<");
    out.append(Name);
    Put(out, " count=\"");
    AppendInt(out, Count());
    Put(out, "\">");
    for (int32_t i = 0; i < Count(); ++i) {
      out.append(Get(i));
      Put(out, "\r\n");
      // Long sections go out in pieces, so this text does not double the memory the table takes.
      if (out.size() >= kFlushBytes) {
        Stream.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
        out.clear();
      }
    }
    Put(out, "</");
    out.append(Name);
    Put(out, ">");
    Stream.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
  }

 private:
  struct TSlot {
    uint32_t Hash = 0;
    int32_t Index = -1;
  };
  static uint32_t Hash(std::string_view S) {
    const size_t h = std::hash<std::string_view>{}(S);
    // Folds the upper half of a 64-bit hash into the lower one, so that both take part in choosing
    // the slot.
    return static_cast<uint32_t>(h ^ (h >> 32));
  }
  void Grow() {
    // Starts at 1024 and doubles, so the size stays a power of two. The masks here and in Add
    // depend on that.
    std::vector<TSlot> slots(std::max<size_t>(1024, FSlots.size() * 2));
    const size_t mask = slots.size() - 1;
    for (const TSlot& old : FSlots) {
      if (old.Index < 0) continue;
      // The stored hash is enough to find the new place, so no text is read again. Duplicates
      // cannot occur, and a free slot is all that is looked for.
      size_t i = old.Hash & mask;
      while (slots[i].Index >= 0) i = (i + 1) & mask;
      slots[i] = old;
    }
    FSlots.swap(slots);
  }

  std::string FBytes, FScratch;
  // The end offset of each entry in FBytes; its size is also the number of entries.
  std::vector<size_t> FEnds;
  std::vector<TSlot> FSlots;
};

// ---- creation and settings ---------------------------------------------------------------------

const TClassInfo& TfrxXLSXExport::StaticClassInfo() {
  using T = TfrxXLSXExport;
  // Built on the first call and shared by all instances. It ties the published property names to
  // their accessors and default values.
  static const TClassInfo* info =
      TClassBuilder<T>("TfrxXLSXExport", &TfrxCustomExportFilter::StaticClassInfo())
          .Int<&T::ChunkSize, &T::SetChunkSize>("ChunkSize", 0)
          .Bool<&T::EmptyLines, &T::SetEmptyLines>("EmptyLines", true)
          .Bool<&T::ExportPageBreaks, &T::SetExportPageBreaks>("ExportPageBreaks", true)
          .Bool<&T::OpenAfterExport, &T::SetOpenAfterExport>("OpenAfterExport", false)
          .Bool<&T::SingleSheet, &T::SetSingleSheet>("SingleSheet", true)
          .Bool<&T::Wysiwyg, &T::SetWysiwyg>("Wysiwyg", true)
          .Build();
  return *info;
}

TfrxXLSXExport::TfrxXLSXExport(TComponent* AOwner) : TfrxCustomExportFilter(AOwner) { Init(); }

TfrxXLSXExport::TfrxXLSXExport(TfrxNoRegister tag) : TfrxCustomExportFilter(tag) { Init(); }

// Tidies up after an export that was started but not finished. The part files are closed before
// their folder is removed. After a successful Finish the output file has already been let go, so
// CloseOutput(false) does not delete the result.
TfrxXLSXExport::~TfrxXLSXExport() {
  CloseParts();
  RemoveFolder();
  CloseOutput(false);
}

void TfrxXLSXExport::Init() {
  frxRegisterExportResources();
  SetDefaultExt(u".xlsx");
  SetFilterDesc(u"Microsoft Excel 2007 XML (*.xlsx)|*.xlsx");
}

UnicodeString TfrxXLSXExport::GetDescriptionText() {
  frxRegisterExportResources();
  return frxGet(9200);
}

void TfrxXLSXExport::Fail(const Exception& E) { frxReportExportError(Report(), E.Message()); }

// Loads the settings into the dialog, and on OK takes them back and asks for the file name. With a
// target stream set there is nothing to ask, so it answers OK at once. Cancelling the save dialog
// cancels the export, but the options chosen before it are already stored.
TModalResult TfrxXLSXExport::ShowModal() {
  if (Stream()) return mrOk;
  TfrxXLSXExportDialog dialog(nullptr);
  // A slave export does not open its file and does not ask for a name below, so the file name it
  // already has stays in force.
  if (SlaveExport()) {
    dialog.OpenCB->SetEnabled(false);
    FOpenAfterExport = false;
  }
  if (OverwritePrompt()) dialog.sd->Options |= ofOverwritePrompt;
  dialog.sd->FileName = FileName();
  if (FileName().empty() && !SlaveExport()) {
    dialog.sd->FileName = frxProposedExportFileName(Report(), u".xlsx");
  }
  dialog.OpenCB->SetChecked(FOpenAfterExport);
  dialog.NotSplitRB->SetChecked(FSingleSheet);
  // The three ways to split: one sheet for everything, one per report page (no chunk size), or a
  // new sheet after a number of rows.
  dialog.RPagesRB->SetChecked(!FSingleSheet && FChunkSize == 0);
  dialog.RowsCountRB->SetChecked(FChunkSize > 0);
  dialog.edChunk->SetText(IntToStr(FChunkSize));
  dialog.WCB->SetChecked(FWysiwyg);
  dialog.ContinuousCB->SetChecked(!FEmptyLines);
  dialog.PageBreaksCB->SetChecked(FExportPageBreaks);
  dialog.LoadPageRange(*this);
  TModalResult result = static_cast<TModalResult>(dialog.ShowModal());
  if (result == mrOk) {
    dialog.StorePageRange(*this);
    FWysiwyg = dialog.WCB->Checked();
    FEmptyLines = !dialog.ContinuousCB->Checked();
    // Page breaks are switched off when empty lines are left out, whatever their own box says.
    FExportPageBreaks = dialog.PageBreaksCB->Checked() && !dialog.ContinuousCB->Checked();
    FOpenAfterExport = dialog.OpenCB->Checked();
    FSingleSheet = dialog.NotSplitRB->Checked();
    // Text that is not a number gives 0, which means one sheet per page. When NotSplitRB is chosen
    // the old chunk size stays stored, but FSingleSheet is tested ahead of it in Finish.
    if (dialog.RowsCountRB->Checked()) FChunkSize = StrToIntDef(dialog.edChunk->Text(), 0);
    if (dialog.RPagesRB->Checked()) FChunkSize = 0;
    if (!SlaveExport()) {
      if (!DefaultPath().empty()) dialog.sd->InitialDir = DefaultPath();
      if (dialog.sd->Execute())
        SetFileName(dialog.sd->FileName);
      else
        result = mrCancel;
    }
  }
  return result;
}

// The merged cells of a sheet, in the order of the grid's objects and then its pieces, which
// is not the order the rows meet them in: each waits until no lower number can still come and
// then goes to a temporary file (objects and pieces each their own), so a sheet of millions of
// merges holds only those of the rows still open.
class TMergeCells {
 public:
  explicit TMergeCells(const UnicodeString& Folder) : FFolder(Folder) {}
  // The temporary files live in the export folder, which is packed at the end, so they have to be
  // gone before then. WriteSheet holds this object as a local and so removes them when the sheet
  // is done or has failed.
  ~TMergeCells() {
    for (TPart& part : FParts)
      if (part.File) {
        std::fclose(part.File);
        ::unlink(part.Path.c_str());
      }
  }
  TMergeCells(const TMergeCells&) = delete;
  TMergeCells& operator=(const TMergeCells&) = delete;

  // Coordinates are zero-based and counted from the top of the sheet, not of the grid; both
  // corners belong to the box. The first box given for an index is kept and a second one would be
  // ignored, as emplace does not overwrite.
  void Add(int32_t Index, bool Piece, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    FParts[Piece ? 1 : 0].Waiting.emplace(Index, TBox{x0, y0, x1, y1});
  }
  // Objects below FirstObject and pieces below FirstPiece will not be met again.
  void Done(int32_t FirstObject, int32_t FirstPiece) {
    Release(FParts[0], FirstObject);
    Release(FParts[1], FirstPiece);
  }
  // Counts the merges released so far, not those still waiting. It is complete only after a Done
  // with limits above all indexes, and the count attribute has to be written before the merges
  // themselves.
  int64_t Count() const { return FCount; }
  template <class Sheet>
  void CopyTo(Sheet& Out) {
    // Objects come first and pieces after them, each in rising order of index.
    for (TPart& part : FParts) {
      if (!part.File) {
        Out.Bytes().append(part.Bytes);
        Out.Spill();
        continue;
      }
      // The tail still in memory is added to the file before it is read back. The rewind also
      // serves as the repositioning C demands between writing a stream and reading it.
      Spill(part);
      std::rewind(part.File);
      char chunk[65536];
      size_t n;
      while ((n = std::fread(chunk, 1, sizeof chunk, part.File)) > 0) {
        Out.Bytes().append(chunk, n);
        Out.Spill();
      }
    }
  }

 private:
  struct TBox {
    int32_t x0, y0, x1, y1;
  };
  // One of the two ordered runs: Waiting holds the merges whose turn is not certain yet, Bytes the
  // finished XML, and File takes Bytes once it has grown past the flush size.
  struct TPart {
    std::map<int32_t, TBox> Waiting;
    std::string Bytes;
    std::FILE* File = nullptr;
    std::string Path;
  };
  // Writes out the waiting merges with an index under Below. The map is sorted, so they come out
  // in order and the loop can stop at the first index that is too high. A box from column 0, row 2
  // to column 2, row 3 becomes "A3:C4".
  void Release(TPart& Part, int32_t Below) {
    auto it = Part.Waiting.begin();
    for (; it != Part.Waiting.end() && it->first < Below; ++it) {
      const TBox& b = it->second;
      Put(Part.Bytes, "<mergeCell ref=\"");
      frxAppendUtf8(Part.Bytes, TfrxXLSXExport::ColumnName(b.x0));
      AppendInt(Part.Bytes, b.y0 + 1);
      Put(Part.Bytes, ":");
      frxAppendUtf8(Part.Bytes, TfrxXLSXExport::ColumnName(b.x1));
      AppendInt(Part.Bytes, b.y1 + 1);
      Put(Part.Bytes, "\"/>\r\n");
      ++FCount;
    }
    Part.Waiting.erase(Part.Waiting.begin(), it);
    if (Part.Bytes.size() >= kFlushBytes) Spill(Part);
  }
  // The file is made on the first overflow, so a sheet with few merges never touches the disk for
  // them.
  void Spill(TPart& Part) {
    if (Part.Bytes.empty()) return;
    if (!Part.File) {
      // mkstemp replaces the six X characters in place, so Path holds the real name afterwards, as
      // the destructor needs for deleting it.
      Part.Path = UnicodeToUtf8(FFolder) + "mergesXXXXXX";
      const int fd = ::mkstemp(Part.Path.data());
      if (fd < 0 || !(Part.File = ::fdopen(fd, "w+b"))) {
        if (fd >= 0) ::close(fd);
        throw EInOutError(u"Cannot create a temporary file in " + FFolder);
      }
    }
    if (std::fwrite(Part.Bytes.data(), 1, Part.Bytes.size(), Part.File) != Part.Bytes.size())
      throw EInOutError(u"Cannot write a temporary file in " + FFolder);
    Part.Bytes.clear();
  }

  UnicodeString FFolder;
  TPart FParts[2];
  int64_t FCount = 0;
};

// ---- start -------------------------------------------------------------------------------------

bool TfrxXLSXExport::Start() {
  // Prepares the filter for one export: grid, empty tables, temporary folder, output and the parts
  // with a fixed beginning. Returns false with nothing left open when there is no file name or
  // when something fails on the way.
  if (!frxSettleExportFileName(*this, u".xlsx")) return false;

  const UnicodeString tempDir = Report() ? Report()->EngineOptions()->TempDir() : UnicodeString();
  FMatrix = std::make_unique<TfrxIEMatrix>(UseFileCache(), tempDir);
  FMatrix->SetBackground(false);
  FMatrix->SetBackgroundImage(false);
  FMatrix->SetPrintable(ExportNotPrintable());
  FMatrix->SetRichText(false);
  FMatrix->SetPlainRich(false);
  FMatrix->SetDeleteHTMLTags(true);
  FMatrix->SetImages(true);
  FMatrix->SetWrapText(false);
  FMatrix->SetShowProgress(false);
  FMatrix->SetBrushAsBitmap(false);
  FMatrix->SetEMFPictures(true);
  FMatrix->SetEmptyLines(FEmptyLines);
  // The tolerance of the grid for edges that nearly coincide: the exact layout allows 2, the
  // looser one 10.
  FMatrix->SetInaccuracy(FWysiwyg ? 2 : 10);
  FMatrix->SetDotMatrix(Report() && Report()->DotMatrixReport());
  // Sheets of the whole report are laid out a window of rows at a time.
  FMatrix->SetStreaming((FSingleSheet || FChunkSize > 0) && FGridChunk >= 0);
  FMatrix->SetStreamChunk(FGridChunk);
  SetSuppressPageHeadersFooters(!FEmptyLines);

  FFonts = std::make_unique<TfrxStrList>();
  FFills = std::make_unique<TfrxStrList>();
  FBorders = std::make_unique<TfrxStrList>();
  FCellStyleXfs = std::make_unique<TfrxStrList>();
  FCellXfs = std::make_unique<TEntryTable>();
  FNumFmts = std::make_unique<TEntryTable>();
  FStrings = std::make_unique<TEntryTable>();
  // A filter can be run more than once, so what the previous run remembered is cleared. A format
  // index from an old table would point to the wrong entry in the new one.
  FConvertedStyles.clear();
  FColors.clear();
  FStringsCount = 0;
  FPreviousNumFmtsCount = 0;
  FSheetsWritten = 0;
  FCellsWritten = 0;
  FMediaExtensions.clear();
  FBroken = false;
  FTruncate = false;
  FDrawingsDeclared.clear();

  try {
    // mkdtemp fills in the X characters and creates the folder under a name of its own, so exports
    // that run at the same time do not share files.
    std::string tmpl = UnicodeToUtf8(frxTempFolderPath()) + "frXXXXXX";
    if (!::mkdtemp(tmpl.data())) throw EInOutError(u"Cannot create a temporary folder in " + frxTempFolderPath());
    // Set only after the folder exists. RemoveFolder takes an empty name to mean that there is
    // nothing to delete.
    FDocFolder = Utf8ToUnicode(tmpl) + u"/";
    frxCreateFolders(Utf8ToUnicode(tmpl), {u"xl", u"xl/_rels", u"xl/worksheets", u"xl/worksheets/_rels", u"xl/drawings",
                                           u"xl/drawings/_rels", u"xl/media"});
    // The sheets go into the package as they are written, so the output is open from here on.
    FZip = std::make_unique<TfrxZipArchive>();
    // A stream from the caller is borrowed and stays the caller's. FOutFile is filled only for a
    // file opened here, and CloseOutput goes by that.
    if (Stream()) {
      FOut = Stream();
    } else {
      FOutFile = std::make_unique<TFileStream>(FileName(), fmCreate);
      FOut = FOutFile.get();
    }
    WriteFixedParts();
  } catch (const Exception& E) {
    CloseParts();
    RemoveFolder();
    CloseOutput(false);
    FMatrix.reset();
    Fail(E);
    return false;
  }
  return true;
}

// Lets go of the package first and of its output after it. A caller's stream is neither closed nor
// deleted. With Keep false the unfinished file is removed, which must wait until the stream on it
// is closed.
void TfrxXLSXExport::CloseOutput(bool Keep) {
  FZip.reset();
  FOut = nullptr;
  if (!FOutFile) return;
  FOutFile.reset();
  if (!Keep) std::remove(UnicodeToUtf8(FileName()).c_str());
}

// Opens the parts that grow during the export. The content types, the workbook and its
// relationships get their opening tags here and one item per sheet from DeclareSheet; their
// closing tags come from PackDeclarations or Finish.
void TfrxXLSXExport::WriteFixedParts() {
  FContentTypes = std::make_unique<TfrxFileWriter>(FDocFolder + u"[Content_Types].xml");
  FContentTypes->Write({kDeclaration, u"<Types xmlns=\"", kNsContentTypes, u"\">",
                        u"<Default Extension=\"xml\" ContentType=\"application/xml\"/>",
                        u"<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>",
                        u"<Default Extension=\"emf\" ContentType=\"image/x-emf\"/>",
                        u"<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>",
                        u"<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>",
                        u"<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>",
                        u"<Override PartName=\"/docProps/core.xml\" ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"},
                       true);
  // The EMF extension was declared in the text above. Listing it here keeps DeclareSheet from
  // declaring it a second time, which the package format forbids.
  FMediaExtensions.push_back(u"emf");
  // The package relationships and the core properties lead the package, before the sheets,
  // as readers that sniff a file's type by its first entries expect.
  {
    TfrxWriter rels(&FZip->BeginEntry(*FOut, "_rels/.rels"), false);
    rels.Write({kDeclaration, u"<Relationships xmlns=\"", kNsPackageRels, u"\">",
                u"<Relationship Id=\"rId4000_\" Type=\"", Rel(u"officeDocument"), u"\" Target=\"xl/workbook.xml\"/>",
                u"<Relationship Id=\"rId5000_\" Type=\"", kRelCore, u"\" Target=\"docProps/core.xml\"/>",
                u"</Relationships>"},
               true);
    FZip->EndEntry();
  }
  {
    TfrxWriter core(&FZip->BeginEntry(*FOut, "docProps/core.xml"), false);
    const UnicodeString author = Report() ? Report()->ReportOptions()->FAuthor : UnicodeString();
    core.Write({kDeclaration,
                u"<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
                u"xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
                u"xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">",
                u"<dc:creator>", frxEscapeXML(author), u"</dc:creator></cp:coreProperties>"},
               true);
    FZip->EndEntry();
  }
  FWorkbook = std::make_unique<TfrxFileWriter>(FDocFolder + u"xl/workbook.xml");
  FWorkbook->Write({kDeclaration, u"<workbook xmlns=\"", kNsMain, u"\" xmlns:r=\"", kNsOfficeRels, u"\">",
                    u"<fileVersion appName=\"xl\" lastEdited=\"4\" lowestEdited=\"4\" rupBuild=\"4505\"/>",
                    u"<workbookPr defaultThemeVersion=\"124226\"/>",
                    u"<bookViews><workbookView xWindow=\"0\" yWindow=\"0\" windowWidth=\"15480\" windowHeight=\"8190\" "
                    u"tabRatio=\"400\" firstSheet=\"0\" activeTab=\"0\"/></bookViews>",
                    u"<sheets>"},
                   true);
  FWorkbookRels = std::make_unique<TfrxFileWriter>(FDocFolder + u"xl/_rels/workbook.xml.rels");
  FWorkbookRels->Write({kDeclaration, u"<Relationships xmlns=\"", kNsPackageRels, u"\">",
                        u"<Relationship Id=\"rId1000_\" Type=\"", Rel(u"styles"), u"\" Target=\"styles.xml\"/>",
                        u"<Relationship Id=\"rId3000_\" Type=\"", Rel(u"sharedStrings"),
                        u"\" Target=\"sharedStrings.xml\"/>"},
                       true);
  // Styles and shared strings get no more than their declaration now, because the root element's
  // contents and counts are not known until the last sheet is written.
  FStyles = std::make_unique<TfrxFileWriter>(FDocFolder + u"xl/styles.xml");
  FStyles->Write(kDeclaration, true);
  FSharedStrings = std::make_unique<TfrxFileWriter>(FDocFolder + u"xl/sharedStrings.xml");
  FSharedStrings->Write(kDeclaration, true);
}

// ---- pages -------------------------------------------------------------------------------------

void TfrxXLSXExport::ExportObject(TfrxComponent* Obj) {
  if (TfrxPage* page = Obj->Page()) page->SetTop(FMatrix->Inaccuracy());
  // The page background object is left out, in line with the grid's own background settings in
  // Start.
  if (Obj->Name() == u"_pagebackground") return;
  auto* view = dynamic_cast<TfrxView*>(Obj);
  // Takes views that have the export bit set in their visibility; other components are passed over
  // without a message.
  if (view && (view->Visibility() & (1u << vsExport)) != 0) FMatrix->AddObject(view);
}

// Closes a page in the grid and, with one sheet per page, writes it at once and empties the grid.
// The page's margins, paper and orientation are kept in FLastPage, so sheets made later by Finish
// carry the settings of the last page.
void TfrxXLSXExport::FinishPage(TfrxReportPage* Page, int32_t Index) {
  if (Page) {
    FLastPage.Margins = TfrxRect{Page->LeftMargin(), Page->TopMargin(), Page->RightMargin(), Page->BottomMargin()};
    FLastPage.PaperSize = Page->PaperSize();
    FLastPage.PageOrientation = Page->Orientation() == poLandscape ? 1 : 0;
    FMatrix->AddPage(Page->Orientation(), Page->Width(), Page->Height(), Page->LeftMargin(), Page->TopMargin(),
                     Page->RightMargin(), Page->BottomMargin(), Page->MirrorMargins(), Index);
  } else {
    FMatrix->AddPage(poPortrait, 0, 0, 0, 0, 0, 0, false, Index);
  }
  if (FSingleSheet || FChunkSize > 0) return;
  // The order matters: Prepare settles the styles, AddDefaultStyles registers number formats for
  // them, and WriteSheet refers to these by id. Clearing the grid comes after the styles have been
  // counted.
  FMatrix->Prepare();
  AddDefaultStyles();
  TfrxMap map = FLastPage;
  map.FirstRow = 0;
  // Height() counts row boundaries, one more than there are rows: 12 boundaries make rows 0 to 10.
  map.LastRow = FMatrix->Height() - 2;
  map.Index = Index + 1;
  WriteSheet(map);
  // Moves the number format ids on for the next grid. It must come after WriteSheet, which works
  // out the same ids from the old value: with 4 styles here, 166 to 169 belong to this page and
  // the next one starts at 170.
  FPreviousNumFmtsCount += FMatrix->StylesCount();
  FMatrix->Clear();
}

// Writes the sheets that waited for the whole report, then the styles and strings, then packs the
// folder. Each way out before the end releases the parts, the folder and the output and deletes
// the unfinished file. Does nothing if Start left no grid.
void TfrxXLSXExport::Finish() {
  if (!FMatrix) return;
  if (FBroken) {
    // A sheet failed half-way into the package (and was reported): no valid file can follow.
    FMatrix.reset();
    CloseParts();
    RemoveFolder();
    CloseOutput(false);
    return;
  }
  // Sheets a single sheet went on over, told once the file is written.
  int32_t continued = 0;
  try {
    // The last condition covers a report that produced no page in sheet-per-page mode: a workbook
    // needs at least one sheet.
    if (FSingleSheet || FChunkSize > 0 || FSheetsWritten == 0) {
      FMatrix->Prepare();
      AddDefaultStyles();
      std::vector<TfrxMap> maps;
      TfrxMap map = FLastPage;
      map.FirstRow = 0;
      map.Index = 1;
      if (FSingleSheet || FChunkSize <= 0) {
        // One sheet with everything (also the one sheet a workbook needs when no page made any);
        // past the rows a sheet holds the report goes on over further sheets.
        do {
          // The last row of the grid caps the last sheet. Being a do loop, this adds one sheet
          // even for a grid without rows.
          map.LastRow = std::min(map.FirstRow + FMaxSheetRows - 1, FMatrix->Height() - 2);
          maps.push_back(map);
          map.FirstRow += FMaxSheetRows;
          ++map.Index;
        } while (map.FirstRow < FMatrix->Height() - 1);
      } else {
        // With a chunk of 5 and 12 boundaries the sheets take rows 0 to 4, 5 to 9 and 10 alone. A
        // chunk above the limit of a sheet is cut down to it.
        const int32_t chunk = std::min(FChunkSize, FMaxSheetRows);
        while (map.FirstRow < FMatrix->Height() - 1) {
          map.LastRow = std::min(map.FirstRow + chunk - 1, FMatrix->Height() - 2);
          maps.push_back(map);
          map.FirstRow += chunk;
          ++map.Index;
        }
        if (maps.empty()) {
          // A grid without rows: one empty sheet keeps the workbook valid.
          map.FirstRow = 0;
          map.LastRow = -1;
          map.Index = 1;
          maps.push_back(map);
        }
      }
      // Every sheet is known here, so the small parts that list them go into the package
      // before the sheets.
      for (const TfrxMap& sheet : maps) DeclareSheet(sheet, !SheetPictures(sheet).empty());
      // Closes the three listing parts, so no sheet may be declared after this. The sheets below
      // are therefore written with Declared set.
      PackDeclarations();
      for (const TfrxMap& sheet : maps) WriteSheet(sheet, true);
      FPreviousNumFmtsCount += FMatrix->StylesCount();
      FMatrix->Clear();
      if (FSingleSheet && maps.size() > 1) continued = static_cast<int32_t>(maps.size());
    }
  } catch (const Exception& E) {
    FMatrix.reset();
    CloseParts();
    RemoveFolder();
    CloseOutput(false);
    Fail(E);
    return;
  }
  FMatrix.reset();
  // WriteSheet catches its own exceptions, so a package that can no longer be completed shows up
  // here as a flag and not as an exception.
  if (FBroken) {
    CloseParts();
    RemoveFolder();
    CloseOutput(false);
    return;
  }

  bool written = false;
  try {
    // Empty after PackDeclarations, which has already written these closing tags. With one sheet
    // per page the parts are still open and are closed here.
    if (FContentTypes) {
      FContentTypes->Write(u"</Types>", true);
      FWorkbook->Write(u"</sheets><calcPr calcId=\"124519\"/></workbook>", true);
      FWorkbookRels->Write(u"</Relationships>", true);
    }
    // By now every cell has been written, so the tables are complete and their counts are final.
    WriteStyles();
    WriteSharedStrings();
    for (auto* part : {&FContentTypes, &FWorkbook, &FStyles, &FSharedStrings, &FWorkbookRels})
      if (*part) static_cast<TfrxBufferedFileStream*>((*part)->Stream())->Flush();
    // The files must be flushed and closed before AddDir packs them, or their ends could be
    // missing from the package.
    CloseParts();

    FZip->SetRootFolder(UnicodeToUtf8(FDocFolder));
    FZip->AddDir(UnicodeToUtf8(FDocFolder));
    FZip->SaveToStream(*FOut);
    // A dropped sheet may have written further than the package now ends, and leftover bytes
    // behind the ZIP directory would spoil the file.
    if (FTruncate) FOut->SetSize(FOut->Position());
    written = true;
  } catch (const Exception& E) {
    CloseParts();
    RemoveFolder();
    CloseOutput(false);
    Fail(E);
    return;
  }
  // The file is closed before anything opens it. Later exits through the destructor find no output
  // file and so leave the result alone.
  CloseOutput(true);
  RemoveFolder();
  if (continued > 0 && Report())
    frxReportExportError(Report(), frxSheetRowsContinued(u"SheetRowsContinued", FMaxSheetRows, continued));
  FFonts.reset();
  FFills.reset();
  FBorders.reset();
  FCellStyleXfs.reset();
  FCellXfs.reset();
  FNumFmts.reset();
  FStrings.reset();
  FColors.clear();
  if (written && FOpenAfterExport && !Stream()) ShellOpen(FileName());
}

void TfrxXLSXExport::CloseParts() {
  FContentTypes.reset();
  FStyles.reset();
  FWorkbook.reset();
  FSharedStrings.reset();
  FWorkbookRels.reset();
}

// The folder name is stored with a slash at its end, which is cut off here. Clearing it makes a
// second call harmless.
void TfrxXLSXExport::RemoveFolder() {
  if (FDocFolder.empty()) return;
  RemoveDirectoryTree(FDocFolder.substr(0, FDocFolder.size() - 1));
  FDocFolder.clear();
}

// ---- styles, palette and strings ---------------------------------------------------------------

int32_t TfrxXLSXExport::GetColorIndex(int32_t Color) {
  // Finds the palette entry nearest to a colour and adds the colour while there is room. Zero is
  // looked up as white.
  if (Color == 0) Color = 0xFFFFFF;
  const int32_t rgb = frxColorToRGB(Color);
  int32_t best = -1, bestDistance = 0;
  for (size_t i = 0; i < FColors.size(); ++i) {
    const int32_t d = frxColorDistance(FColors[i], rgb);
    if (best < 0 || d < bestDistance) {
      best = static_cast<int32_t>(i);
      bestDistance = d;
    }
  }
  // An exact match is returned as it is. Otherwise the colour is added as long as the palette has
  // fewer than 56 entries; once it is full, the nearest entry has to do.
  if (best >= 0 && bestDistance == 0) return best;
  if (FColors.size() < 56) {
    FColors.push_back(rgb);
    return static_cast<int32_t>(FColors.size() - 1);
  }
  return best;
}

// Turns a report format into a format code for the sheet. "%2.2f" becomes "0.00" and "%2.0n"
// becomes "#,##0"; a code with "#" or "0" keeps just its digits, separators and spaces, and a
// scientific one passes unchanged. An empty result means that no code could be made.
UnicodeString TfrxXLSXExport::ConvertFormat(const UnicodeString& Format) {
  if (Format.empty()) return UnicodeString();
  UnicodeString decimals;
  const size_t dot = Format.find(u'.');
  if (dot != UnicodeString::npos) {
    // Takes what stands between the point and the last character, which is the type letter of a
    // "%" format. When the point comes last, as in "0.", the subtraction wraps round, and the
    // comparison turns that into length 0.
    const UnicodeString after = Format.substr(dot + 1, Format.size() - dot - 2 < Format.size() ? Format.size() - dot - 2 : 0);
    int n = 0;
    for (char16_t c : after) {
      if (c < u'0' || c > u'9') break;
      n = n * 10 + (c - u'0');
      // Stops the count before it can overflow on a long run of digits.
      if (n > 30) break;
    }
    if (n > 0) decimals = u"." + UnicodeString(static_cast<size_t>(n), u'0');
  }
  if (Format.find(u'%') != UnicodeString::npos) {
    switch (Format.back()) {
      case u'f': return u"0" + decimals;
      case u'g': return decimals;
      case u'm': return u"#,##0.00";
      case u'n': return u"#,##0" + decimals;
      default: return UnicodeString();
    }
  }
  if (Format.find(u'E') != UnicodeString::npos || Format.find(u'e') != UnicodeString::npos) return Format;
  if (Format.find(u'#') != UnicodeString::npos || Format.find(u'0') != UnicodeString::npos) {
    UnicodeString kept;
    // Letters, quotes and currency signs are dropped: "#,##0.00 R" becomes "#,##0.00 ".
    for (char16_t c : Format)
      if (c == u' ' || c == u'#' || c == u',' || c == u'.' || c == u'0') kept += c;
    return kept;
  }
  return u"#,##0.00";
}

// Registers a number format for each numeric style of the current grid. The id is 166 plus the
// styles of earlier grids plus the style's own index, the same sum that WriteSheet uses, so both
// places must change together.
void TfrxXLSXExport::AddNumFmts() {
  // With just the default entry in the table no id has been given out yet, so the numbering can
  // start afresh.
  if (FNumFmts->Count() == 1) FPreviousNumFmtsCount = 0;
  for (int32_t i = 0; i < FMatrix->StylesCount(); ++i) {
    const TfrxIEMStyle* style = FMatrix->GetStyleById(i);
    if (style->DisplayFormat()->Kind() != fkNumeric) continue;
    // Escaped: a format code with "&", "<" or a quote must not break the style sheet.
    FNumFmts->Add(u"<numFmt numFmtId=\"" + Int(166 + FPreviousNumFmtsCount + i) + u"\" formatCode=\"" +
                  frxEscapeXML(ConvertFormat(style->DisplayFormat()->FormatStr())) + u"\" />");
  }
}

// Fills the tables with the entries that must come first, ahead of those from cells. It runs again
// for each grid; the entry tables find the old text again, so their indexes do not move.
void TfrxXLSXExport::AddDefaultStyles() {
  if (FNumFmts->Count() == 0)
    FNumFmts->Add(u"<numFmt numFmtId=\"5\" formatCode=\"#,##0&quot;R.&quot;;\\-#,##0&quot;R.&quot;\"/>");
  AddNumFmts();
  FCellStyleXfs->Add(
      u"<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"><alignment horizontal=\"left\" vertical=\"top\" "
      u"wrapText=\"1\"/></xf>");
  // This becomes cell format 0, which WriteSheet falls back on for a cell without a usable style.
  FCellXfs->Add(
      u"<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"><alignment horizontal=\"left\" "
      u"vertical=\"top\" wrapText=\"1\"/></xf>");
  for (int32_t c : {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF}) GetColorIndex(c);
  // Spreadsheet programs take fills 0 and 1 to be "none" and "gray125" whatever the file says, so
  // the fills of cells have to start behind these two.
  FFills->Add(u"<fill><patternFill patternType=\"none\"/></fill>");
  FFills->Add(u"<fill><patternFill patternType=\"gray125\"/></fill>");
  FFonts->Add(u"<font><sz val=\"12\"/><color rgb=\"FF000000\"/><name val=\"Arial\"/></font>");
}

int32_t TfrxXLSXExport::AddSharedString(const TfrxWideStrings& Lines) {
  // The entry holds the lines joined by CR LF: the CR LF that ends every line of a grid text is
  // no part of the cell after the last line.
  const int count = Lines.Count();
  // Counts UTF-16 units for the worst case before encoding, because the encoder does not check its
  // room. Lines "ab" and "c" make 2 + 1 units plus 2 for the CR LF between them, so 30 bytes are
  // kept ready.
  size_t units = count > 0 ? static_cast<size_t>(count - 1) * 2 : 0;
  for (int i = 0; i < count; ++i) units += Lines.Line(i).size();
  if (FEntry.size() < units * TEntryEncoder::kMaxBytesPerUnit) FEntry.resize(units * TEntryEncoder::kMaxBytesPerUnit);
  TEntryEncoder entry(FEntry.data());
  for (int i = 0; i < count; ++i) {
    if (i > 0) entry.Put(u"\r\n");
    entry.Put(Lines.Line(i));
  }
  const size_t length = static_cast<size_t>(entry.End() - FEntry.data());
  // Counts uses, not distinct texts: the string table states both numbers.
  ++FStringsCount;
  return FStrings->Add(std::string_view(FEntry.data(), length));
}

// The sections must follow each other in this order, as the schema of the style sheet fixes it.
// Some are written to the stream directly and some through FStyles, but both end in the same
// stream, so the order of the calls is the order in the file.
void TfrxXLSXExport::WriteStyles() {
  FStyles->Write({u"<styleSheet xmlns=\"", kNsMain, u"\">"}, true);
  TStream& s = *FStyles->Stream();
  FNumFmts->WriteSection(s, "numFmts");
  frxWriteSection(s, u"fonts", *FFonts);
  frxWriteSection(s, u"fills", *FFills);
  frxWriteSection(s, u"borders", *FBorders);
  frxWriteSection(s, u"cellStyleXfs", *FCellStyleXfs);
  FCellXfs->WriteSection(s, "cellXfs");
  FStyles->Write({u"<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
                  u"<dxfs count=\"0\"/>",
                  u"<tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium9\" defaultPivotStyle=\"PivotStyleLight16\"/>",
                  u"<colors><indexedColors>"},
                 true);
  // The palette in the order in which GetColorIndex added the colours.
  for (int32_t c : FColors) FStyles->Write({u"<rgbColor rgb=\"", RgbHex(c), u"\"/>"}, true);
  FStyles->Write(u"</indexedColors></colors></styleSheet>", true);
}

void TfrxXLSXExport::WriteSharedStrings() {
  FSharedStrings->Write({u"<sst xmlns=\"", kNsMain, u"\" count=\"", Int(FStringsCount), u"\" uniqueCount=\"",
                         Int(FStrings->Count()), u"\">"},
                        true);
  TStream& out = *FSharedStrings->Stream();
  // The sheets' buffer is borrowed again, which is possible because no sheet is being written any
  // more.
  std::string& buffer = FSheetBuffer;
  buffer.clear();
  for (int32_t i = 0; i < FStrings->Count(); ++i) {
    Put(buffer, "<si><t xml:space=\"preserve\">");
    buffer.append(FStrings->Get(i));
    Put(buffer, "</t></si>");
    if (buffer.size() >= kFlushBytes) {
      out.WriteBuffer(buffer.data(), static_cast<int64_t>(buffer.size()));
      buffer.clear();
    }
  }
  Put(buffer, "</sst>");
  out.WriteBuffer(buffer.data(), static_cast<int64_t>(buffer.size()));
  buffer.clear();
}

// Returns the index of the cell format for a style, making its font, border, fill and alignment on
// first sight. Later calls with equal attributes reuse those ids. NumFmt takes part in the format
// itself but not in the key.
int32_t TfrxXLSXExport::CellFormat(const TfrxIEMStyle& Style, int32_t NumFmt) {
  const TfrxIEMStyle& st = Style;
  // Every page of a report brings the same few styles again: their font, fill, border and
  // alignment are made once and found again by what they are made of. The number format id
  // of a numeric style changes from grid to grid, so only the other kinds keep their xf id.
  UnicodeString& key = FStyleKey;
  key.clear();
  // Each number takes four 16-bit units, so neighbouring values cannot run together: 1 and 12 stay
  // different from 11 and 2. The font name has no fixed length and therefore comes last in the
  // key.
  auto put = [&key](int64_t v) {
    for (int shift = 0; shift < 64; shift += 16) key.push_back(static_cast<char16_t>(v >> shift));
  };
  // All four lines are read for the key, even those whose side is not framed, so none of them may
  // be null.
  const TfrxFrameLine* const lines[4] = {st.LeftLine.get(), st.RightLine.get(), st.TopLine.get(), st.BottomLine.get()};
  put(st.DisplayFormat()->Kind());
  put(st.Font->Style());
  put(st.Font->Size());
  put(st.Font->Color());
  put(st.Font->Charset());
  put(st.FrameTyp);
  for (const TfrxFrameLine* line : lines) {
    put(line->Style());
    put(line->Color());
  }
  put(st.BrushStyle);
  put(st.Color);
  put(st.Rotation);
  put(st.HAlign);
  put(st.VAlign);
  put(st.WordWrap ? 1 : 0);
  key += st.Font->Name();
  auto found = FConvertedStyles.find(key);
  if (found == FConvertedStyles.end()) {
    TConvertedStyle converted;
    UnicodeString font = u"<font>";
    const TFontStyles fst = st.Font->Style();
    if (fst & (1u << fsBold)) font += u"<b/>";
    if (fst & (1u << fsItalic)) font += u"<i/>";
    if (fst & (1u << fsUnderline)) font += u"<u/>";
    if (fst & (1u << fsStrikeOut)) font += u"<strike/>";
    font += u"<sz val=\"" + Int(st.Font->Size()) + u"\"/><color rgb=\"" + Argb(st.Font->Color()) + u"\"/>" +
            u"<name val=\"" + frxEscapeXML(st.Font->Name()) + u"\"/><charset val=\"" + Int(st.Font->Charset()) +
            u"\"/></font>";
    const int32_t fontId = FFonts->Add(font);

    UnicodeString border = u"<border>";
    struct Side {
      const char16_t* name;
      TfrxFrameType type;
      const TfrxFrameLine* line;
    };
    for (const Side& side : {Side{u"left", ftLeft, st.LeftLine.get()}, Side{u"right", ftRight, st.RightLine.get()},
                             Side{u"top", ftTop, st.TopLine.get()}, Side{u"bottom", ftBottom, st.BottomLine.get()}}) {
      if (st.FrameTyp & frxFrameTypeBit(side.type))
        border += UnicodeString(u"<") + side.name + u" style=\"" + LineStyleName(side.line->Style()) +
                  u"\"><color rgb=\"" + Argb(side.line->Color()) + u"\"/></" + side.name + u">";
      else
        border += UnicodeString(u"<") + side.name + u"/>";
    }
    border += u"</border>";
    const int32_t borderId = FBorders->Add(border);

    // A clear brush is written as a solid fill in the cell's colour, just like a solid one; the
    // other brushes get the pattern "none".
    const bool solid = st.BrushStyle == bsSolid || st.BrushStyle == bsClear;
    // The colour itself, not an index into the workbook's palette: some readers keep their own
    // palette and would show another colour. Black stands for no fill, as the palette had it.
    const int32_t fillId = FFills->Add(UnicodeString(u"<fill><patternFill patternType=\"") + (solid ? u"solid" : u"none") +
                                       u"\"><fgColor rgb=\"" + RgbHex(frxColorToRGB(st.Color == 0 ? 0xFFFFFF : st.Color)) +
                                       u"\"/></patternFill></fill>");

    const int32_t rot = st.Rotation;
    UnicodeString rotation;
    if (rot != 0) {
      int32_t value = rot;
      // The format knows 0 to 90 for upward turns and 91 to 180 for downward ones. A turn of 315
      // degrees becomes 450 - 315 = 135, which is 45 degrees down, and 270 becomes 180. Angles
      // from 91 to 269 cannot be shown and are written as 0.
      if (rot >= 91 && rot <= 269) value = 0;
      else if (rot >= 270) value = 450 - rot;
      rotation = u" textRotation=\"" + Int(value) + u"\" ";
    }
    UnicodeString horizontal, vertical;
    // Upright text swaps the two axes: the text's own left edge lies at the bottom of the cell at
    // 90 degrees and at the top at 270. A left-aligned, top-set text at 90 degrees is thus written
    // as horizontal "left", vertical "bottom".
    if (rot == 90 || rot == 270) {
      switch (st.VAlign) {
        case vaBottom: horizontal = rot == 90 ? u"right" : u"left"; break;
        case vaCenter: horizontal = u"center"; break;
        case vaTop: horizontal = rot == 90 ? u"left" : u"right"; break;
      }
      switch (st.HAlign) {
        case haRight: vertical = rot == 90 ? u"top" : u"bottom"; break;
        case haCenter: vertical = u"center"; break;
        case haLeft:
        case haBlock: vertical = rot == 90 ? u"bottom" : u"top"; break;
      }
    } else {
      switch (st.HAlign) {
        case haRight: horizontal = u"right"; break;
        case haCenter: horizontal = u"center"; break;
        case haLeft:
        case haBlock: horizontal = u"left"; break;
      }
      switch (st.VAlign) {
        case vaBottom: vertical = u"bottom"; break;
        case vaCenter: vertical = u"center"; break;
        case vaTop: vertical = u"top"; break;
      }
    }
    converted.FontId = fontId;
    converted.FillId = fillId;
    converted.BorderId = borderId;
    // Begins with the quote that closes the borderId attribute, since this text is appended right
    // after the border's number below.
    converted.Alignment = u"\" xfId=\"0\" applyNumberFormat=\"0\" applyFont=\"1\" applyFill=\"1\" applyBorder=\"1\" "
                          u"applyAlignment=\"1\" applyProtection=\"1\"><alignment horizontal=\"" +
                          horizontal + u"\" vertical=\"" + vertical + u"\" wrapText=\"" + Int(st.WordWrap ? 1 : 0) +
                          u"\"" + rotation + u" readingOrder=\"1\"/></xf>";
    found = FConvertedStyles.emplace(key, std::move(converted)).first;
  }
  TConvertedStyle& converted = found->second;
  // For kinds other than numeric, WriteSheet picks the number format by the kind alone, and the
  // kind is in the key. The remembered format index therefore holds for later pages too. A numeric
  // style has a new format id in each grid and must be looked up again.
  const bool fixedFormat = st.DisplayFormat()->Kind() != fkNumeric;
  if (fixedFormat && converted.XfId >= 0) return converted.XfId;
  const int32_t xf = FCellXfs->Add(u"<xf numFmtId=\"" + Int(NumFmt) + u"\" fontId=\"" + Int(converted.FontId) +
                                   u"\" fillId=\"" + Int(converted.FillId) + u"\" borderId=\"" +
                                   Int(converted.BorderId) + converted.Alignment);
  if (fixedFormat) converted.XfId = xf;
  return xf;
}

// ---- the sheet writer --------------------------------------------------------------------------

UnicodeString TfrxXLSXExport::ColumnName(int32_t Column) {
  // Letters count without a zero, hence the "- 1" on each step: column 0 is "A", 25 is "Z", 26 is
  // "AA" and 702 is "AAA". Column must not be negative.
  UnicodeString name;
  int64_t c = Column;
  do {
    name.insert(name.begin(), static_cast<char16_t>(u'A' + c % 26));
    c = c / 26 - 1;
  } while (c >= 0);
  return name;
}

bool TfrxXLSXExport::NumberValue(const UnicodeString& Text, const TfrxFormat& Format, UnicodeString& Value) {
  std::string value;
  if (!frxNumberText(Text, frxFormatThousandSeparator(Format), frxFormatDecimalSeparator(Format), value)) return false;
  Value = Utf8ToUnicode(value);
  return true;
}

// The version for the cell loop: separators come ready-made and the result goes straight into a
// UTF-8 string. WriteSheet passes the sheet's own buffer as Value and cuts it back itself when
// this returns false.
bool TfrxXLSXExport::NumberValue(UnicodeStringView Text, char16_t Thousand, char16_t Decimal, std::string& Value) {
  return frxNumberText(Text, Thousand, Decimal, Value);
}

// Puts the three parts that list the sheets into the package ahead of the sheets. It also empties
// their pointers, by which Finish sees that they are done.
void TfrxXLSXExport::PackDeclarations() {
  FContentTypes->Write(u"</Types>", true);
  FWorkbook->Write(u"</sheets><calcPr calcId=\"124519\"/></workbook>", true);
  FWorkbookRels->Write(u"</Relationships>", true);
  // In the order the folder would pack them.
  const std::pair<std::unique_ptr<TfrxWriter>*, const char*> parts[] = {
      {&FContentTypes, "[Content_Types].xml"}, {&FWorkbookRels, "xl/_rels/workbook.xml.rels"}, {&FWorkbook, "xl/workbook.xml"}};
  for (const auto& [writer, name] : parts) {
    // Flushed and closed first, because the file is read back by its name just below.
    static_cast<TfrxBufferedFileStream*>((*writer)->Stream())->Flush();
    writer->reset();
    const UnicodeString path = FDocFolder + Utf8ToUnicode(name);
    const std::string bytes = ReadFileBytes(path);
    FZip->BeginEntry(*FOut, name).WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    FZip->EndEntry();
    // Without this, AddDir would pack the same part a second time at the end.
    DeleteFile(path);
  }
}

// Lists the grid indexes of the pictures that start between the first and last row of the sheet. A
// picture's place in the list plus one later numbers its file, its relationship and its shape.
std::vector<int32_t> TfrxXLSXExport::SheetPictures(const TfrxMap& Map) const {
  TfrxIEMatrix& m = *FMatrix;
  // Metafile objects whose top row is on the sheet: one that goes on below its last row is
  // anchored past it rather than lost.
  std::vector<int32_t> pictures;
  // A streaming grid does not keep its objects at hand for the whole report, so the places it
  // recorded are read in place of the objects.
  if (m.Streaming()) {
    for (const TfrxIEMatrix::TfrxIEMPicturePlace& place : m.PicturePlaces())
      if (!place.IsText && place.MetafileSize.cx > 0 && place.MetafileSize.cy > 0 && place.y >= Map.FirstRow &&
          place.y <= Map.LastRow)
        pictures.push_back(place.Index);
    return pictures;
  }
  for (int32_t k = 0; k < m.ObjectsCount(); ++k) {
    TfrxIEMObject* obj = m.GetObjectById(k);
    if (obj->IsText() || !obj->HasPicture()) continue;
    const TSize size = obj->MetafileSize();
    if (size.cx <= 0 || size.cy <= 0) continue;
    int32_t px, py, pdx, pdy;
    m.GetObjectPos(k, px, py, pdx, pdy);
    (void)pdy;
    if (py >= Map.FirstRow && py <= Map.LastRow) pictures.push_back(k);
  }
  return pictures;
}

// Names the sheet in the content types, the workbook and the workbook's relationships. The sheet's
// relationship id is "rId" and its number; the fixed parts use ids that end in an underscore, so
// the two cannot meet.
void TfrxXLSXExport::DeclareSheet(const TfrxMap& Map, bool HasPictures) {
  const UnicodeString n = Int(Map.Index);
  FContentTypes->Write({u"<Override PartName=\"/xl/worksheets/sheet", n,
                        u".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"},
                       true);
  FWorkbook->Write({u"<sheet name=\"Page ", n, u"\" sheetId=\"", n, u"\" r:id=\"rId", n, u"\"/>"}, true);
  FWorkbookRels->Write({u"<Relationship Id=\"rId", n, u"\" Type=\"", Rel(u"worksheet"), u"\" Target=\"worksheets/sheet",
                        n, u".xml\"/>"},
                       true);
  if (HasPictures) {
    const UnicodeString ext = PictureTypeToExtension(FPictureType);
    // An extension may be declared once per package, whereas many sheets can have pictures.
    if (std::find(FMediaExtensions.begin(), FMediaExtensions.end(), ext) == FMediaExtensions.end()) {
      FContentTypes->Write({u"<Default Extension=\"", ext, u"\" ContentType=\"", frxMimeOfPictureType(FPictureType), u"\"/>"},
                           true);
      FMediaExtensions.push_back(ext);
    }
    // Remembered for WriteEmptySheet: once a drawing is declared, the part must exist even if its
    // sheet fails.
    FDrawingsDeclared.push_back(n);
    FContentTypes->Write({u"<Override PartName=\"/xl/drawings/drawing", n,
                          u".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>"},
                         true);
  }
}

// Writes one sheet with the rows Map.FirstRow to Map.LastRow of the grid, straight into the
// package, and its pictures into the folder. Declared says that the listing parts already name it.
// Exceptions end here: the sheet is then replaced by an empty one and the failure reported.
void TfrxXLSXExport::WriteSheet(const TfrxMap& Map, bool Declared) {
  // After a sheet failed half-way the package cannot be finished; the failure was reported once.
  if (FBroken) return;
  TfrxIEMatrix& m = *FMatrix;
  const UnicodeString n = Int(Map.Index);
  const bool hasObjects = m.ObjectsCount() > 0 && m.Width() > 1;
  bool begun = false;
  try {
    const std::vector<int32_t> pictures = SheetPictures(Map);
    if (!Declared) DeclareSheet(Map, !pictures.empty());
    // From here on the workbook names this sheet, so the handler at the end has to supply one.
    Declared = true;
    ++FSheetsWritten;

    TSheetPart sheet(FZip->BeginEntry(*FOut, UnicodeToUtf8(u"xl/worksheets/sheet" + n + u".xml")), FSheetBuffer);
    begun = true;
    const int32_t lastColumn = std::max(m.Width() - 2, 0);
    // A sheet without rows has LastRow -1, so the difference is kept from going below zero.
    const int32_t lastRow = std::max(Map.LastRow - Map.FirstRow, 0);
    const UnicodeString lastRef = hasObjects ? ColumnName(lastColumn) + Int(lastRow + 1) : UnicodeString(u"A1");
    sheet.Write({kDeclaration, u"<worksheet xmlns=\"", kNsMain, u"\" xmlns:r=\"", kNsOfficeRels, u"\">",
                 u"<dimension ref=\"A1:", lastRef, u"\"/>",
                 u"<sheetViews><sheetView showGridLines=\"1\" workbookViewId=\"0\"/></sheetViews>"},
                true);
    if (hasObjects) {
      sheet.Write(u"<cols>", true);
      for (int32_t c = 0; c <= m.Width() - 2; ++c) {
        // A column's width comes from the distance of its two boundaries: 64 apart gives 7.12.
        const double w = (m.GetXPosById(c + 1) - m.GetXPosById(c)) * 0.111317;
        sheet.Write({u"<col min=\"", Int(c + 1), u"\" max=\"", Int(c + 1), u"\" width=\"", Fixed2(w),
                     u"\" customWidth=\"1\"/>"},
                    true);
      }
      sheet.Write(u"</cols>", true);
    }

    // Styles of the grid as cell formats; border 0 has no side.
    FBorders->Add(u"<border><left/><right/><top/><bottom/></border>");
    // Turns the grid's style indexes into cell format indexes once per sheet, so the cell loop has
    // just to look them up.
    std::vector<int32_t> cellStyle(static_cast<size_t>(m.StylesCount()), 0);
    for (int32_t i = 0; i < m.StylesCount(); ++i) {
      const TfrxIEMStyle* st = m.GetStyleById(i);
      int32_t numFmt = 0;
      switch (st->DisplayFormat()->Kind()) {
        case fkText: numFmt = 49; break;
        case fkNumeric: numFmt = 166 + FPreviousNumFmtsCount + i; break;
        default: numFmt = 0;
      }
      cellStyle[static_cast<size_t>(i)] = CellFormat(*st, numFmt);
    }

    // Cells.
    TMergeCells merges(FDocFolder);
    sheet.Write(u"<sheetData>", true);
    if (hasObjects) {
      // Made once per sheet: column letters, each cell format's s value, and the separators of
      // each numeric style.
      const int32_t columns = m.Width() - 1;
      std::vector<std::string> columnName(static_cast<size_t>(columns));
      for (int32_t x = 0; x < columns; ++x) frxAppendUtf8(columnName[static_cast<size_t>(x)], ColumnName(x));
      std::vector<std::string> styleText(cellStyle.size());
      for (size_t i = 0; i < cellStyle.size(); ++i) AppendInt(styleText[i], cellStyle[i]);
      const std::string defaultStyleText = "0";
      struct Separators {
        const TfrxIEMStyle* style = nullptr;
        char16_t thousand = 0, decimal = 0;
      };
      std::vector<Separators> separators(cellStyle.size());
      // Looks up a style's separators once and keeps them. An index outside the list falls back to
      // a local, which works but is not remembered.
      auto separatorsOf = [&](int32_t index, const TfrxIEMStyle* st) {
        Separators made;
        Separators& cached = index >= 0 && index < static_cast<int32_t>(separators.size())
                                 ? separators[static_cast<size_t>(index)]
                                 : made;
        if (cached.style != st) {
          const TfrxFormat& format = *st->DisplayFormat();
          cached.style = st;
          cached.thousand = frxFormatThousandSeparator(format);
          cached.decimal = frxFormatDecimalSeparator(format);
        }
        return std::pair<char16_t, char16_t>(cached.thousand, cached.decimal);
      };

      std::string& out = sheet.Bytes();
      char rowText[16];
      double lastHeight = 0;
      std::string lastHeightText;
      for (int32_t y = Map.FirstRow; y <= Map.LastRow; ++y) {
        // The row has to be loaded before its cells and heights are read, as a streaming grid
        // holds just a window of rows. Loading it also moves on the first live object, which tells
        // the merges what can be released.
        m.LoadRow(y);
        merges.Done(m.FirstLiveObject(false), m.FirstLiveObject(true));
        // Row numbers in the sheet start again at its first row, while the grid's own go on.
        const int32_t r = y - Map.FirstRow;
        const size_t rowLength = static_cast<size_t>(std::to_chars(rowText, rowText + sizeof rowText, r + 1).ptr - rowText);
        Put(out, "<row r=\"");
        out.append(rowText, rowLength);
        Put(out, "\" ht=\"");
        // Rows of a report come in a few heights: the last one's text is kept. A pixel is 0.75
        // point at 96 an inch; the height is the difference of the boundaries rounded to the
        // hundredths written, so a page's rows add up to the page and print on one sheet.
        const auto hundredths = [](double Pixels) { return std::llround(Pixels * 75); };
        // Boundaries at 10.33 and 20.67 pixels round to 775 and 1550 hundredths, so the row is
        // 7.75 high. The next row starts from the same 1550, and rounding errors do not add up.
        const double height =
            static_cast<double>(hundredths(m.GetYPosById(y + 1)) - hundredths(m.GetYPosById(y))) / 100;
        if (height != lastHeight || lastHeightText.empty()) {
          lastHeight = height;
          lastHeightText.clear();
          AppendFixed2(lastHeightText, height);
        }
        out.append(lastHeightText);
        Put(out, "\" customHeight=\"1\">");
        for (int32_t x = 0; x < columns; ++x) {
          const int32_t k = m.GetCell(x, y);
          if (k < 0) continue;
          TfrxIEMObject* obj = m.GetObjectById(k);
          // An object's cells are its placement: it is merged, as far as the sheet goes, where
          // it is first met.
          int32_t px, py, pdx, pdy;
          m.GetObjectPos(k, px, py, pdx, pdy);
          // An object that began on an earlier sheet is met at this sheet's first row. With rows 3
          // to 6 and a sheet that ends at row 4, it is merged over 3 and 4 here, and over the
          // first two rows of the next sheet.
          if (x == px && y == std::max(py, Map.FirstRow)) {
            const int32_t last = std::min(py + pdy - 1, Map.LastRow) - Map.FirstRow;
            // A single cell needs no merge, and the check leaves those out.
            if (pdx > 1 || last > r) merges.Add(k, m.IsPiece(k), x, r, x + pdx - 1, last);
          }
          const int32_t styleIndex = obj->StyleIndex();
          Put(out, "<c r=\"");
          out.append(columnName[static_cast<size_t>(x)]);
          out.append(rowText, rowLength);
          Put(out, "\" s=\"");
          out.append(styleIndex >= 0 && styleIndex < static_cast<int32_t>(styleText.size())
                         ? styleText[static_cast<size_t>(styleIndex)]
                         : defaultStyleText);
          const TfrxIEMStyle* st = obj->Style();
          bool number = false;
          // The counter lets an object's value be written as a number once. Further cells of the
          // same object hold its text as a shared string, so a merged amount is not summed more
          // than once.
          if (st && st->DisplayFormat()->Kind() == fkNumeric && obj->Counter() == 0) {
            const TfrxWideStrings& memo = *obj->Memo();
            // One line reads as the text would: the CR LF after it is trimmed by the test.
            UnicodeStringView text;
            if (memo.Count() == 1) {
              text = memo.Line(0);
            } else if (memo.Count() > 1) {
              FJoined = memo.Text();
              text = FJoined;
            }
            const auto [thousand, decimal] = separatorsOf(styleIndex, st);
            // The number is tried directly in the output buffer. If the text is no number,
            // everything from here is cut off again and the attribute for a shared string is
            // written in its place; the quote of the s attribute is still open for either case.
            const size_t mark = out.size();
            Put(out, "\"><v>");
            if (NumberValue(text, thousand, decimal, out)) {
              Put(out, "</v>");
              obj->SetCounter(obj->Counter() + 1);
              number = true;
            } else {
              out.resize(mark);
            }
          }
          if (!number) {
            // Empty cells come this way too and share one empty entry.
            const int32_t index = AddSharedString(*obj->Memo());
            Put(out, "\" t=\"s\"><v>");
            AppendInt(out, index);
            Put(out, "</v>");
          }
          Put(out, "</c>");
          ++FCellsWritten;
        }
        Put(out, "</row>");
        sheet.Spill();
      }
    }
    sheet.Write(u"</sheetData>", true);

    // No row can bring another merge now, so the rest is released. Count is final from here on,
    // and it is needed in the opening tag.
    merges.Done(INT32_MAX, INT32_MAX);
    if (merges.Count() > 0) {
      sheet.Write({u"<mergeCells count=\"", Int(merges.Count()), u"\">"}, true);
      merges.CopyTo(sheet);
      sheet.Write(u"</mergeCells>", true);
    }

    if (!pictures.empty()) {
      const UnicodeString ext = PictureTypeToExtension(FPictureType);
      {
        // The sheet's own relationships: rId1 leads to its drawing, and the drawing element near
        // the end of the sheet names the same id.
        TfrxFileWriter rels(FDocFolder + u"xl/worksheets/_rels/sheet" + n + u".xml.rels");
        rels.Write({kDeclaration, u"<Relationships xmlns=\"", kNsPackageRels, u"\">", u"<Relationship Id=\"rId1\" Type=\"",
                    Rel(u"drawing"), u"\" Target=\"../drawings/drawing", n, u".xml\"/></Relationships>"},
                   true);
        static_cast<TfrxBufferedFileStream*>(rels.Stream())->Flush();
      }
      {
        TfrxFileWriter rels(FDocFolder + u"xl/drawings/_rels/drawing" + n + u".xml.rels");
        rels.Write({kDeclaration, u"<Relationships xmlns=\"", kNsPackageRels, u"\">"}, true);
        for (size_t p = 0; p < pictures.size(); ++p) {
          // Sheet and picture number make the name unique in the media folder, which all sheets
          // share.
          const UnicodeString media = u"image-s" + n + u"-p" + Int(static_cast<int64_t>(p + 1)) + u"." + ext;
          rels.Write({u"<Relationship Id=\"rId", Int(static_cast<int64_t>(p + 1)), u"\" Type=\"", Rel(u"image"),
                      u"\" Target=\"../media/", media, u"\"/>"},
                     true);
          TfrxIEMObject* obj = m.GetObjectById(pictures[p]);
          SaveGraphicToFile(obj->PicturePixels(), FDocFolder + u"xl/media/" + media, FPictureType);
          // Frees the pixels as soon as they are saved, so a sheet full of pictures does not hold
          // them all in memory.
          obj->UnloadImage();
        }
        rels.Write(u"</Relationships>", true);
        static_cast<TfrxBufferedFileStream*>(rels.Stream())->Flush();
      }
      {
        // Finds the first boundary at or after a position, with a little slack for rounding: with
        // boundaries 0, 50 and 120, position 50 gives 1. A position beyond the last boundary gives
        // the count of boundaries.
        auto columnAt = [&](double pos) {
          for (int32_t i = 0; i < m.Width(); ++i)
            if (m.GetXPosById(i) > pos - 0.000001) return i;
          return m.Width();
        };
        auto rowAt = [&](double pos) {
          for (int32_t i = 0; i < m.Height(); ++i)
            if (m.GetYPosById(i) > pos - 0.000001) return i;
          return m.Height();
        };
        TfrxFileWriter drawing(FDocFolder + u"xl/drawings/drawing" + n + u".xml");
        drawing.Write({kDeclaration, u"<xdr:wsDr xmlns:xdr=\"", kNsDrawing, u"\" xmlns:a=\"", kNsDrawingMain, u"\">"}, true);
        for (size_t p = 0; p < pictures.size(); ++p) {
          // The picture is stretched between the cells of its top left and bottom right corners,
          // with no offsets inside them. Rows are counted from the sheet's first row, and the
          // lower one is held to the last row a sheet can have.
          const TfrxRect r = m.GetObjectBounds(m.GetObjectById(pictures[p]));
          const UnicodeString id = Int(static_cast<int64_t>(1025 + p));
          drawing.Write(
              {u"<xdr:twoCellAnchor><xdr:from><xdr:col>", Int(columnAt(r.Left)), u"</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>",
               Int(rowAt(r.Top) - Map.FirstRow), u"</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>",
               Int(columnAt(r.Right)), u"</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>", Int(std::min(rowAt(r.Bottom) - Map.FirstRow, kMaxSheetRows - 1)),
               u"</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to><xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"", id,
               u"\" name=\"Picture ", Int(static_cast<int64_t>(p + 1)),
               u"\"/><xdr:cNvPicPr><a:picLocks noChangeAspect=\"1\" noChangeArrowheads=\"1\"/></xdr:cNvPicPr></xdr:nvPicPr>"
               u"<xdr:blipFill><a:blip xmlns:r=\"",
               kNsOfficeRels, u"\" r:embed=\"rId", Int(static_cast<int64_t>(p + 1)),
               u"\"/><a:srcRect/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr bwMode=\"auto\"><a:xfrm>"
               u"<a:off x=\"0\" y=\"0\"/><a:ext cx=\"9525\" cy=\"9525\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/>"
               u"</a:prstGeom><a:noFill/></xdr:spPr></xdr:pic><xdr:clientData/></xdr:twoCellAnchor>"},
              true);
        }
        // The ids go on after those of the pictures, since a drawing may not use one twice: two
        // pictures take 1025 and 1026, and these shapes 1027 and 1028.
        for (size_t p = 0; p < pictures.size(); ++p)
          drawing.Write(
              {u"<xdr:twoCellAnchor editAs=\"absolute\"><xdr:from><xdr:col>0</xdr:col><xdr:colOff>0</xdr:colOff>"
               u"<xdr:row>0</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>0</xdr:col><xdr:colOff>0"
               u"</xdr:colOff><xdr:row>0</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to><xdr:sp macro=\"\" textlink=\"\">"
               u"<xdr:nvSpPr><xdr:cNvPr id=\"",
               Int(static_cast<int64_t>(1025 + pictures.size() + p)), u"\" name=\"AutoShape ", Int(static_cast<int64_t>(p)),
               u"\"/><xdr:cNvSpPr><a:spLocks noChangeAspect=\"1\" noChangeArrowheads=\"1\"/></xdr:cNvSpPr></xdr:nvSpPr>"
               u"<xdr:spPr bwMode=\"auto\"><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/></a:xfrm>"
               u"<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:noFill/></xdr:spPr></xdr:sp>"
               u"<xdr:clientData fPrintsWithSheet=\"0\"/></xdr:twoCellAnchor>"},
              true);
        drawing.Write(u"</xdr:wsDr>", true);
        static_cast<TfrxBufferedFileStream*>(drawing.Stream())->Flush();
      }
    }

    // One twenty-fifth and a bit, that is 1 / 25.4: margins are in millimetres in the report and
    // in inches in the sheet, so 10 is written as 0.39.
    constexpr double kInch = 0.03937007874015748;
    sheet.Write({u"<pageMargins left=\"", Fixed2(Map.Margins.Left * kInch), u"\" right=\"",
                 Fixed2(Map.Margins.Right * kInch), u"\" top=\"", Fixed2(Map.Margins.Top * kInch), u"\" bottom=\"",
                 Fixed2(Map.Margins.Bottom * kInch), u"\" header=\"0\" footer=\"0\"/>", u"<pageSetup paperSize=\"",
                 Int(Map.PaperSize), u"\" firstPageNumber=\"0\" orientation=\"",
                 Map.PageOrientation == 1 ? u"landscape" : u"portrait",
                 u"\" useFirstPageNumber=\"1\" errors=\"blank\" horizontalDpi=\"300\" verticalDpi=\"300\"/>",
                 u"<headerFooter alignWithMargins=\"0\"/>"},
                true);
    // Breaks are written just for single-sheet output of up to 1024 pages, where pages would
    // otherwise run into each other.
    if (FSingleSheet && m.PagesCount() < 1025 && FExportPageBreaks) {
      std::vector<UnicodeString> breaks;
      int32_t j = 0;
      // A further sheet of a long report counts its breaks from its own first row.
      if (hasObjects && Map.FirstRow > 0)
        while (j < m.PagesCount() && m.GetPageBreak(j) < m.GetCellYPos(Map.FirstRow)) ++j;
      for (int32_t y = Map.FirstRow; y <= Map.LastRow && hasObjects; ++y)
        if (m.GetCellYPos(y) >= m.GetPageBreak(j)) {
          // A break's id is the number of rows above it. If a new page begins at grid row 40 of a
          // sheet that starts at 0, the id is 40 and the break falls below the fortieth row.
          breaks.push_back(u"<brk id=\"" + Int(y - Map.FirstRow) + u"\" max=\"16383\" man=\"1\"/>");
          ++j;
        }
      const UnicodeString count = Int(static_cast<int64_t>(breaks.size()));
      sheet.Write({u"<rowBreaks count=\"", count, u"\" manualBreakCount=\"", count, u"\">"}, true);
      for (const UnicodeString& b : breaks) sheet.Write({b, u"\r\n"}, true);
      sheet.Write(u"</rowBreaks>", true);
    }
    // The schema wants this element after the page setup and the row breaks, although the
    // drawing's files were made earlier.
    if (!pictures.empty()) sheet.Write(u"<drawing r:id=\"rId1\"/>", true);
    sheet.Write(u"</worksheet>", true);
    // Sends the rest of the buffer before the entry is closed; the sheet part's destructor would
    // throw it away.
    sheet.Flush();
    FZip->EndEntry();
  } catch (const Exception& E) {
    // The sheet is reported and left empty; the other sheets still make a workbook.
    try {
      // The half-written entry is taken back, so that the empty sheet can use the same name. If
      // the entry was never begun there is nothing to drop.
      if (begun) {
        FZip->DropEntry();
        FTruncate = true;
      }
      if (Declared) WriteEmptySheet(n);
    } catch (const Exception&) {
      // Not even the empty sheet could be written, so the workbook names a part that does not
      // exist. Later sheets are skipped and Finish deletes the output.
      FBroken = true;
    }
    Fail(E);
  }
}

// Supplies the smallest valid sheet under the name the workbook already lists, and brings the
// drawing files in the folder into line with it.
void TfrxXLSXExport::WriteEmptySheet(const UnicodeString& Number) {
  // What the failed sheet left of its drawing goes: the empty sheet has none. A drawing
  // declared for it stays a part of its own, without pictures.
  for (const UnicodeString& part : {u"xl/worksheets/_rels/sheet" + Number + u".xml.rels",
                                    u"xl/drawings/_rels/drawing" + Number + u".xml.rels"})
    DeleteFile(FDocFolder + part);
  if (std::find(FDrawingsDeclared.begin(), FDrawingsDeclared.end(), Number) != FDrawingsDeclared.end()) {
    // Writes over whatever the failed sheet had put into this file, so no shape refers to the
    // relationships just deleted.
    TfrxFileWriter drawing(FDocFolder + u"xl/drawings/drawing" + Number + u".xml");
    drawing.Write({kDeclaration, u"<xdr:wsDr xmlns:xdr=\"", kNsDrawing, u"\" xmlns:a=\"", kNsDrawingMain, u"\"/>"}, true);
    static_cast<TfrxBufferedFileStream*>(drawing.Stream())->Flush();
  }
  // Written straight into the package like a normal sheet, but without the shared buffer.
  TStream& entry = FZip->BeginEntry(*FOut, UnicodeToUtf8(u"xl/worksheets/sheet" + Number + u".xml"));
  const std::string xml = UnicodeToUtf8(UnicodeString(kDeclaration) + u"<worksheet xmlns=\"" + kNsMain +
                                        u"\"><sheetData/></worksheet>");
  entry.WriteBuffer(xml.data(), static_cast<int64_t>(xml.size()));
  FZip->EndEntry();
}

}  // namespace vemora
