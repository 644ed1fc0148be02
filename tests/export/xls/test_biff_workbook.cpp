/*
 * Checks what a workbook writes around its sheets: the global records, the shared string table,
 * pictures and encryption. Sheets are filled first and then added, and a flush turns everything
 * into one record stream that the tests split and read by offset. Pictures and strings are kept
 * once in the workbook and referred to by index from the sheets. The encryption tests derive the
 * keys independently with MD5 and RC4 and decrypt the result, so writer and check share no key
 * code except the hash and cipher primitives.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BiffRecords.h"
#include "ExternalTools.h"
#include "export/xls/BiffRC4.h"
#include "export/xls/BiffWorkbook.h"
#include "platform/crypto/CryptoHash.h"
#include "platform/crypto/CryptoRC4.h"
#include "export/xls/Escher.h"
#include "platform/graphics/Graphic.h"
#include "platform/rtl/Clock.h"

using namespace vemora;
using namespace vemora::testing_tools;

namespace {

std::vector<uint16_t> Ids(const std::vector<TRec>& recs) {
  std::vector<uint16_t> ids;
  for (const TRec& r : recs) ids.push_back(r.Id);
  return ids;
}

// Gives the record number nth, counted from 0 among those with this id, or null when there are too
// few. The pointer leads into the vector, which therefore has to outlive it.
const TRec* Find(const std::vector<TRec>& recs, uint16_t id, int nth = 0) {
  for (const TRec& r : recs)
    if (r.Id == id && nth-- == 0) return &r;
  return nullptr;
}

TEST(BiffWorkbookGlobals, EmptyWorkbookRecordSequence) {
  TBiffWorkbook wb;
  // A workbook without sheets can be flushed and still writes its full set of globals.
  const auto recs = WorkbookRecords(wb);
  std::vector<uint16_t> expected = {0x0809, 0x00E1, 0x00C1, 0x00E2, 0x005C, 0x0042, 0x0161, 0x013D, 0x0019,
                                    0x0012, 0x0013, 0x01AF, 0x01BC, 0x003D, 0x0040, 0x008D, 0x0022, 0x000E,
                                    0x01B7, 0x00DA, 0x0031, 0x0031, 0x0031, 0x0031};
  for (int i = 0; i < 16; ++i) expected.push_back(0x00E0);
  for (uint16_t id : {0x0293, 0x0092, 0x0160, 0x008C, 0x000A}) expected.push_back(id);
  EXPECT_EQ(Ids(recs), expected);
  EXPECT_EQ(Find(recs, 0x013D)->Data, "");
  EXPECT_EQ(Hex(Find(recs, 0x003D)->Data.data(), 18), "0000" "0000" "f03c" "fe1f" "3800" "0000" "0000" "0100" "9001");
  const std::string& access = Find(recs, 0x005C)->Data;
  // The field has a fixed size of 112 bytes: four leading bytes and padding with spaces.
  EXPECT_EQ(access, std::string("\x02\0\0\0", 4) + std::string(108, ' '));
  // The default formats: 0 to 14 style formats, 15 the default cell format.
  EXPECT_EQ(Hex(Find(recs, 0x00E0, 0)->Data.data(), 20), "0000" "0000" "f5ff" "09" "00" "00" "03" "00000000" "00000000" "0000");
  EXPECT_EQ(Hex(Find(recs, 0x00E0, 1)->Data.data(), 20), "0000" "0000" "f5ff" "09" "00" "00" "f7" "00000000" "00000000" "0000");
  EXPECT_EQ(Hex(Find(recs, 0x00E0, 15)->Data.data(), 20), "0000" "0000" "0100" "09" "00" "00" "00" "00000000" "00000000" "0000");
  const std::string& palette = Find(recs, 0x0092)->Data;
  // A two-byte count of 56 (0x38) and four bytes for each colour, written in full even when no
  // colour is registered.
  EXPECT_EQ(palette.size(), 2u + 56 * 4);
  EXPECT_EQ(palette, std::string("\x38\0", 2) + std::string(224, '\0'));
}

TEST(BiffWorkbookGlobals, SheetsStringsAndPositions) {
  TBiffWorkbook wb;
  const int red = wb.AddColor(0x0000FF);
  // Indexes below 8 lie outside the written palette, so the first registered colour is 8 and takes
  // entry 0 of the record.
  EXPECT_EQ(red, 8);
  EXPECT_EQ(wb.AddFormat(u"0.00"), 164);
  for (int s = 0; s < 3; ++s) {
    auto* sheet = new TBiffSheet(&wb);
    sheet->Name = u"Лист" + UnicodeString(1, char16_t(u'1' + s));
    // Each cell registers its text anew. "Shared" comes three times and keeps one index, while
    // each "Own" text is new.
    sheet->AddCell(new TBiffTextCell(0, 0, 15, wb.AddString(u"Shared")));
    sheet->AddCell(new TBiffTextCell(1, 0, 15, wb.AddString(u"Own " + UnicodeString(1, char16_t(u'A' + s)))));
    EXPECT_EQ(wb.AddSheet(sheet), s);
  }
  // Counts every registration, repeats included: two for each of three sheets. The table itself
  // holds four texts.
  EXPECT_EQ(wb.StringsCount(), 6);
  wb.LinkTable()->GetInternalSheetRef(u"Лист3");
  wb.LinkTable()->GetInternalSheetRef(u"Elsewhere");
  // Asking for a known name again gives its first reference back instead of adding one.
  EXPECT_EQ(wb.LinkTable()->GetInternalSheetRef(u"Лист3"), 0);
  TBiffStream stream(false);
  wb.Flush(stream);
  const std::string bytes = StreamBytes(stream);
  const auto recs = SplitRecords(bytes);
  EXPECT_EQ(Hex(Find(recs, 0x013D)->Data.data(), 6), "010002000300");
  EXPECT_EQ(Hex(Find(recs, 0x041E)->Data.data(), Find(recs, 0x041E)->Data.size()), "a400" "0400" "00" "302e3030");
  EXPECT_EQ(Hex(Find(recs, 0x0092)->Data.data(), 6), "3800" "ff000000");
  for (int s = 0; s < 3; ++s) {
    const TRec* bs = Find(recs, 0x0085, s);
    const uint32_t pos = Le32(bs->Data, 0);
    // The position counts from the start of the whole stream and must hit the sheet's BOF. Six
    // bytes on, past the header and the version, stands the type 0x0010 for a worksheet.
    EXPECT_EQ(Le16(bytes, pos), 0x0809);
    EXPECT_EQ(Le16(bytes, pos + 6), 0x0010);
    EXPECT_EQ(Hex(bs->Data.data() + 4, 5), "0000" "05" "01" "1b");  // visible worksheet, 5 wide characters
  }
  const TRec* sst = Find(recs, 0x00FC);
  // The total of six references comes first, then the four different texts.
  EXPECT_EQ(Le32(sst->Data, 0), 6u);
  EXPECT_EQ(Le32(sst->Data, 4), 4u);
  EXPECT_EQ(Hex(sst->Data.data() + 8, 9), "0600" "00" "536861726564");
  EXPECT_EQ(Hex(Find(recs, 0x01AE)->Data.data(), 4), "0300" "0104");
  // Two references of three fields each. The first names sheet 2 twice, as first and last of its
  // range. The second, for a name no sheet has, points at sheet 0.
  EXPECT_EQ(Hex(Find(recs, 0x0017)->Data.data(), 14), "0200" "0000" "0200" "0200" "0000" "0000" "0000");
  // Without a password there is no FILEPASS record (0x002F).
  EXPECT_EQ(Find(recs, 0x002F), nullptr);
  EXPECT_EQ(recs[1].Id, 0x00E1);
}

// ---------------------------------------------------------------------------------------------
// Pictures

std::string TinyPng() {
  // A valid 1x1 PNG is not needed here: the storage treats the bytes as opaque.
  return std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, 'p');
}

TEST(BiffWorkbookGlobals, ManyStringsKeepTheirIndexesAndTexts) {
  // Enough text to fill several of the blocks the texts are packed in, one text longer than a
  // block, and every text registered twice: the second time gives the first index back.
  TBiffWorkbook wb;
  std::vector<UnicodeString> texts;
  for (int i = 0; i < 30000; ++i) texts.push_back(u"Строка номер " + Utf8ToUnicode(std::to_string(i)) + u" x");
  texts.push_back(UnicodeString(300000, u'ж'));
  texts.push_back(u"");
  // ASSERT stops at the first wrong index; EXPECT could report thousands of them.
  for (size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(wb.AddString(texts[i]), i);
  // Going backwards asks for each text at a different distance from its first registration, so the
  // lookup cannot lean on recent entries.
  for (size_t i = texts.size(); i-- > 0;) ASSERT_EQ(wb.AddString(texts[i]), i);
  ASSERT_EQ(wb.SSTCount(), static_cast<int>(texts.size()));
  for (size_t i = 0; i < texts.size(); i += 997) EXPECT_EQ(wb.SSTItem(static_cast<int>(i))->Data(), texts[i]);
  // Steps of 997 reach 29,910 and then pass the end, so the text longer than a block needs a check
  // of its own.
  EXPECT_EQ(wb.SSTItem(30000)->Data(), texts[30000]);
  TBiffStream stream(false);
  wb.Flush(stream);
  const auto recs = SplitRecords(StreamBytes(stream));
  const TRec* sst = Find(recs, 0x00FC);
  ASSERT_NE(sst, nullptr);
  // Registering all texts a second time adds nothing to the count of different texts.
  EXPECT_EQ(Le32(sst->Data, 4), texts.size());
}

TEST(BiffPictures, OnePictureOnThreeSheetsIsStoredOnce) {
  TBiffWorkbook wb;
  for (int s = 0; s < 3; ++s) {
    auto* sheet = new TBiffSheet(&wb);
    TMemoryStream png(TinyPng());
    // The same bytes arrive through a new stream each time and still get index 0, so pictures are
    // matched by content.
    const int index = wb.AddBitmap(ebkPNG, png);
    EXPECT_EQ(index, 0);
    TEscherShape* shape = sheet->AddDrawing();
    shape->Image = index;
    shape->Pos.Left = 1;
    shape->Pos.Top = 2;
    shape->Pos.Right = 3;
    shape->Pos.Bottom = 4;
    // The middle sheet shows the picture twice, which tells shapes and references apart in the
    // counts below.
    if (s == 1) sheet->AddDrawing()->Image = index;
    wb.AddSheet(sheet);
  }
  EXPECT_EQ(wb.Escher().Images.Count(), 1);
  // Counts the three AddBitmap calls, not the four shapes that use the picture.
  EXPECT_EQ(wb.Escher().GetImage(0)->RefCount, 3);
  // Each sheet has its own range of 1,024 shape ids, starting at 1024 for the first, and the group
  // shape takes the start of the range. The second sheet's pictures are therefore 2049 and 2050.
  EXPECT_EQ(wb.Sheet(0)->DrawingGroup()->GetShape(0)->Id, 1025u);
  EXPECT_EQ(wb.Sheet(1)->DrawingGroup()->GetShape(1)->Id, 2050u);
  const auto recs = WorkbookRecords(wb);
  const std::string& dgg = Find(recs, 0x00EB)->Data;
  // Drawing-group container, FDGG.
  EXPECT_EQ(Hex(dgg.data(), 8), "0f0000f0" + Hex(dgg.data() + 4, 4));
  EXPECT_EQ(Le32(dgg, 4), dgg.size() - 8);
  EXPECT_EQ(Hex(dgg.data() + 8, 8), "000006f0" "28000000");
  EXPECT_EQ(Le32(dgg, 16), 4u * 1024 + 1);
  EXPECT_EQ(Le32(dgg, 20), 4u);
  // One group shape for each sheet is counted along with the pictures: 2, 3 and 2.
  EXPECT_EQ(Le32(dgg, 24), 2u + 3 + 2);
  EXPECT_EQ(Le32(dgg, 28), 3u);
  // Blip store, then the FBSE: picture record length n + 17, FBSE size field n + 25.
  const size_t bstore = 16 + 40;
  EXPECT_EQ(Hex(dgg.data() + bstore, 4), "1f0001f0");
  const size_t fbse = bstore + 8;
  EXPECT_EQ(Hex(dgg.data() + fbse, 4), "620007f0");
  // 36 bytes of entry, the 8-byte header of the picture record, 16 of MD5, one marker byte and the
  // 108 bytes of the picture.
  EXPECT_EQ(Le32(dgg, fbse + 4), 36u + 8 + 108 + 17);
  EXPECT_EQ(uint8_t(dgg[fbse + 8]), 6);
  EXPECT_EQ(Le32(dgg, fbse + 8 + 20), 108u + 25);
  EXPECT_EQ(Le32(dgg, fbse + 8 + 24), 3u);  // reference count
  const size_t blip = fbse + 8 + 36;
  // The length 0x7d is 125: digest, marker and picture. The size field above counts the 8-byte
  // header too and gives 133.
  EXPECT_EQ(Hex(dgg.data() + blip, 8), "006e1ef0" "7d000000");
  uint8_t md5[16];
  TCryptoHash::Hash("MD5", md5, 16, TinyPng());
  EXPECT_EQ(Hex(dgg.data() + blip + 8, 16), Hex(md5, 16));
  EXPECT_EQ(uint8_t(dgg[blip + 24]), 0xFF);
  // Default properties and split-menu colours close the container.
  const size_t opt = blip + 8 + 125;
  EXPECT_EQ(Hex(dgg.data() + opt, 26), "3300" "0bf0" "12000000" "bf00" "08000800" "8101" "41000008" "c001" "40000008");
  EXPECT_EQ(Hex(dgg.data() + opt + 26, 8), "40001ef1" "10000000");
  // The menu colours, 8 bytes of header and 16 of data, must be the very end, so nothing follows
  // unnoticed.
  EXPECT_EQ(opt + 26 + 24, dgg.size());

  // The second sheet's drawing: FDG, group shape, two picture shapes.
  // It is split after each shape's client data, and the shape's OBJ record follows each part.
  std::string d;
  // The sheets write 1, 2 and 1 drawing parts, so parts 2 and 3 belong to the second sheet. The
  // counter moves on every drawing record, as its increment stands before the range test.
  int parts = 0;
  for (size_t i = 0; i < recs.size(); ++i)
    if (recs[i].Id == 0x00EC && ++parts >= 2 && parts <= 3) {
      d += recs[i].Data;
      ASSERT_EQ(recs[i + 1].Id, 0x005D);
      // Object ids start at 1 within the sheet: part 2 carries object 1 and part 3 object 2.
      EXPECT_EQ(Hex(recs[i + 1].Data.data(), recs[i + 1].Data.size()),
                "1500" "1200" "0800" + std::string(parts == 2 ? "0100" : "0200") + "1160" + std::string(24, '0') +
                    "0700" "0200" "ffff" "0800" "0200" "0100" "0000" "0000");
    }
  EXPECT_EQ(parts, 4);
  EXPECT_EQ(Hex(d.data(), 4), "0f0002f0");
  // Drawing 2 has three shapes, the group included, and 0x0802 (2050) is the last id in use.
  EXPECT_EQ(Hex(d.data() + 8, 16), "200008f0" "08000000" "03000000" "02080000");
  // The drawing's container header (8) and its FDG (16) end at 24. Two more container headers put
  // the group's bounds at 40, and its 24 and 16 bytes of records put the first picture shape at
  // 80.
  const size_t fspgr = 24 + 8 + 8, sp = fspgr + 24 + 16;
  EXPECT_EQ(Hex(d.data() + 24, 16), "0f0003f0" + Hex(d.data() + 28, 4) + "0f0004f0" "28000000");
  EXPECT_EQ(Hex(d.data() + fspgr, 24), "010009f0" "10000000" + std::string(32, '0'));
  EXPECT_EQ(Hex(d.data() + fspgr + 24, 16), "02000af0" "08000000" "00080000" "05000000");
  EXPECT_EQ(Hex(d.data() + sp, 8), "0f0004f0" "40000000");
  EXPECT_EQ(Hex(d.data() + sp + 8, 16), "b2040af0" "08000000" "01080000" "00080000");
  // Picture references count from 1, so image 0 is written as 1. Property 0x0104 appears as 0x4104
  // because it is marked as a picture reference.
  EXPECT_EQ(Hex(d.data() + sp + 24, 14), "1300" "0bf0" "06000000" "0441" "01000000");
  EXPECT_EQ(Hex(d.data() + sp + 38, 8), "000010f0" "12000000");
  // The corners follow as left 1, top 2, right 3 and bottom 4, each with a zero offset inside its
  // cell.
  EXPECT_EQ(Hex(d.data() + sp + 46, 18), "0000" "0100" "0000" "0200" "0000" "0300" "0000" "0400" "0000");
  EXPECT_EQ(Hex(d.data() + sp + 64, 8), "000011f0" "00000000");
  // Each picture shape takes 72 bytes, an 8-byte header and 0x40 of data, and the second one ends
  // the drawing.
  EXPECT_EQ(sp + 2 * 72, d.size());
}

TEST(BiffPictures, MetafilesCarryTheirBoundsAndSize) {
  // An enhanced-metafile header whose frame is 2,540 x 1,270 (0.01 mm): 96 x 48 pixels.
  std::string emf(108, '\0');
  auto put = [&emf](size_t at, uint32_t v) {
    // Writes the value least significant byte first, as the metafile header needs it on any
    // machine.
    for (int i = 0; i < 4; ++i) emf[at + i] = char(v >> (8 * i));
  };
  put(0, 1);
  put(4, 108);
  // 2,540 hundredths of a millimetre are one inch, hence 96 pixels at 96 per inch. Half of that is
  // 48.
  put(32, 2540);
  put(36, 1270);
  put(40, 0x464D4520u);
  put(48, 108);
  TMetafile mf;
  TMemoryStream src(emf);
  mf.LoadFromStream(src);
  TBiffWorkbook wb;
  EXPECT_EQ(wb.AddMetafile(mf), 0);
  EXPECT_EQ(wb.AddMetafile(mf), 0);
  TEscherBlip* blip = wb.Escher().GetImage(0);
  // Adding an equal metafile again raises the reference count and stores nothing new.
  EXPECT_EQ(blip->RefCount, 2);
  TEscherStream tree;
  blip->Flush(tree);
  TMemoryStream out;
  tree.Flush(out);
  const std::string b = out.DataString();
  EXPECT_EQ(Hex(b.data(), 8), "220007f0" + Hex(b.data() + 4, 4));
  // 108 bytes of metafile, 34 of metafile header, 16 of digest and 8 of record header make 166.
  // The record length below, 0x9e (158), leaves its own header out.
  EXPECT_EQ(Le32(b, 8 + 20), 108u + 34 + 24);
  EXPECT_EQ(Hex(b.data() + 44, 8), "403d1af0" "9e000000");
  // The size 108, the bounds 0, 0, 96, 48, then the size in EMU: 914,400 for one inch and 457,200
  // for half. The stored size is again 108, because the data is not compressed.
  EXPECT_EQ(Hex(b.data() + 52 + 16, 34),
            "6c000000" "00000000" "00000000" "60000000" "30000000" "e0f30d00" "f0f90600" "6c000000" "fe" "fe");
  EXPECT_EQ(b.substr(52 + 16 + 34), emf);
}

TEST(BiffPictures, PropertiesAreSortedById) {
  TEscherPropList props;
  props.Add(0x0181)->Value = 1;
  props.Add(0x0104)->Blip = true;
  // The same id a second time does not replace the first: both are written, in the order they were
  // added.
  props.Add(0x0181)->Value = 2;
  props.Add(0x00BF)->Complex = true;
  TEscherStream tree;
  props.Flush(tree);
  TMemoryStream out;
  tree.Flush(out);
  // Sorting goes by the bare id: 0x00BF comes first although its complex flag makes it 0x80BF in
  // the output. Four properties of six bytes give the length 0x18.
  EXPECT_EQ(Hex(out.Memory(), out.Size()),
            "4300" "0bf0" "18000000" "bf80" "00000000" "0441" "00000000" "8101" "01000000" "8101" "02000000");
}

TEST(BiffPictures, NoPicturesNoDrawingRecords) {
  TBiffWorkbook wb;
  auto* sheet = new TBiffSheet(&wb);
  sheet->AddCell(new TBiffNumberCell(0, 0, 15, 1));
  wb.AddSheet(sheet);
  const auto recs = WorkbookRecords(wb);
  EXPECT_EQ(Find(recs, 0x00EB), nullptr);
  EXPECT_EQ(Find(recs, 0x00EC), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Encryption, checked against the key schedule computed here step by step.

struct TKeys {
  // The part of the key material that stays the same for the whole stream; the block number is
  // what varies.
  uint8_t Trunc[5];
  void Block(uint32_t block, TCryptoRC4& rc4) const {
    uint8_t material[9];
    std::memcpy(material, Trunc, 5);
    // The block number goes in as four bytes, lowest first, after the five fixed ones, and the MD5
    // of these nine bytes is the key. Init starts the key stream afresh for each block.
    for (int i = 0; i < 4; ++i) material[5 + i] = uint8_t(block >> (8 * i));
    uint8_t key[16];
    TCryptoHash::Hash("MD5", key, 16, material, 9);
    rc4.Init(key, 16);
  }
};

TKeys DeriveKeys(const std::u16string& password, const uint8_t* salt) {
  std::string pw;
  // Each character goes in as two bytes, low byte first, in the form the password bytes are given
  // to the cipher in the tests below.
  for (char16_t c : password) pw += {char(c), char(c >> 8)};
  uint8_t h0[16];
  TCryptoHash::Hash("MD5", h0, 16, pw);
  std::string buf;
  // Five bytes of the password's digest and the 16 of the salt, repeated 16 times, make 336 bytes
  // for the second digest.
  for (int i = 0; i < 16; ++i) buf += std::string(reinterpret_cast<char*>(h0), 5) + std::string(reinterpret_cast<const char*>(salt), 16);
  uint8_t h1[16];
  TCryptoHash::Hash("MD5", h1, 16, buf);
  TKeys k;
  std::memcpy(k.Trunc, h1, 5);
  return k;
}

// Decrypts a record stream in place the way a reader does: every byte with the key stream
// byte of its own offset, headers and the clear bytes of the listed records left alone.
std::string Decrypt(const std::string& bytes, const TKeys& keys) {
  std::string out = bytes;
  std::string ks;
  // Covers the whole stream in blocks of 1,024 bytes: 1,030 bytes need blocks 0 and 1.
  for (uint32_t b = 0; b * 1024 < bytes.size(); ++b) {
    TCryptoRC4 rc4;
    keys.Block(b, rc4);
    std::string block(1024, '\0');
    // Encrypting zeros yields the key stream itself, because RC4 combines it with the data by
    // exclusive or.
    rc4.Encrypt(block.data(), 1024);
    ks += block;
  }
  // The encrypted bytes can be split into records since the headers stay readable.
  for (const TRec& r : SplitRecords(bytes)) {
    size_t plain = 0;
    if (r.Id == 0x0809 || r.Id == 0x002F || r.Id == 0x00E1) plain = r.Data.size();
    // The sheet's stream position stays readable; the rest of the record does not.
    if (r.Id == 0x0085) plain = 4;
    // Clear bytes use up their share of the key stream too, so the index is the offset in the
    // stream and not a running count of decrypted bytes.
    for (size_t i = plain; i < r.Data.size(); ++i) out[r.Offset + 4 + i] ^= ks[r.Offset + 4 + i];
  }
  return out;
}

TEST(BiffEncryption, FilePassAndBlockBoundaries) {
  TBiffRC4 rc4;
  // Twelve bytes for six characters of two bytes each. The length has to be given because the text
  // contains zeros.
  rc4.Prepare("s\0e\0c\0r\0e\0t\0", 12);
  TBiffStream s(false);
  s.AddBOF(BIFF_BOF_GLOBALS);
  rc4.Flush(s);  // 20 + 58 bytes
  // Fills up to 1,020, so that the next header ends at 1,024 and its data starts exactly with
  // block 1.
  std::string filler(1020 - 78 - 4, 'f');
  s.AddRecord(0x0042, filler.data(), static_cast<int>(filler.size()));
  ASSERT_EQ(s.Size(), 1020);
  s.AddRecord(0x0043, "0123456789", 10);
  s.AddRecord(0x0085, "\x10\x20\x30\x40\x00\x00\x01\x00\x41", 9);
  // Taken before the stream is encrypted in place, as there is nothing to compare with afterwards.
  const std::string clear = StreamBytes(s);
  rc4.EncryptStream(s);
  const std::string enc = StreamBytes(s);
  const auto recs = SplitRecords(enc);
  EXPECT_EQ(recs[1].Id, 0x002F);
  EXPECT_EQ(Hex(recs[1].Data.data(), 6), "010001000100");
  EXPECT_EQ(Hex(recs[1].Data.data() + 6, 16), Hex(rc4.Salt(), 16));
  EXPECT_EQ(enc.substr(0, 78), clear.substr(0, 78));
  EXPECT_EQ(enc.substr(1020, 4), clear.substr(1020, 4));  // headers stay
  EXPECT_NE(enc.substr(1024, 10), clear.substr(1024, 10));
  EXPECT_EQ(enc.substr(1034, 8), clear.substr(1034, 8));  // BOUNDSHEET header and position
  EXPECT_NE(enc.substr(1042, 5), clear.substr(1042, 5));

  const TKeys keys = DeriveKeys(u"secret", rc4.Salt());
  // Block 1 starts at offset 1,024: the record's data takes its first 10 key bytes.
  TCryptoRC4 block1;
  keys.Block(1, block1);
  std::string data = enc.substr(1024, 10);
  block1.Encrypt(data.data(), 10);
  EXPECT_EQ(data, "0123456789");
  EXPECT_EQ(Decrypt(enc, keys), clear);

  // The verifier: decrypted with block 0's key, its MD5 is the decrypted hash.
  TCryptoRC4 block0;
  keys.Block(0, block0);
  uint8_t vh[32];
  std::memcpy(vh, recs[1].Data.data() + 22, 32);
  // Both halves are decrypted in one run: the hash was encrypted with key bytes 16 to 31, so a
  // fresh start for it would give wrong bytes.
  block0.Encrypt(vh, 32);
  uint8_t md5[16];
  TCryptoHash::Hash("MD5", md5, 16, vh, 16);
  EXPECT_EQ(Hex(md5, 16), Hex(vh + 16, 16));
  // Differs in the case of one letter, which is enough to make the verifier fail.
  const TKeys wrong = DeriveKeys(u"Secret", rc4.Salt());
  TCryptoRC4 other;
  wrong.Block(0, other);
  // The buffer was decrypted in place above and has to be loaded again.
  std::memcpy(vh, recs[1].Data.data() + 22, 32);
  other.Encrypt(vh, 32);
  TCryptoHash::Hash("MD5", md5, 16, vh, 16);
  EXPECT_NE(Hex(md5, 16), Hex(vh + 16, 16));
}

TEST(BiffEncryption, WorkbookWithPasswordIsDecryptable) {
  for (bool cached : {false, true}) {
    TBiffWorkbook wb;
    auto* sheet = new TBiffSheet(&wb);
    for (int r = 0; r < 300; ++r) sheet->AddCell(new TBiffTextCell(uint16_t(r), 0, 15, wb.AddString(u"Row text")));
    wb.AddSheet(sheet);
    // Set after the sheets are filled but before the flush, which is when the records are written.
    wb.SetPassword(u"пароль");
    TBiffStream stream(cached);
    wb.Flush(stream);
    const std::string enc = StreamBytes(stream);
    const auto recs = SplitRecords(enc);
    EXPECT_EQ(recs[1].Id, 0x002F);
    const std::string clear = Decrypt(enc, DeriveKeys(u"пароль", wb.Cipher()->Salt()));
    const auto plain = SplitRecords(clear);
    const TRec* sst = Find(plain, 0x00FC);
    ASSERT_NE(sst, nullptr);
    // 300 cells refer to a single text, and both counts read correctly only after decryption with
    // the right keys.
    EXPECT_EQ(Le32(sst->Data, 0), 300u);
    EXPECT_EQ(Le32(sst->Data, 4), 1u);
    const uint32_t pos = Le32(Find(plain, 0x0085)->Data, 0);
    // The position survives encryption, so it still leads to the sheet's BOF.
    EXPECT_EQ(Le16(clear, pos), 0x0809);
  }
}

TEST(BiffEncryption, SaltsComeFromTheRandomSource) {
  TBiffRC4 a, b;
  EXPECT_NE(Hex(a.Salt(), 16), Hex(b.Salt(), 16));
  std::string first, second;
  {
    // Fixes the random source for this scope. The same seed in the next scope has to give the same
    // salt.
    TScopedRandom fixed(7);
    first = Hex(TBiffRC4().Salt(), 16);
  }
  {
    TScopedRandom fixed(7);
    second = Hex(TBiffRC4().Salt(), 16);
  }
  EXPECT_EQ(first, second);
  TBiffWorkbook wb;
  wb.SetPassword(u"x");
  EXPECT_NE(wb.Cipher(), nullptr);
  wb.SetPassword(u"");
  EXPECT_EQ(wb.Cipher(), nullptr);
  // With no cipher set, the FILEPASS record is gone and its place after the BOF goes to the next
  // global record.
  EXPECT_EQ(WorkbookRecords(wb)[1].Id, 0x00E1);
}

}  // namespace
