// Templates made of every view class: a load and a save give back the same bytes, the stored
// pictures of every kind survive byte for byte, and the template form of the view properties.

#include <gtest/gtest.h>

#include <cstdlib>

#include "ViewTestSupport.h"
#include "platform/rtl/Streams.h"

namespace vemora::test {
namespace {

// Base fixture for the tests here. PictureKinds derives from it too, so its parameterised cases
// get the same class registration before each run.
class ViewTemplates : public ::testing::Test {
 protected:
  void SetUp() override { RegisterViewTestClasses(); }

  // Loads the bytes into a report the caller owns and returns what that report saves afterwards.
  // The caller keeps the report, so it can check the errors and objects too, or load into the same
  // one again.
  static std::string Reload(const std::string& bytes, TViewsReport& into) {
    TMemoryStream in(bytes);
    into.LoadFromStream(in);
    return SaveBytes(into);
  }
};

TEST_F(ViewTemplates, EveryViewClassLoadsAndSavesByteIdentical) {
  TViewsReport built;
  BuildAllViews(built);
  const std::string first = SaveBytes(built);

  TViewsReport loaded;
  const std::string second = Reload(first, loaded);
  // The dump comes before the first expectation, so both files exist to be compared when the round
  // trip fails.
  if (std::getenv("VEMORA_DUMP")) {
    WriteFileBytes(u"/tmp/views_first.xml", first);
    WriteFileBytes(u"/tmp/views_second.xml", second);
  }
  // Comparing inside EXPECT_TRUE keeps a failure from printing two whole templates, which
  // EXPECT_EQ would do.
  EXPECT_TRUE(first == second);
  EXPECT_EQ(loaded.FErrors.Count(), 0) << UnicodeToUtf8(loaded.FErrors.Text());
  // Loading twice gives the same tree, not a second copy of every object.
  const size_t count = loaded.AllObjects().size();
  EXPECT_TRUE(Reload(first, loaded) == first);
  EXPECT_EQ(loaded.AllObjects().size(), count);
  EXPECT_EQ(count, built.AllObjects().size());

  // The stored fixture is what this build writes, and it reads back unchanged.
  const std::string fixture = ViewsDataPath("all_views.xml");
  // With this variable set the fixture is overwritten before it is read, so the comparison with
  // the stored bytes only checks the write itself. Run without it to see whether a change altered
  // the format.
  if (std::getenv("VEMORA_WRITE_FIXTURES")) WriteFileBytes(Utf8ToUnicode(fixture), first);
  const std::string stored = ReadFileBytes(Utf8ToUnicode(fixture));
  EXPECT_TRUE(first == stored);
  TViewsReport fromFile;
  EXPECT_TRUE(Reload(stored, fromFile) == stored);
}

TEST_F(ViewTemplates, EveryPublishedPropertyDiffersFromANewObject) {
  // Every stored published property of every object in the fixture is written, i.e. holds a
  // value other than its default (defaults are left out of templates).
  TViewsReport built;
  BuildAllViews(built);
  for (TfrxComponent* c : built.AllObjects()) {
    if (c->Name() == u"Memo2" || !c->InheritsFrom(u"TfrxView")) continue;
    TMemoryStream ms;
    TfrxXMLSerializer ser(&ms);
    ser.SetOwner(&built);
    const UnicodeString text = ser.ObjToXML(c);
    for (const TPropInfo& p : c->ClassInfo().Props()) {
      if (!p.IsStored(c)) continue;
      // A class-valued property has no attribute of its own name; its parts are written under
      // dotted names such as Frame.Typ, so the search below would not find it.
      if (p.Kind == TTypeKind::tkWideStrings || p.Kind == TTypeKind::tkClass) continue;
      // A brush fill may be missing from the text, as it counts as the default fill type.
      if (p.Name == u"FillType" && dynamic_cast<TfrxView*>(c)->FillType() == ftBrush) continue;
      // The leading space and the equals sign make this match a whole name: " Width=" is not found
      // inside " Frame.LeftLine.Width=", where a dot comes before Width.
      EXPECT_NE(text.find(u" " + p.Name + u"="), UnicodeString::npos)
          << UnicodeToUtf8(c->Name()) << "." << UnicodeToUtf8(p.Name);
    }
  }
}

// One stored picture: the file to load, the kind and size it must report, and the class name that
// must stand before its data in the template.
struct PictureCase {
  const char* file;
  TfrxGraphicKind kind;
  const char* className;
  int width, height;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from ViewTemplates.
class PictureKinds : public ViewTemplates, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(PictureKinds, SurviveLoadAndSaveByteIdentical) {
  const PictureCase& c = GetParam();
  const std::string file = ReadFileBytes(Utf8ToUnicode(ViewsDataPath(c.file)));
  TViewsReport r;
  auto* page = new TTestPage(&r);
  page->SetName(u"Page1");
  auto* pic = new TfrxPictureView(page);
  pic->SetName(u"Picture1");
  pic->Picture()->LoadFromFile(Utf8ToUnicode(ViewsDataPath(c.file)));
  EXPECT_EQ(pic->Picture()->Kind(), c.kind);
  EXPECT_EQ(pic->Picture()->Width(), c.width);
  EXPECT_EQ(pic->Picture()->Height(), c.height);
  const std::string saved = SaveBytes(r);

  TViewsReport loaded;
  EXPECT_EQ(Reload(saved, loaded), saved);
  auto* back = dynamic_cast<TfrxPictureView*>(loaded.FindObject(u"Picture1"));
  // ASSERT ends the test here, since the lines below dereference the pointer.
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Picture()->Data(), file);
  EXPECT_EQ(back->Picture()->GraphicClassName(), Utf8ToUnicode(c.className));

  // The PropData bytes: "Data", binary, the class name and the graphic's data.
  std::string expected = "\x04" "Data" "\x0A";
  // The class name is a short string, one length byte and then the characters: "TBitmap" becomes
  // 07 and seven letters.
  std::string data = std::string(1, static_cast<char>(strlen(c.className))) + c.className;
  // For a metafile the stored length is four more than the file, as if it counted its own field: a
  // 100-byte metafile gives 104, a 100-byte bitmap 100.
  uint32_t len = static_cast<uint32_t>(file.size()) + (c.kind == gkMetafile ? 4 : 0);
  // PNG and icon data follow the class name directly, with no length between them.
  if (c.kind == gkBitmap || c.kind == gkJPEG || c.kind == gkMetafile)
    data += std::string(reinterpret_cast<const char*>(&len), 4);
  data += file;
  // The total covers everything after itself. A 78-byte bitmap gives 1 + 7 + 4 + 78 = 90.
  uint32_t total = static_cast<uint32_t>(data.size());
  expected += std::string(reinterpret_cast<const char*>(&total), 4) + data;
  TMemoryStream ms(expected);
  const UnicodeString attr = u" Picture.PropData=\"" + frxStreamToHex(ms) + u"\"";
  TfrxXMLSerializer ser(nullptr);
  EXPECT_NE(ser.ObjToXML(back).find(attr), UnicodeString::npos);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PictureKinds,
                         ::testing::Values(PictureCase{"pic.bmp", gkBitmap, "TBitmap", 3, 2},
                                           PictureCase{"pic.jpg", gkJPEG, "TJPEGImage", 3, 2},
                                           PictureCase{"pic.png", gkPNG, "TPngImage", 3, 2},
                                           PictureCase{"pic.ico", gkIcon, "TIcon", 16, 16},
                                           PictureCase{"pic.wmf", gkMetafile, "TMetafile", 96, 48},
                                           PictureCase{"pic.emf", gkMetafile, "TMetafile", 96, 48}),
                         [](const auto& info) {
                           // The case is named by its extension, "pic.bmp" giving "bmp". Test
                           // names must be unique within the suite, so a second file with the same
                           // extension would need another naming rule.
                           std::string s = info.param.file;
                           return s.substr(s.find('.') + 1);
                         });

TEST_F(ViewTemplates, PictureUnderTheOlderPngClassNameKeepsThatName) {
  const std::string png = ReadFileBytes(Utf8ToUnicode(ViewsDataPath("pic.png")));
  // 0A is the length of "TPNGObject", ten characters. The PNG data follows with no length of its
  // own.
  std::string data = std::string("\x0A") + "TPNGObject" + png;
  uint32_t total = static_cast<uint32_t>(data.size());
  // "Data" is a separate literal because a hex escape takes in every hex digit after it, so
  // "\x04Data" would swallow the D and the first a.
  std::string bytes = std::string("\x04" "Data" "\x0A") + std::string(reinterpret_cast<const char*>(&total), 4) + data;
  TMemoryStream hex(bytes);
  UnicodeString attrs = u"Picture.PropData=\"" + frxStreamToHex(hex) + u"\"";
  TfrxPictureView v(nullptr);
  TfrxXMLSerializer ser(nullptr);
  ser.XMLToObj(attrs, &v);
  EXPECT_EQ(v.Picture()->Kind(), gkPNG);
  // The name read from the template is kept and not turned into TPngImage; otherwise saving an old
  // template would change its bytes.
  EXPECT_EQ(v.Picture()->GraphicClassName(), u"TPNGObject");
  EXPECT_NE(ser.ObjToXML(&v).find(u" " + attrs), UnicodeString::npos);
}

TEST_F(ViewTemplates, UnknownGraphicClassLeavesThePictureEmpty) {
  // The lengths are correct, so the class name is the only thing the reader cannot resolve. It
  // must then leave the picture empty without raising.
  std::string data = std::string("\x08") + "TGIFFile" + "GIF89a..";
  uint32_t total = static_cast<uint32_t>(data.size());
  std::string bytes = std::string("\x04" "Data" "\x0A") + std::string(reinterpret_cast<const char*>(&total), 4) + data;
  TMemoryStream hex(bytes);
  TfrxPictureView v(nullptr);
  TfrxXMLSerializer ser(nullptr);
  ser.XMLToObj(u"Picture.PropData=\"" + frxStreamToHex(hex) + u"\"", &v);
  EXPECT_FALSE(v.Picture()->HasGraphic());
}

TEST_F(ViewTemplates, DefaultsAreLeftOut) {
  TViewsReport r;
  auto* page = new TTestPage(&r);
  page->SetName(u"Page1");
  auto* m = new TfrxMemoView(page);
  m->SetName(u"Memo1");
  TfrxXMLSerializer ser(nullptr);
  ser.SetOwner(&r);
  // Position, size, ShowHint and Text are written even on an untouched memo, while the name is not
  // among these attributes. The exact comparison also fixes their order.
  EXPECT_EQ(ser.ObjToXML(m),
            u" Left=\"0\" Top=\"0\" Width=\"0\" Height=\"0\" ShowHint=\"False\" Text=\"\"");
}

TEST_F(ViewTemplates, WhiteGlassFillIsNotWrittenAndReadsBackGrey) {
  TfrxShapeView v(nullptr);
  v.SetFillType(ftGlass);
  // The cast holds only because SetFillType(ftGlass) has already made Fill() a glass fill.
  static_cast<TfrxGlassFill*>(v.Fill())->SetColor(clWhite);
  TfrxXMLSerializer ser(nullptr);
  UnicodeString text = ser.ObjToXML(&v);
  EXPECT_EQ(text.find(u"Fill.Color"), UnicodeString::npos);
  TfrxShapeView back(nullptr);
  ser.XMLToObj(text, &back);
  // Stops the test before the cast below if the fill type was not restored.
  ASSERT_EQ(back.FillType(), ftGlass);
  EXPECT_EQ(static_cast<TfrxGlassFill*>(back.Fill())->Color(), clGray);
}

TEST_F(ViewTemplates, FrameLinesAreWrittenOnlyWhereTheyDifferFromTheFrame) {
  TfrxShapeView v(nullptr);
  v.Frame()->SetColor(255);
  v.Frame()->SetTyp(15);
  v.Frame()->LeftLine()->SetWidth(2);
  TfrxXMLSerializer ser(nullptr);
  UnicodeString text = ser.ObjToXML(&v);
  EXPECT_NE(text.find(u" Frame.Color=\"255\" Frame.Typ=\"15\" Frame.LeftLine.Width=\"2\""), UnicodeString::npos)
      << UnicodeToUtf8(text);
  TfrxShapeView back(nullptr);
  ser.XMLToObj(text, &back);
  // The text has no colour for the top line, so it must come from Frame.Color. Likewise the right
  // line keeps width 1, because only the left line's width was written.
  EXPECT_EQ(back.Frame()->TopLine()->Color(), 255);
  EXPECT_EQ(back.Frame()->LeftLine()->Width(), 2);
  EXPECT_EQ(back.Frame()->RightLine()->Width(), 1);
}

TEST_F(ViewTemplates, MemoWithOneFormatAndHighlightUsesDottedNames) {
  TfrxMemoView m(nullptr);
  m.DisplayFormat()->SetKind(fkNumeric);
  m.Highlight()->SetCondition(u"  ");  // blank: not stored
  TfrxXMLSerializer ser(nullptr);
  UnicodeString text = ser.ObjToXML(&m);
  EXPECT_NE(text.find(u" DisplayFormat.Kind=\"fkNumeric\""), UnicodeString::npos);
  EXPECT_EQ(text.find(u"Highlight."), UnicodeString::npos);
}

TEST_F(ViewTemplates, StyleNamedInTheTemplateIsApplied) {
  TViewsReport r;
  TfrxStyleItem* s = r.FStyles.Add();
  s->SetName(u"Heading");
  s->Font()->SetSize(20);
  s->SetFillType(ftGradient);
  s->Frame()->SetTyp(4);
  auto* page = new TTestPage(&r);
  auto* m = new TfrxMemoView(page);
  // The style has to be in the report's list by now. Setting the name copies its font, fill and
  // frame at once, and the memo stops using its parent's font.
  m->SetStyle(u"Heading");
  EXPECT_EQ(m->Font()->Size(), 20);
  EXPECT_FALSE(m->ParentFont());
  EXPECT_EQ(m->FillType(), ftGradient);
  EXPECT_EQ(m->Frame()->Typ(), 4);
  auto* other = new TfrxMemoView(page);
  // An unknown style name changes no font setting but is still kept.
  other->SetStyle(u"Missing");
  EXPECT_TRUE(other->ParentFont());
  EXPECT_EQ(other->Style(), u"Missing");
}

}  // namespace
}  // namespace vemora::test
