/*
 * Checks how report styles, fonts and display formats become the XF, FONT and FORMAT records of a
 * workbook. A style object registers what it converts in the workbook and hands back an index; the
 * tests then flush the workbook and read the packed fields at that index. Style slots are numbered
 * from 0 up to the count given to the constructor, and one slot can hold several variants.
 */
#include <gtest/gtest.h>

#include <string>

#include "BiffRecords.h"
#include "export/common/frxExportMatrix.h"
#include "export/xls/BiffStyles.h"
#include "export/xls/BiffWorkbook.h"
#include "platform/graphics/Colors.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxFrame.h"
#include "report/frxHighlight.h"

using namespace vemora;
using namespace vemora::testing_tools;

namespace {

// The XF records the workbook writes, after its 16 defaults.
std::vector<std::string> CellXFs(TBiffWorkbook& wb) {
  std::vector<std::string> out;
  int n = 0;
  // The counter moves only on XF records, because the second condition is not evaluated for
  // others. Entry 0 of the result is therefore XF 16, and callers subtract 16 from the index they
  // hold.
  for (const TRec& r : WorkbookRecords(wb))
    if (r.Id == 0x00E0 && n++ >= 16) out.push_back(r.Data);
  return out;
}

std::string FormatText(TBiffWorkbook& wb, int index) {
  for (const TRec& r : WorkbookRecords(wb))
    if (r.Id == 0x041E && Le16(r.Data, 0) == index) {
      std::string s;
      // Bit 0 of the option byte marks wide text. For that, just the low byte of each character is
      // taken, which is enough for the plain Latin formats compared here.
      const bool wide = r.Data[4] & 1;
      for (size_t i = 5; i < r.Data.size(); i += wide ? 2 : 1) s += r.Data[i];
      return s;
    }
  // An index with no FORMAT record of its own ends up here, so a wrong index shows as a plain
  // mismatch.
  return "?";
}

TEST(BiffStyles, NumberFormats) {
  TBiffWorkbook wb;
  TfrxBiffStyles styles(1, &wb, 10);
  // These settings are shared beyond this test and shape the currency formats below, so they are
  // put back at the end.
  FormatSettings().CurrencyFormat = 3;
  const UnicodeString savedSymbol = FormatSettings().CurrencyString;
  FormatSettings().CurrencyString = u"R";
  EXPECT_EQ(FormatText(wb, styles.FormatIndex(u"%2.2n", fkNumeric)), "#,##0.00");
  EXPECT_EQ(FormatText(wb, styles.FormatIndex(u"%2.0f", fkNumeric)), "0");
  // General number display maps to format 0, which needs no FORMAT record, so the index itself is
  // compared.
  EXPECT_EQ(styles.FormatIndex(u"%g", fkNumeric), 0);
  EXPECT_EQ(FormatText(wb, styles.FormatIndex(u"%2.2m", fkNumeric)), "#,##0.00 R");
  EXPECT_EQ(FormatText(wb, styles.FormatIndex(u"%3d", fkNumeric)), "#.");
  EXPECT_EQ(FormatText(wb, styles.FormatIndex(u"dd.mm.yyyy", fkDateTime)), "dd.mm.yyyy");
  // The percent sign is escaped so that it is shown as text and does not multiply the value by
  // 100.
  EXPECT_EQ(FormatText(wb, styles.FormatIndex(u"0%", fkNumeric)), "0\\%");
  // A letter the conversion does not know leaves the format as it was given.
  EXPECT_EQ(FormatText(wb, styles.FormatIndex(u"%2.2q", fkNumeric)), "%2.2q");
  EXPECT_EQ(FormatText(wb, styles.FormatIndex(u"%x.yf", fkNumeric)), "%x.yf");
  EXPECT_EQ(styles.FormatIndex(u"", fkNumeric), 2);
  EXPECT_EQ(styles.FormatIndex(u"", fkDateTime), 22);
  EXPECT_EQ(styles.FormatIndex(u"", fkText), 0);
  FormatSettings().CurrencyFormat = TFormatSettings::Russian().CurrencyFormat;
  FormatSettings().CurrencyString = savedSymbol;
}

TEST(BiffStyles, RotationAlignmentBordersAndFill) {
  TBiffWorkbook wb;
  TfrxBiffStyles styles(8, &wb, 10);
  struct Case {
    int Rotation;
    uint8_t Written;
  };
  // Angles up to 90 are written as they are and negative ones as 90 plus their size, so -45 gives
  // 135. Full turns are removed first: 315 is -45 and 450 is 90. An angle of 180 is written as 0.
  const Case rotations[] = {{45, 45}, {-45, 135}, {315, 135}, {180, 0}, {0, 0}, {450, 90}};
  int index = 0;
  for (const Case& c : rotations) {
    TfrxIEMStyle st;
    st.Rotation = c.Rotation;
    st.Color = clNone;
    st.HAlign = haCenter;
    // Each case takes a slot of its own, 0 to 5; slots 6 and 7 serve the styles below, which makes
    // the eight asked for.
    const int xf = styles.AddStyle(index++, &st, true, false);
    EXPECT_EQ(uint8_t(CellXFs(wb)[size_t(xf - 16)][7]), c.Written) << c.Rotation;
  }
  // Rotated by 90: the vertical alignment becomes horizontal and the other way round.
  TfrxIEMStyle up;
  up.Rotation = 90;
  up.VAlign = vaBottom;
  up.HAlign = haLeft;
  up.Color = clNone;
  const int upXf = styles.AddStyle(6, &up, true, true);
  const std::string x = CellXFs(wb)[size_t(upXf - 16)];
  EXPECT_EQ(uint8_t(x[6]) & 0x07, 3);         // right
  EXPECT_EQ((uint8_t(x[6]) >> 4) & 0x07, 2);  // bottom
  EXPECT_EQ(uint8_t(x[8]) >> 6, 2);           // right to left
  // The same slot with another direction flag is a separate variant with its own XF.
  EXPECT_NE(styles.AddStyle(6, &up, true, false), upXf);
  EXPECT_EQ(styles.GetStyle(6, true, true), upXf);
  // A variant that was not added gives -1, while a slot number outside the table throws.
  EXPECT_EQ(styles.GetStyle(6, false, true), -1);
  EXPECT_THROW(styles.GetStyle(8, true, true), Exception);

  TfrxIEMStyle framed;
  framed.FrameTyp = (1 << ftLeft) | (1 << ftTop) | (1 << ftRight) | (1 << ftBottom);
  framed.LeftLine->SetWidth(2);
  framed.TopLine->SetWidth(1.5);
  framed.RightLine->SetWidth(3);
  framed.BottomLine->SetWidth(0);
  framed.BottomLine->SetColor(clRed);
  framed.Color = clYellow;
  const int framedXf = styles.AddStyle(7, &framed, true, false);
  const std::string f = CellXFs(wb)[size_t(framedXf - 16)];
  const uint32_t w1 = Le32(f, 10), w2 = Le32(f, 14);
  // Widths 1.5 and 2 both become a medium line, 3 a thick one and 0 none. Each side has four bits:
  // left, right, top, bottom from the lowest up.
  EXPECT_EQ(w1 & 0x0F, uint32_t(lsMedium));
  EXPECT_EQ((w1 >> 8) & 0x0F, uint32_t(lsMedium));
  EXPECT_EQ((w1 >> 4) & 0x0F, uint32_t(lsThick));
  EXPECT_EQ((w1 >> 12) & 0x0F, uint32_t(lsNone));
  // AddColor returns the existing index for a known colour, so it serves as a lookup here.
  EXPECT_EQ((w2 >> 7) & 0x7F, uint32_t(wb.AddColor(clRed)));  // the colour is registered anyway
  EXPECT_EQ(w2 >> 26, 1u);                                     // solid fill
  EXPECT_EQ(Le16(f, 18) & 0x7F, wb.AddColor(clYellow));
  EXPECT_EQ((Le16(f, 18) >> 7) & 0x7F, 65);
  // A picture cell: no fill.
  const int pictureXf = styles.AddStyle(7, &framed, false, false);
  const std::string p = CellXFs(wb)[size_t(pictureXf - 16)];
  EXPECT_EQ(Le32(p, 14) >> 26, 0u);
}

TEST(BiffStyles, FontsFromReportFonts) {
  TBiffWorkbook wb;
  TfrxBiffStyles styles(1, &wb, 10);
  TFont font;
  font.SetName(u"Courier New");
  font.SetPixelsPerInch(96);
  // At 96 pixels per inch 16 pixels are 16 * 72 / 96 = 12 points, stored in twentieths of a point
  // as 240.
  font.SetHeight(-16);  // 12 points
  font.SetStyle((1 << fsBold) | (1 << fsItalic) | (1 << fsUnderline));
  font.SetPitch(fpFixed);
  font.SetColor(clBlue);
  // Four default fonts exist, so this is the fifth, at position 4. Its number is 5 because the
  // BIFF format leaves font number 4 out. An equal font gets the same number again, while another
  // script position makes a new font.
  EXPECT_EQ(styles.CreateFont(&font, ssSuperscript), 5);
  EXPECT_EQ(styles.CreateFont(&font, ssSuperscript), 5);
  EXPECT_EQ(styles.CreateFont(&font, ssSubscript), 6);
  const TBiffFont* f = wb.Font(4);
  EXPECT_EQ(f->Data.Height, 240);
  EXPECT_EQ(f->Data.Options, 2);
  // Bold becomes the weight 700 and underline has its own field, which leaves italic alone in the
  // options.
  EXPECT_EQ(f->Data.Weight, 700);
  EXPECT_EQ(f->Data.Underline, 1);
  EXPECT_EQ(f->Data.Esc, feSuperScript);
  EXPECT_EQ(f->Data.Family, ffModern);
  EXPECT_EQ(f->Name, u"Courier New");
  EXPECT_EQ(f->Data.Color, 8);  // blue: the first colour registered
}

}  // namespace
