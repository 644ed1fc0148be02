// The shipped template over a generated bill of materials must keep preparing into exactly the
// same prepared report: the golden file catches any change in what lands on the pages, their
// attributes and texts, whichever layer the change comes from (data, formatting, heights, store).
// After a deliberate change of the output, run the test with VEMORA_UPDATE_GOLDEN=1 and review the
// difference of the golden file.

#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "EngineTestReport.h"
#include "SqlTestDatabase.h"
#include "engine/frxDBXComponents.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

using namespace vemora;
using namespace vemora::test;

namespace {

constexpr const char* kGolden = VEMORA_TEST_DATA "/engine/bill_of_materials_prepared.za3";

// 20 sections, 60 products and 700 lines, made like the builder benchmark's data, with long names
// that stretch their rows and lines without a note.
std::string GeneratedData() {
  return ReadTextFile(VEMORA_SOURCE_DIR "/samples/schema.sql") +
         "BEGIN;"
         "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 20)"
         " INSERT INTO TbSections SELECT x, x, 'Раздел ' || x FROM c;"
         "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 60)"
         " INSERT INTO TbProducts SELECT x, (x % 20) + 1, 'ART-' || x,"
         " 'Лоток кабельный перфорированный ' || x || CASE WHEN x % 9 = 0 THEN"
         " ' с крышкой, оцинкованный, длина 3000 мм, для прокладки в производственных цехах'"
         " ELSE '' END, 'шт', 1.25 + x % 7 + (x % 3) * 0.005, 100 + x % 300 FROM c;"
         "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 700)"
         " INSERT INTO TbSpecification SELECT x, x, (x % 60) + 1, 1 + x % 13,"
         " CASE WHEN x % 5 = 0 THEN NULL ELSE 'Примечание ' || (x % 10) END FROM c;"
         "COMMIT;";
}

TEST(EngineGolden, BillOfMaterialsPreparesToTheSameReport) {
  frxRegisterReportClasses();
  frxRegisterDBXClasses();
  frxRegisterEngine();
  SqlTestDatabase db(GeneratedData());
  TfrxDBXComponents components(nullptr);
  components.SetDefaultDatabase(&db.Connection());

  TfrxReport report(nullptr);
  report.EngineOptions()->SetSilentMode(true);
  report.EngineOptions()->SetEnableThreadSafe(true);
  ASSERT_TRUE(report.LoadFromFile(Utf8ToUnicode(VEMORA_SOURCE_DIR "/samples/bill_of_materials.xml"), true));
  ASSERT_TRUE(report.PrepareReport(true)) << UnicodeToUtf8(report.Errors()->Text());
  ASSERT_GT(report.PreviewPages()->Count(), 10);

  TMemoryStream stream;
  report.PreviewPages()->SaveToStream(stream);
  std::string actual(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
  // The title carries the day of preparation.
  const std::string today = UnicodeToUtf8(FormatDateTime(u"dd.mm.yyyy", Date()));
  for (size_t at = actual.find(today); at != std::string::npos; at = actual.find(today, at))
    actual.replace(at, today.size(), "{TODAY}");

  if (const char* update = std::getenv("VEMORA_UPDATE_GOLDEN"); update && *update == '1') {
    std::ofstream(kGolden, std::ios::binary) << actual;
    GTEST_SKIP() << "golden file written: " << kGolden;
  }
  const std::string expected = ReadTextFile(kGolden);
  ASSERT_FALSE(expected.empty()) << "no golden file at " << kGolden;
  if (actual == expected) return;
  // Name the first differing line instead of dumping two large files.
  std::istringstream a(actual), e(expected);
  std::string la, le;
  int line = 1;
  while (std::getline(a, la) && std::getline(e, le) && la == le) ++line;
  FAIL() << "prepared report differs from the golden file at line " << line << "\nexpected: " << le
         << "\nactual:   " << la;
}

}  // namespace
