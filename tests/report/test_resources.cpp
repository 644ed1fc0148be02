/*
 * Checks the keyed text table of a report library together with the button and object image lists
 * and the glyphs that the same TfrxResources object serves. Most tests fill a fresh table from a
 * small document built by Table and read it back through Get, which hands back the key itself when
 * nothing is stored, so a returned key counts as "absent". Texts shared by the whole program are
 * read through frxResources(). Image tests draw their strips with Strip and hand them over
 * directly or register them by name; registration is process-wide, so checks for a missing strip
 * have to run before it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/forms/Buttons.h"
#include "platform/forms/Form.h"
#include "platform/rtl/Streams.h"
#include "report/Resources.h"
#include "report/Utils.h"
#include "platform/rtl/SysUtils.h"

using namespace vemora;

namespace {

// Wraps entries in a complete document with CRLF line ends. The closing tag is cut out of root: in
// the default root the first blank is at index 10, so substr(1, 9) gives "Resources", while
// "<Other>" gives "Other". root must therefore start with "<" and hold a blank or ">".
std::string Table(const std::string& entries, const std::string& header = "<?xml version=\"1.1\" encoding=\"utf-8\"?>",
                  const std::string& root = "<Resources CodePage=\"1251\">") {
  const std::string name = root.substr(1, root.find_first_of(" >") - 1);
  return header + "\r\n" + root + "\r\n" + entries + "\r\n</" + name + ">\r\n";
}

}  // namespace

// The first two rows ask for one key in two spellings, which shows that lookup ignores case.
// Numbers are ordinary text keys. Both sides are compared as UTF-8 so that a failure prints
// readable text.
TEST(BuiltInTable, KnownTexts) {
  struct Case {
    const char16_t* key;
    const char* text;
  };
  const Case cases[] = {
      {u"clErrors", "Были обнаружены следующие ошибки:"},
      {u"CLERRORS", "Были обнаружены следующие ошибки:"},
      {u"1", "ОК"},
      {u"2", "Отмена"},
      {u"mbError", "Ошибка"},
      {u"mbConfirm", "Подтверждение"},
      {u"mbInfo", "Информация"},
      {u"xrCantFindClass", "Не удалось найти класс"},
      {u"prDefault", "По умолчанию"},
      {u"clDSNotIncl", "(компонент не включен в Report.DataSets)"},
      {u"clUnknownVar", "Неизвестная переменная или поле БД:"},
      {u"clScrError", "Ошибка в скрипте %s: %s"},
      {u"clDSNotExist", "Набор данных \"%s\" не найден"},
      {u"clExprError", "Ошибка в выражении"},
      {u"clErrorInExp", "Error in Calc expression:"},
      {u"clCantRen", "Невозможно переименовать %s, объект был объявлен в родительском отчёте"},
      {u"clCirRefNotAllow", "Circular child reference is not allowed"},
      {u"clDupName", "Duplicate name"},
      {u"clDecompressError", "Ошибка распаковки данных"},
      {u"enUnconnHeader", "Не подключенный header/footer"},
      {u"enUnconnGroup", "Нет дата-бэнда для группы"},
      {u"enUnconnGFooter", "Нет заголовка группы"},
      {u"enBandPos", "Неправильно расположен бэнд:"},
      {u"prRunningFirst", "Первый проход: страница %d"},
      {u"prRunning", "Готовится страница %d"},
      {u"prPrinting", "Печатается страница %d"},
      {u"prExporting", "Экспорт страницы %d"},
      {u"clFirstPass", "Первый проход: страница "},
      {u"clPageOf", "Страница %d из %d"},
      {u"clCancel", "Отмена"},
      {u"clClose", "Закрыть"},
      {u"clNoPrinters", "В вашей системе не установлено принтеров"},
      {u"clOf", "из %d"},
      {u"clSaving", "Сохраняется файл..."},
      {u"clLoading", "Загружается файл..."},
      {u"clZA3files", "Готовый отчет"},
      {u"clStrNotFound", "Текст не найден"},
      {u"dbNotConn", "Компонент %s не подключен к данным"},
      {u"dbFldNotFound", "Поле не найдено:"},
      {u"SLangNotFound", "Язык '%s' не найден"},
      {u"SInvalidLanguage", "Ошибка в описании языка"},
      {u"SIdRedeclared", "Идентификатор переопределен: "},
      {u"SUnknownType", "Неизвестный тип: "},
      {u"SIncompatibleTypes", "Несовместимые типы"},
      {u"SIdUndeclared", "Неопределенный идентификатор: "},
      {u"SClassRequired", "Ожидается класс"},
      {u"SIndexRequired", "Ожидается индекс"},
      {u"SStringError", "Строка не имеет свойств или методов"},
      {u"SClassError", "Класс %s не содержит свойства по умолчанию"},
      {u"SArrayRequired", "Ожидается массив"},
      {u"SVarRequired", "Ожидается переменная"},
      {u"SNotEnoughParams", "Недостаточно параметров"},
      {u"STooManyParams", "Слишком много параметров"},
      {u"SLeftCantAssigned", "Левая часть выражения не может быть присвоена"},
      {u"SForError", "Переменная цикла FOR должна быть числовой"},
      {u"SEventError", "Обработчик события должен быть процедурой"},
      {u"clComprPreparedRepFilter", "Compressed prepared report (*.za3)|*.za3"},
      {u"zmPageWidth", "По ширине"},
      {u"zmWholePage", "Страница целиком"},
      {u"prVirtual", "Виртуальный"},
      {u"prCustom", "Пользовательский"},
      {u"pgDefault", "По умолчанию"},
      {u"uCm", "см"},
      {u"uInch", "in"},
      {u"ppOdd", "Нечетные страницы"},
      {u"poReverse", "Обратный (9-1)"},
      {u"dupSimpl", "Не использовать"},
      {u"pmJoin", "Объединять маленькие страницы"},
      {u"100", "Предварительный просмотр"},
      {u"9", "Введите номера и/или диапазоны страниц, разделенные запятыми. Например, 1,3,5-12"},
      {u"153", "Страница"},
      {u"510", "Файл печати (*.prn)|*.prn"},
      {u"600", "Раскрыть все"},
      {u"601", "Свернуть все"},
      {u"414", "Применить ко всем страницам"},
      {u"MasterData", "MasterData"},
      {u"Code39 Extended", "Code39 Extended"},
      {u"UPC Supp5", "UPC Supp5"},
      {u"2_5_interleaved", "2_5_interleaved"},
  };
  for (const auto& c : cases) EXPECT_EQ(UnicodeToUtf8(frxResources().Get(c.key)), c.text) << UnicodeToUtf8(c.key);
}

TEST(BuiltInTable, HoldsEveryListedKey) {
  // A set, so overlapping ranges would shrink it. The ranges add up as 9 + 43 + 4 + 15 + 1 + 7 +
  // 15 + 11 + 2 = 107, which is checked before the keys are used.
  std::set<UnicodeString> keys;
  auto add = [&](int from, int to) {
    for (int i = from; i <= to; ++i) keys.insert(Utf8ToUnicode(std::to_string(i)));
  };
  add(1, 9);
  add(100, 142);
  add(150, 153);
  add(200, 214);
  add(216, 216);
  add(300, 306);
  add(400, 414);
  add(500, 510);
  add(600, 601);
  EXPECT_EQ(keys.size(), 107u);
  TfrxResources table;
  table.AddXML(frxBuiltInResourcesRu());
  EXPECT_EQ(table.CP(), 1251u);
  for (const auto& key : keys) {
    // An absent key would come back unchanged, so a text that differs from its key proves the
    // entry is there.
    EXPECT_NE(table.Get(key), key) << UnicodeToUtf8(key);
  }
  // 236 entries: every StrRes element of the document is a distinct key.
  const std::string doc(frxBuiltInResourcesRu());
  // The trailing blank in the search text keeps other element names that start the same way out of
  // the count, and p + 1 moves past the current match so the loop ends.
  size_t count = 0;
  for (size_t p = doc.find("<StrRes "); p != std::string::npos; p = doc.find("<StrRes ", p + 1)) ++count;
  EXPECT_EQ(count, 236u);
}

// Get falls back to the key and drops one leading "!" from it. The functions taking a number go
// through the same lookup with the decimal text as key, so 5000 comes back as "5000".
TEST(Resources, MissingKeysGiveTheKeyWithoutExclamationMark) {
  EXPECT_EQ(frxResources().Get(u"noSuchKey"), u"noSuchKey");
  EXPECT_EQ(frxResources().Get(u"99999"), u"99999");
  EXPECT_EQ(frxResources().Get(u"!absent"), u"absent");
  EXPECT_EQ(frxResTextById(1), u"ОК");
  EXPECT_EQ(frxResTextById(5000), u"5000");
  EXPECT_EQ(frxGet(2), u"Отмена");
}

// The mark is dropped from a stored text as well, not just from a key that is handed back.
TEST(Resources, StoredTextLosesLeadingExclamationMark) {
  TfrxResources r;
  r.Add(u"k", u"!text");
  EXPECT_EQ(r.Get(u"k"), u"text");
}

// A second document replaces the keys it holds and leaves the others, so "2" keeps its built-in
// text. AddW overrides in the same way, the last writer winning.
TEST(Resources, LaterTableOverridesKeyByKey) {
  TfrxResources r;
  r.AddXML(frxBuiltInResourcesRu());
  r.AddXML(Table("<StrRes Name=\"1\" Text=\"Okay\"/>"));
  EXPECT_EQ(r.Get(u"1"), u"Okay");
  EXPECT_EQ(r.Get(u"2"), u"Отмена");
  r.AddW(u"1", u"Again");
  EXPECT_EQ(r.Get(u"1"), u"Again");
}

// A line is split at its first "=", so "a=b=c" stores "b=c" under "a". Both CRLF and U+2028 end a
// line. An empty value and a line without "=" read back as their key, just like an absent entry.
TEST(Resources, AddStringsTakesKeyValueLines) {
  TfrxResources r;
  r.AddStrings(u"a=b=c\r\nnovalue=\r\n=nokey\r\nplain\nx=y\u2028z=w");
  EXPECT_EQ(r.Get(u"a"), u"b=c");
  EXPECT_EQ(r.Get(u"novalue"), u"novalue");
  EXPECT_EQ(r.Get(u"plain"), u"plain");
  EXPECT_EQ(r.Get(u"x"), u"y");
  EXPECT_EQ(r.Get(u"z"), u"w");
  r.Clear();
  EXPECT_EQ(r.Get(u"a"), u"a");
}

TEST(Resources, DocumentForms) {
  struct Case {
    std::string document;
    const char16_t* key;
    UnicodeString text;
  };
  // In the first row one pass turns "&#38;#34;" into "&#34;" and the next into a quote;
  // "&amp;amp;" becomes "&amp;" and then "&". The last two rows show that keys and attribute names
  // match regardless of case, and that Text may stand before Name.
  const Case cases[] = {
      // Comments and content between elements are skipped; a Text is decoded twice.
      {Table("<!-- note --><StrRes Name=\"q\" Text=\"&#38;#34;x&#38;#34; &amp;amp; &lt;\"/> text"), u"q",
       u"\"x\" & <"},
      // Other child names add nothing; grandchildren named StrRes do not count.
      {Table("<Other Name=\"o\" Text=\"no\"/><Group><StrRes Name=\"g\" Text=\"no\"/></Group>"
             "<StrRes Name=\"after\" Text=\"yes\"/>"),
       u"after", u"yes"},
      {Table("<StrRes Name=\"Key With Blank\" Text=\"x\"/>"), u"key with blank", u"x"},
      {Table("<StrRes Text=\"t\" name=\"lower\"/>"), u"lower", u"t"},
  };
  for (const auto& c : cases) {
    TfrxResources r;
    r.AddXML(c.document);
    EXPECT_EQ(r.Get(c.key), c.text) << c.document;
  }
  // A root with another name is accepted without an exception, yet its entries are not stored,
  // even with a valid code page.
  TfrxResources r;
  r.AddXML(Table("<StrRes Name=\"o\" Text=\"no\"/>", "<?xml version=\"1.0\" encoding=\"utf-8\"?>",
                 "<Other CodePage=\"1251\">"));
  EXPECT_EQ(r.Get(u"o"), u"o");
}

// Read in code page 1251 the bytes D0 9B are two characters, Р and ›; the same two bytes taken as
// UTF-8 are the single letter Л, U+041B, which is what has to come out. A standalone attribute in
// the header makes no difference.
TEST(Resources, OldVersionTextsAreReadThroughTheAnsiPage) {
  // An old document stores attribute text in the ANSI page; a text holding UTF-8 bytes written that
  // way decodes as UTF-8 at the end.
  const std::string doc = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Resources CodePage=\"1251\">"
                          "<StrRes Name=\"k\" Text=\"\xD0\x9B\"/></Resources>";
  TfrxResources r;
  r.AddXML(doc);
  EXPECT_EQ(r.Get(u"k"), u"Л");
  const std::string standalone = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n"
                                 "<Resources CodePage=\"1251\"><StrRes Name=\"k\" Text=\"\xD0\x9B\"/></Resources>";
  r.AddXML(standalone);
  EXPECT_EQ(r.Get(u"k"), u"Л");
}

// A missing code page and one that is not a number raise the same exception. The failed load adds
// no entry and keeps the earlier ones, so the page has to be settled before entries are stored.
TEST(Resources, CodePageIsRequiredAndNumeric) {
  for (const std::string root : {"<Resources>", "<Resources CodePage=\"abc\">"}) {
    TfrxResources r;
    r.Add(u"kept", u"yes");
    EXPECT_THROW(r.AddXML(Table("<StrRes Name=\"a\" Text=\"b\"/>", "<?xml version=\"1.1\"?>", root)), EConvertError);
    EXPECT_EQ(r.Get(u"kept"), u"yes");
    EXPECT_EQ(r.Get(u"a"), u"a");
  }
  // A table without entries still sets the code page.
  TfrxResources r;
  r.AddXML(Table("", "<?xml version=\"1.1\"?>", "<Resources CodePage=\"866\">"));
  EXPECT_EQ(r.CP(), 866u);
}

// The first document lacks the XML header, the second breaks off inside a tag after an attribute,
// and the third ends before its tag is closed. Each has to give the same message; an exception of
// a type outside Exception would escape the handler and fail the test.
TEST(Resources, MalformedDocumentsRaise) {
  for (const std::string doc : {"<Resources CodePage=\"1251\"></Resources>",
                                "<?xml version=\"1.1\"?><Resources CodePage=\"1251\"><StrRes Name=\"a\" <",
                                "<?xml version=\"1.1\"?><Resources CodePage=\"1251\"><StrRes Name=\"a\""}) {
    TfrxResources r;
    try {
      r.AddXML(doc);
      FAIL() << doc;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Invalid file format");
    }
  }
}

TEST(Resources, ScriptMessagesFollowTheTable) {
  TfrxResources r;
  TfrxResources::TfrxScriptMessages got;
  int calls = 0;
  // The handler is called at once on being set, which is why the count is already 1 before a table
  // is loaded. Its argument is copied into got, so the messages can be inspected after the call.
  r.SetOnUpdateFSResources([&](const TfrxResources::TfrxScriptMessages& m) {
    got = m;
    ++calls;
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(got[0], u"SLangNotFound");  // no table yet: the key is the message
  r.AddXML(frxBuiltInResourcesRu());
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(got[0], u"Язык '%s' не найден");
  EXPECT_EQ(got[16], u"Обработчик события должен быть процедурой");
  // Even a document whose root is not accepted triggers the handler again, so callers should
  // expect a call per load and not per change.
  r.AddXML(Table("", "<?xml version=\"1.1\"?>", "<Other>"));
  EXPECT_EQ(calls, 3);
}

// A file that does not exist is ignored, whereas a malformed document raises. The temporary file
// can be deleted right after loading because the texts are already in the table.
TEST(Resources, FilesAndLanguages) {
  TfrxResources r;
  r.LoadFromFile(u"/nonexistent/table.xml");  // nothing happens
  const UnicodeString name = Utf8ToUnicode(testing::TempDir()) + u"/table.xml";
  WriteFileBytes(name, Table("<StrRes Name=\"f\" Text=\"из файла\"/>"));
  r.LoadFromFile(name);
  EXPECT_EQ(r.Get(u"f"), u"из файла");
  DeleteFile(name);
  EXPECT_EQ(r.HelpFile(), u"ZORavu.chm");
  r.Help(u"TfrxDialogPage");  // no help viewer: nothing happens
  r.Help();
  // Starts at 1 to compare neighbours, so a list of zero or one language passes trivially. The
  // order ignores case, as AnsiCompareText does.
  for (int i = 1; i < r.Languages().Count(); ++i)
    EXPECT_LE(AnsiCompareText(r.Languages()[i - 1], r.Languages()[i]), 0);
}

TEST(Resources, LanguageFilesBesideTheLibraryAreListed) {
  // The list is taken from the folder of the module that holds this code: here the test program's.
  const std::string folder = UnicodeToUtf8(frxModulePath());
  const std::string files[] = {folder + "zz_german.frc", folder + "ZZ_ENGLISH.FRC", folder + "zz_notes.txt"};
  for (const auto& f : files) WriteFileBytes(Utf8ToUnicode(f), "x");
  // The folder is scanned during construction: the files must exist before this line, and the
  // names stay listed although the files are removed on the next one.
  TfrxResources r;
  for (const auto& f : files) std::filesystem::remove(f);
  // IndexOf gives -1 for an absent name. Files are listed without their extension, which is
  // matched in either case: "ZZ_ENGLISH.FRC" is found as "Zz_english", while the .txt file is left
  // out.
  EXPECT_GE(r.Languages().IndexOf(u"Zz_english"), 0);
  EXPECT_GE(r.Languages().IndexOf(u"Zz_german"), 0);
  EXPECT_LT(r.Languages().IndexOf(u"Zz_english"), r.Languages().IndexOf(u"Zz_german"));
  for (int i = 0; i < r.Languages().Count(); ++i) EXPECT_EQ(r.Languages()[i].find(u"notes"), UnicodeString::npos);
}

namespace {

// A strip of Count tiles of Size pixels, each filled with its own colour over a fuchsia ground.
std::unique_ptr<TBitmap> Strip(int Count, int Size) {
  auto bmp = std::make_unique<TBitmap>(Count * Size, Size);
  TCanvas& c = bmp->Canvas();
  c.Brush().SetStyle(bsSolid);
  c.Brush().SetColor(clFuchsia);
  c.FillRect(TRect{0, 0, Count * Size, Size});
  for (int i = 0; i < Count; ++i) {
    // Grey values read the same in either byte order. Tile 1 gets 0x202020; up to 15 tiles stay
    // within the three colour bytes.
    c.Brush().SetColor(static_cast<TColor>(0x101010 * (i + 1)));
    // The two-pixel inset leaves a fuchsia frame, so a corner shows the ground and the middle
    // shows the tile's colour.
    c.FillRect(TRect{i * Size + 2, 2, i * Size + Size - 2, Size - 2});
  }
  return bmp;
}

}  // namespace

// A failed first use is not remembered: the same r that raised for a missing strip fills its lists
// once the strip is registered. The failing calls must come first, as registering cannot be undone
// here.
TEST(Resources, ImageListsFillFromTheirStripsOnFirstUse) {
  TfrxResources r;
  // Only the strips somebody registered exist.
  EXPECT_THROW(
      {
        try {
          r.MainButtonImages();
        } catch (const Exception& e) {
          EXPECT_EQ(e.Message(), u"Resource DesgnButtons not found");
          // Rethrown so that the surrounding EXPECT_THROW still sees the exception after its
          // message was checked.
          throw;
        }
      },
      Exception);
  EXPECT_THROW(r.ObjectImages(), Exception);
  EXPECT_THROW(r.WizardImages(), Exception);
  frxRegisterImageStrip(u"DesgnButtons", [] { return Strip(3, 16); });
  frxRegisterImageStrip(u"WizardButtons", [] { return Strip(2, 32); });
  ASSERT_EQ(r.MainButtonImages().Count(), 3);
  EXPECT_EQ(r.DisabledButtonImages().Count(), 3);
  EXPECT_EQ(r.MainButtonImages().MaskColor(1), clFuchsia);
  EXPECT_EQ(const_cast<TBitmap*>(r.MainButtonImages().GetBitmap(1))->Canvas().Pixel(8, 8), 0x202020);
  // The disabled copies are grey: (r + g + b) / 3 + 150.
  EXPECT_EQ(const_cast<TBitmap*>(r.DisabledButtonImages().GetBitmap(1))->Canvas().Pixel(8, 8), 0xB6B6B6);
  ASSERT_EQ(r.WizardImages().Count(), 2);
  EXPECT_EQ(r.WizardImages().Width(), 32);
  // Setting more appends; with Clear the list starts again.
  r.SetButtonImages(*Strip(2, 16));
  // Three images came from the registered strip and two were appended, giving 5.
  EXPECT_EQ(r.MainButtonImages().Count(), 5);
  r.SetButtonImages(*Strip(1, 16), true);
  EXPECT_EQ(r.MainButtonImages().Count(), 1);
  // The disabled list is refilled along with the main one; the two must stay the same length
  // because one index serves both.
  EXPECT_EQ(r.DisabledButtonImages().Count(), 1);
  r.SetObjectImages(*Strip(4, 16));
  // No strip of object images was registered, so this list raised at the start of the test; once
  // set by hand it is served without looking for a strip.
  EXPECT_EQ(r.ObjectImages().Count(), 4);
}

namespace {

// What an image of the list looks like drawn on olive.
TColor OnOlive(const TImageList& list, int index, int x, int y) {
  auto* image = const_cast<TBitmap*>(list.GetBitmap(index));
  const TColor c = image->Canvas().Pixel(x, y);
  // A pixel of the mask colour counts as transparent and lets the olive ground show.
  return c == list.MaskColor(index) ? clOlive : c;
}

}  // namespace

TEST(Resources, SetGlyphJoinsTheMainAndDisabledImagesOnOlive) {
  TfrxResources r;
  r.SetButtonImages(*Strip(3, 16), true);
  TForm form;
  auto* button = new TSpeedButton(&form);
  button->SetBounds(0, 0, 24, 24);
  r.SetGlyph(*button, 1);
  EXPECT_EQ(button->NumGlyphs(), 2);
  TBitmap& glyph = button->Glyph();
  // Two images of 16 pixels side by side: the left half is the enabled look, the right half the
  // disabled one.
  ASSERT_EQ(glyph.Width(), 32);
  ASSERT_EQ(glyph.Height(), 16);
  // Compares both halves in one pass, the right one shifted by 16. ASSERT stops at the first wrong
  // pixel, so a bad glyph gives one message and not hundreds.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      ASSERT_EQ(glyph.Canvas().Pixel(x, y), OnOlive(r.MainButtonImages(), 1, x, y)) << x << "," << y;
      ASSERT_EQ(glyph.Canvas().Pixel(16 + x, y), OnOlive(r.DisabledButtonImages(), 1, x, y)) << x << "," << y;
    }
  EXPECT_EQ(glyph.Canvas().Pixel(8, 8), 0x202020);
  // x = 24 is column 8 of the right half. The tile's 0x20 is 32, and 32 + 150 = 182, or 0xB6.
  EXPECT_EQ(glyph.Canvas().Pixel(24, 8), 0xB6B6B6);
  EXPECT_EQ(glyph.Canvas().Pixel(0, 0), clOlive);
  EXPECT_EQ(glyph.Canvas().Pixel(16, 15), clOlive);

  // The button shows the right half while disabled, the olive ground letting its face through.
  for (bool enabled : {true, false}) {
    button->SetEnabled(enabled);
    const UnicodeString file = Utf8ToUnicode(testing::TempDir()) + u"/speed-button.png";
    ASSERT_TRUE(button->SaveScreenshot(file));
    TPngImage png;
    png.LoadFromFile(file);
    TBitmap shot;
    shot.Assign(png);
    // A 16-pixel image centred in a 24-pixel button starts at (24 - 16) / 2 = 4, so 4 + 8 is the
    // middle of the tile.
    EXPECT_EQ(shot.Canvas().Pixel(4 + 8, 4 + 8), enabled ? 0x202020 : 0xB6B6B6);
    // (4, 4) is the glyph's olive corner and (2, 2) lies outside the glyph, so equal colours mean
    // the olive was treated as transparent.
    EXPECT_EQ(shot.Canvas().Pixel(4, 4), shot.Canvas().Pixel(2, 2));
    EXPECT_NE(shot.Canvas().Pixel(4, 4), clOlive);
  }
}

TEST(Resources, SetGlyphOfAnIndexTheListsLackIsOliveThroughout) {
  TfrxResources r;
  r.SetButtonImages(*Strip(3, 16), true);
  TForm form;
  // The list holds indexes 0 to 2, so 3 is the first one past the end. A bad index raises nothing
  // and still yields a glyph of full width.
  for (int index : {-1, 3, 1000}) {
    auto* button = new TSpeedButton(&form);
    r.SetGlyph(*button, index);
    TBitmap& glyph = button->Glyph();
    ASSERT_EQ(glyph.Width(), 32);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x) ASSERT_EQ(glyph.Canvas().Pixel(x, y), clOlive) << index << ": " << x << "," << y;
  }
}

