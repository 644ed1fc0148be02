// Templates and pictures built to break the readers: each must load cleanly or end in a clear
// error, in time and memory proportional to its size.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "ReportFixtures.h"
#include "platform/graphics/Graphic.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxMemoView.h"
#include "report/frxPages.h"
#include "report/frxPicture.h"
#include "report/frxReport.h"
#include "report/frxReportClasses.h"

namespace vemora::test {
namespace {

// Writes the lowest byte first, so 0x80000000 becomes 00 00 00 80. The string must already reach
// at least four bytes past the offset, as nothing is appended.
void PutLe32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

// An enhanced metafile header record with the given frame (hundredths of a millimetre).
std::string EmfHeader(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // All fields not set below stay zero.
  std::string b(108, '\0');
  PutLe32(b, 0, 1);     // header record
  PutLe32(b, 4, 108);   // its size
  // The cast keeps the bit pattern, so -1 is stored as four FF bytes and negative edges survive.
  PutLe32(b, 24, static_cast<uint32_t>(left));
  PutLe32(b, 28, static_cast<uint32_t>(top));
  PutLe32(b, 32, static_cast<uint32_t>(right));
  PutLe32(b, 36, static_cast<uint32_t>(bottom));
  PutLe32(b, 40, 0x464D4520u);  // signature
  PutLe32(b, 48, 108);          // file size
  return b;
}

// The attributes are pasted in as they are, so each argument must be empty or begin with a blank.
// MasterData1 lets a test see whether reading went on past the page's own attributes.
std::string Template(const std::string& rootAttributes, const std::string& pageAttributes) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n<TfrxReport Version=\"5.6.18\"" +
         rootAttributes + ">\r\n  <TfrxReportPage Name=\"Page1\"" + pageAttributes +
         ">\r\n    <TfrxMasterData Name=\"MasterData1\"/>\r\n  </TfrxReportPage>\r\n</TfrxReport>\r\n";
}

class HostileTemplates : public ::testing::Test {
 protected:
  // This runs before each test, so the registration has to bear being repeated in one process.
  void SetUp() override { frxRegisterReportClasses(); }
};

TEST_F(HostileTemplates, MetafileFrameAtTheEdgesOfTheIntegerRange) {
  // Left -1 and right 2^31 - 1 are 2^31 apart: the distance does not fit the header's own type.
  TfrxPicture picture;
  // The width is 2^31 hundredths of a millimetre, times 96 / 2540, which is 81164736.3 and rounds
  // down. The height of 2540 is one inch, hence 96 pixels.
  picture.SetGraphic(gkMetafile, EmfHeader(-1, 0, INT32_MAX, 2540));
  EXPECT_EQ(picture.Width(), 81164736);
  EXPECT_EQ(picture.Height(), 96);
  picture.SetGraphic(gkMetafile, EmfHeader(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN));
  // The distance is -(2^32 - 1), which gives about -162329472.57. The result is rounded to nearest
  // rather than cut off, and a reversed frame keeps its negative sign.
  EXPECT_EQ(picture.Width(), -162329473);
  EXPECT_EQ(picture.Height(), -162329473);

  // The metafile class reads the same header by its own route and has to arrive at the same size.
  TMetafile metafile;
  TMemoryStream stream(EmfHeader(-1, 0, INT32_MAX, 2540));
  metafile.LoadFromStream(stream);
  EXPECT_EQ(metafile.Width(), 81164736);
  EXPECT_EQ(metafile.Height(), 96);
}

TEST_F(HostileTemplates, BitmapHeightOfTheMostNegativeInteger) {
  std::string bmp(54, '\0');
  bmp[0] = 'B';
  bmp[1] = 'M';
  PutLe32(bmp, 14, 40);
  PutLe32(bmp, 18, 7);
  // The height field now holds -2^31, whose magnitude does not fit a signed 32-bit integer. The
  // largest positive value is expected in its place.
  PutLe32(bmp, 22, 0x80000000u);
  TfrxPicture picture;
  picture.SetGraphic(gkBitmap, bmp);
  EXPECT_EQ(picture.Width(), 7);
  EXPECT_EQ(picture.Height(), INT32_MAX);
  // An ordinary negative height marks rows stored from the top down, and the picture reports its
  // magnitude, 5.
  PutLe32(bmp, 22, static_cast<uint32_t>(-5));
  picture.SetGraphic(gkBitmap, bmp);
  EXPECT_EQ(picture.Height(), 5);
}

TEST_F(HostileTemplates, PageColumnsAboveTheLimitAreAnErrorAtLoad) {
  TfrxReport report;
  // In this mode the load error comes out as an exception the test can catch.
  report.EngineOptions()->SetNewSilentMode(simReThrow);
  UnicodeString message;
  try {
    LoadReportBytes(report, Template("", " Columns=\"2147483647\""));
  } catch (const Exception& e) {
    message = e.Message();
  }
  // Had nothing been thrown, the message would be empty and this check would fail.
  EXPECT_NE(message.find(u"Too many page columns: more than 1000 in Page1"), UnicodeString::npos)
      << UnicodeToUtf8(message);
  auto* page = dynamic_cast<TfrxReportPage*>(report.FindObject(u"Page1"));
  ASSERT_NE(page, nullptr);
  // The refused value leaves the page without columns or positions, and the band after it is still
  // loaded, so the error does not cut the reading short.
  EXPECT_EQ(page->Columns(), 0);
  EXPECT_EQ(page->ColumnPositions().Count(), 0);
  EXPECT_NE(report.FindObject(u"MasterData1"), nullptr);

  TfrxReport most;
  LoadReportBytes(most, Template("", " Columns=\"1000\""));
  page = dynamic_cast<TfrxReportPage*>(most.FindObject(u"Page1"));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Columns(), 1000);
  // There is one position per column, so the limit also bounds how much a short attribute can make
  // the page allocate.
  EXPECT_EQ(page->ColumnPositions().Count(), 1000);
  // The setter applies the same limit as the reader and keeps the previous value when it refuses.
  EXPECT_THROW(page->SetColumns(1001), Exception);
  EXPECT_EQ(page->Columns(), 1000);
}

// A position, size or other number that is NaN or infinite is refused when read: the load
// reports it with the property's name, and the object keeps a finite value.
TEST_F(HostileTemplates, NumbersThatAreNotFiniteAreAnErrorAtLoadNamingTheProperty) {
  // Property is the name expected in the message. It differs from the attribute for "l", the short
  // form, which must be reported as "Left".
  struct Case {
    const char* Attribute;
    const char* Property;
  };
  // The text 1e400 is a well-formed number but exceeds the range of a double, so it counts as
  // infinite.
  const Case cases[] = {{"Left=\"NaN\"", "Left"},           {"Top=\"INF\"", "Top"},
                        {"Width=\"1e400\"", "Width"},       {"Height=\"-INF\"", "Height"},
                        {"Frame.Width=\"NaN\"", "Frame.Width"}, {"l=\"NaN\"", "Left"}};
  for (const Case& c : cases) {
    // The memo already has a finite Left, Top, Width and Height, so in those cases the bad value
    // comes as a second attribute of the same element and must still be noticed.
    const std::string bytes =
        "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n<TfrxReport Version=\"5.6.18\">\r\n"
        "  <TfrxReportPage Name=\"Page1\">\r\n    <TfrxMasterData Name=\"MasterData1\" Height=\"20\">\r\n"
        "      <TfrxMemoView Name=\"Memo1\" Left=\"5\" Top=\"1\" Width=\"50\" Height=\"18\" " +
        std::string(c.Attribute) + " Text=\"0123456789\"/>\r\n    </TfrxMasterData>\r\n  </TfrxReportPage>\r\n</TfrxReport>\r\n";
    TfrxReport report;
    report.EngineOptions()->SetNewSilentMode(simReThrow);
    UnicodeString message;
    try {
      LoadReportBytes(report, bytes);
    } catch (const Exception& e) {
      message = e.Message();
    }
    EXPECT_NE(message.find(u"is not a finite number: " + Utf8ToUnicode(c.Property)), UnicodeString::npos)
        << c.Attribute << ": " << UnicodeToUtf8(message);
    auto* memo = dynamic_cast<TfrxMemoView*>(report.FindObject(u"Memo1"));
    ASSERT_NE(memo, nullptr) << c.Attribute;
    // Every number is checked in each case, so a refused value may not spoil a neighbouring one
    // either.
    for (double v : {memo->Left(), memo->Top(), memo->Width(), memo->Height(), memo->Frame()->Width()})
      EXPECT_TRUE(std::isfinite(v)) << c.Attribute;
  }
}

TEST_F(HostileTemplates, DeeplyNestedListInPropertyDataLoadsTheRest) {
  // An unknown binary property whose value opens 200,000 lists and never closes them.
  std::string hex = "044E6F7065";  // the name "Nope"
  hex.reserve(hex.size() + 400000);
  // Each "01" is one byte that opens another list inside the last, so a reader that calls itself
  // once per level would go 200,000 calls deep.
  for (int i = 0; i < 200000; ++i) hex += "01";
  TfrxReport report;
  LoadReportBytes(report, Template(" PropData=\"" + hex + "\"", ""));
  // The damaged data belongs to the root element, so finding the band shows that the pages below
  // it were read all the same.
  EXPECT_NE(report.FindObject(u"MasterData1"), nullptr);
}

}  // namespace
}  // namespace vemora::test
