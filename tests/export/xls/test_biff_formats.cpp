/*
 * Pins down the bytes of the font, cell format and style records and the indexes a workbook hands
 * out. The record tests fill an object's fields, flush it through Written and compare hex text or
 * single bytes, at offsets that count the four-byte record header. The workbook tests add fonts,
 * number formats, strings, cell formats and colours and expect an equal item to get the index it
 * already has. The order of the calls matters there, as later indexes follow from earlier
 * additions.
 */
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

#include "BiffRecords.h"
#include "ExternalTools.h"
#include "export/xls/BiffFormats.h"
#include "export/xls/BiffWorkbook.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/FontEngine.h"

using namespace vemora;
using namespace vemora::testing_tools;

namespace {

std::string Written(TBiffObject& obj) {
  TBiffStream s(false);
  obj.Flush(s);
  return StreamBytes(s);
}

TEST(BiffFont, HeightIsClampedAndNameIsWide) {
  const std::pair<int, uint16_t> heights[] = {{19, 0}, {20, 20}, {240, 240}, {8191, 8191}, {8200, 8191}};
  for (auto [height, written] : heights) {
    TBiffFont f;
    f.Data.Height = height;
    EXPECT_EQ(Le16(Written(f), 4), written) << height;
  }
  TBiffFont f;
  // The default font traced: record 0x31 with 26 bytes, of which 14 are fixed fields (height 0xF0
  // = 240, weight 0x190 = 400) and 12 the name: a count of 5, a flag of 1 for two-byte characters
  // and the ten bytes of Arial.
  EXPECT_EQ(Hex(Written(f).data(), 4 + 14 + 12), "31001a00" "f000000000009001000000000000" "050141007200690061006c00");
}

TEST(BiffFont, AllFieldsAndTheHash) {
  TBiffFont f;
  f.Data.Options = 0x0A;
  f.Data.Color = 9;
  f.Data.Weight = 700;
  f.Data.Esc = feSubScript;
  f.Data.Underline = 1;
  f.Data.Family = ffSwiss;
  f.Data.Charset = 204;
  f.Name = u"Tahoma";
  const std::string b = Written(f);
  EXPECT_EQ(Hex(b.data() + 4, 14), "f0000a000900bc02" "0200" "01" "02" "cc" "00");
  TBiffFont g;
  g.Data = f.Data;
  g.Name = u"Tahoma";
  EXPECT_EQ(f.GetHashCode(), g.GetHashCode());
  EXPECT_TRUE(f.Equals(&g));
  g.Name = u"Arial";
  g.Hash = 0;
  EXPECT_FALSE(f.Equals(&g));
}

TEST(BiffFont, StrWidthMeasuresAtTheCellHeight) {
  TBiffFont f;
  EXPECT_EQ(f.StrWidth(u""), 0);
  const int digit = GetFontInstance(u"Arial", 24, 0).CharWidth(u'0');
  EXPECT_GT(digit, 0);
  EXPECT_EQ(f.StrWidth(u"0"), digit);
  EXPECT_EQ(f.StrWidth(u"000"), 3 * digit);
  TBiffFont bold;
  bold.Data.Weight = 700;
  EXPECT_GE(bold.StrWidth(u"Wide text"), f.StrWidth(u"Wide text"));
}

TEST(BiffXF, AlignmentBorderAndAttributeBytes) {
  struct Case {
    const char* Name;
    void (*Set)(TBiffXfData&);
    int Byte;
    uint8_t Expected;
  };
  // Byte 10 holds the alignment: 5 for justified, 8 for wrapping and 1 << 4 for centred make 0x1D.
  // Byte 13 holds the used attributes shifted by 2, which a style stores inverted: 2 becomes 8 and
  // then 0xF7, while a cell's 63 becomes 0xFC.
  const Case cases[] = {
      {"justified", [](TBiffXfData& d) { d.HAlign = xfhaJustified; d.WordWrap = false; }, 10, 0x05},
      {"wrap centred", [](TBiffXfData& d) { d.HAlign = xfhaJustified; d.VAlign = xfvaCentered; }, 10, 0x1D},
      {"style no attrs", [](TBiffXfData& d) { d.Prot = 5; d.UsedAttrs = 0; }, 13, 0xFF},
      {"style attr 2", [](TBiffXfData& d) { d.Prot = 5; d.UsedAttrs = 2; }, 13, 0xF7},
      {"cell all attrs", [](TBiffXfData& d) { d.Parent = 0; d.UsedAttrs = 63; }, 13, 0xFC},
      {"indent shrink rtl", [](TBiffXfData& d) { d.Indent = 3; d.Shrink = true; d.Direction = xftdRTL; }, 12, 0x93},
      {"both diagonals", [](TBiffXfData& d) { d.LTRB = d.LBRT = true; }, 17, 0xC0},
  };
  for (const Case& c : cases) {
    TBiffXF xf;
    c.Set(xf.Data);
    const std::string b = Written(xf);
    ASSERT_EQ(b.size(), 24u);
    EXPECT_EQ(uint8_t(b[c.Byte]), c.Expected) << c.Name;
  }
  TBiffXF xf;
  xf.Data.Font = 5;
  xf.Data.Format = 164;
  xf.Data.Parent = 0;
  xf.Data.L = {lsThin, 8};
  xf.Data.R = {lsMedium, 9};
  xf.Data.T = {lsDashed, 10};
  xf.Data.B = {lsDouble, 11};
  xf.Data.D = {lsHair, 12};
  xf.Data.Patt = 1;
  xf.Data.PattColor = 13;
  xf.Data.PattBgColor = 64;
  const std::string b = Written(xf);
  // Borders share bits: line styles 1 and 2 for left and right make 0x21, and their colours 8 + (9
  // << 7) = 0x0488. The last word is 13 + (64 << 7) = 0x200D. Words are written low byte first.
  EXPECT_EQ(Hex(b.data(), b.size()),
            "e0001400" "0500" "a400" "0100" "09" "00" "00" "00"
            "21638804" "8a05e304" "0d20");
}

TEST(BiffStyle, BuiltInAndUserDefined) {
  TBiffStyle normal;
  EXPECT_EQ(Hex(Written(normal).data(), 8), "9302040000800" "0ff");
  TBiffStyle user;
  user.XF = 17;
  user.Name = u"Total";
  const std::string b = Written(user);
  EXPECT_EQ(Hex(b.data(), b.size()), "93020a00" "1100" "0500" "00" "546f74616c");
}

// ---------------------------------------------------------------------------------------------
// Registration in the workbook

TEST(BiffWorkbook, FontIndexesSkipFour) {
  TBiffWorkbook wb;
  auto font = [](int height) {
    auto* f = new TBiffFont();
    f->Data.Height = height;
    return f;
  };
  EXPECT_EQ(wb.AddFont(font(200)), 5);
  EXPECT_EQ(wb.AddFont(font(300)), 6);
  EXPECT_EQ(wb.AddFont(font(300)), 6);
  EXPECT_EQ(wb.AddFont(font(240)), 7);  // equal to the defaults, which are not in the table
  EXPECT_EQ(wb.FontsCount(), 7);
  // Font takes a position in the table, which has no gap: four fonts are there from the start, so
  // the one added as index 5 sits at position 4.
  EXPECT_EQ(wb.Font(4)->Data.Height, 200);
  EXPECT_EQ(wb.Font(7), nullptr);
}

TEST(BiffWorkbook, NumberFormats) {
  TBiffWorkbook wb;
  EXPECT_EQ(wb.AddFormat(u"0.00"), 164);
  EXPECT_EQ(wb.AddFormat(u"#,##0"), 165);
  EXPECT_EQ(wb.AddFormat(u"0.00"), 164);
  EXPECT_EQ(wb.AddFormat(u""), 0);
  wb.SetFormat(200, u"dd.mm.yyyy");
  EXPECT_EQ(wb.AddFormat(u"dd.mm.yyyy", -1), 200);
  try {
    wb.AddFormat(u"0.0", 165);
    FAIL();
  } catch (const EBiffError& e) {
    EXPECT_STREQ(e.what(), "Format #165 already exists");
  }
}

TEST(BiffWorkbook, StringsAreSharedOncePerText) {
  TBiffWorkbook wb;
  EXPECT_EQ(wb.AddString(u"alpha"), 0u);
  EXPECT_EQ(wb.AddString(u"beta"), 1u);
  auto* rich = new TBiffUCS(u"alpha", true);
  rich->AddFormat(0, 5);
  // The text alone decides: the rich string gets the index of the plain one added earlier, and its
  // formatting run is not carried over to that entry.
  EXPECT_EQ(wb.AddString(rich), 0u);
  EXPECT_EQ(wb.SSTCount(), 2);
  EXPECT_EQ(wb.SSTItem(0)->RunsCount(), 0);
}

// Different items whose hash codes collide keep their own entries.
TEST(BiffWorkbook, CollidingHashCodesDoNotMerge) {
  std::unordered_map<uint32_t, int> seen;
  int a = -1, b = -1;
  auto make = [](int i) {
    auto* xf = new TBiffXF();
    xf->Data.Font = static_cast<uint16_t>(i & 0xFFFF);
    xf->Data.Format = static_cast<uint16_t>(i >> 16);
    xf->Data.Parent = 0;
    return xf;
  };
  // The low 16 bits of i go to Font and the rest to Format, so no two objects of the search are
  // equal and a repeated hash code is a true collision. With evenly spread 32-bit codes, two
  // million objects would give some 465 colliding pairs; the first one found ends the loop.
  for (int i = 0; i < 2000000 && a < 0; ++i) {
    std::unique_ptr<TBiffXF> xf(make(i));
    auto [it, fresh] = seen.emplace(xf->GetHashCode(), i);
    if (!fresh) {
      a = it->second;
      b = i;
    }
  }
  ASSERT_GE(a, 0) << "no colliding pair found";
  TBiffWorkbook wb;
  const int ia = wb.AddXF(make(a));
  const int ib = wb.AddXF(make(b));
  EXPECT_NE(ia, ib);
  EXPECT_EQ(wb.AddXF(make(b)), ib);
  EXPECT_EQ(wb.AddXF(make(a)), ia);
  EXPECT_EQ(wb.XFsCount(), 18);
}

TEST(BiffWorkbook, Palette) {
  TBiffWorkbook wb;
  EXPECT_EQ(wb.AddColor(clRed), 8);
  EXPECT_EQ(wb.AddColor(clRed), 8);
  EXPECT_EQ(wb.AddColor(RGB(1, 2, 3)), 9);
  // i * 4 runs from 40 to 252 and so stays within a byte; the 54 different colours fill entries 10
  // to 63.
  for (int i = 10; i < 64; ++i) EXPECT_EQ(wb.AddColor(RGB(uint8_t(i * 4), 100, 200)), i);
  EXPECT_EQ(wb.PalUsed(), 64);
  // Full: the nearest entry; entry 7 (cyan) takes part, entries 0 to 6 do not.
  EXPECT_EQ(wb.AddColor(RGB(0, 255, 254)), 7);
  EXPECT_EQ(wb.AddColor(RGB(254, 0, 0)), 8);
  // Equal distance to entries 10 and 11 (40 and 44): the lower index wins.
  EXPECT_EQ(wb.AddColor(RGB(42, 100, 200)), 10);
}

}  // namespace
