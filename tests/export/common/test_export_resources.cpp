/*
 * Checks the export resource rows from two sides. The first test reads them through the shared
 * lookup, with no set-up call of its own, so the rows must already have been registered when the
 * program starts. The second looks at the raw XML text they come from and pins its shape and row
 * count, then registers once more to show that a repeat does no harm.
 */
#include <gtest/gtest.h>

#include <string>

#include "export/common/frxrcExports.h"
#include "report/Resources.h"

using namespace vemora;

namespace {

TEST(ExportResources, NumericAndKeyedRowsAreThereAfterStartUp) {
  struct Case {
    const char16_t* key;
    const char16_t* text;
  };
  // Numbered rows are looked up by their digits as text, so 8850 and CSVExport go the same way.
  // Key 8011 gives its own digits back.
  for (const Case& c : {Case{u"ProgressWait", u"Подождите, пожалуйста"}, Case{u"CSVExport", u"CSV файл"},
                        Case{u"8850", u"Экспорт в CSV"}, Case{u"8851", u"CSV файл (*.csv)|*.csv"}, Case{u"8852", u".csv"},
                        Case{u"8853", u"Разделитель"}, Case{u"8302", u" Опции  "}, Case{u"8304", u"OEM-кодировка"},
                        Case{u"8706", u"Открыть после экспорта"}, Case{u"9200", u"Microsoft Excel 2007 XML"},
                        Case{u"9203", u"Microsoft Word 2007 XML"}, Case{u"ODSExportFilter", u"Open Document Таблица (*.ods)|*.ods"},
                        Case{u"9406", u"Composing BIFF file"},
                        Case{u"SheetRowsContinued", u"Лист вмещает %d строк: отчёт продолжен на следующих листах (всего листов: %d)."}, Case{u"PDFexport", u"Документ PDF"},
                        Case{u"9180", u"Попытка установить пароль длиной %d символов. Максимальная длина пароля равна %d символов."},
                        Case{u"8011", u"8011"}})
    EXPECT_EQ(frxResources().Get(c.key), c.text) << std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key));
  // The numeric lookup must find the same row as the key "8302", with its outer blanks kept.
  EXPECT_EQ(frxGet(8302), u" Опции  ");
  // The report's own table is still there beside it.
  EXPECT_EQ(frxGet(1), u"ОК");
}

TEST(ExportResources, TheTableIsOneLineOf277Rows) {
  const std::string_view xml = frxExportResourcesXML();
  EXPECT_EQ(xml.find('\n'), std::string_view::npos);
  EXPECT_EQ(xml.substr(0, 38), R"(<?xml version="1.1" encoding="utf-8"?>)");
  size_t rows = 0;
  // The blank after StrRes keeps longer tag names with the same start out of the count.
  for (size_t p = xml.find("<StrRes "); p != std::string_view::npos; p = xml.find("<StrRes ", p + 1)) ++rows;
  EXPECT_EQ(rows, 277u);
  frxRegisterExportResources();  // later calls add nothing twice
  EXPECT_EQ(frxGet(8852), u".csv");
}

}  // namespace
