/*
 * Runs FormatMaskText over masks with their values and compares the results as UTF-8.
 */
#include <gtest/gtest.h>

#include "platform/rtl/MaskUtils.h"

using namespace vemora;

namespace {

TEST(FormatMaskText, InsertsOrKeepsLiterals) {
  struct Case {
    const char* Mask;
    const char* Value;
    const char* Expected;
  } cases[] = {
      {"000-000;0;_", "123456", "123-456"},
      {"(999)000-0000;0", "5551234567", "(555)123-4567"},
      {"000-000;0", "12", "12 -   "},
      {"!999;0", "12", " 12"},
      {">LL<ll;0", "abCD", "ABcd"},
      {"00/00/0000;0", "05032024", "05.03.2024"},
      {"00:00;0", "1430", "14:30"},
      {"\\+0_000;0", "7999", "+7 999"},
      {"00/00/0000;1", "05032024", "05.03.2024"},
      {"00/00/0000;1", "05.03.2024", "05.03.2024"},
      {"000-000", "123-456", "123-456"},
  };
  // A second mask field of 0 means the value comes without literals. Missing characters become
  // blanks, on the left after an exclamation mark, and a slash is written as the date separator,
  // here a point.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Mask);
    EXPECT_EQ(UnicodeToUtf8(FormatMaskText(U8(c.Mask), U8(c.Value))), c.Expected);
  }
}

}  // namespace
