/*
 * Exercises the helpers that the office exports share, from colours and XML text to temporary
 * folders and rendered pictures. Text helpers write into memory streams or strings whose exact
 * bytes are compared, which pins the encoding and the order of writes. Tests that need the disk
 * make a fresh folder under /tmp and remove it themselves with the tree removal that is also under
 * test. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "export/common/frxFileUtils.h"
#include "export/common/frxOfficeOpen.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Graphic.h"
#include "platform/rtl/Exception.h"

using namespace vemora;

namespace {

// Copies the stream from its beginning, whatever its current position is.
std::string Bytes(TMemoryStream& s) { return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size())); }

// mkdtemp fills in the X letters in place and creates the folder, so the template has to be a
// writable array.
std::string NewTempFolder() {
  char tmpl[] = "/tmp/officeXXXXXX";
  return std::string(::mkdtemp(tmpl));
}

// Platform colours hold red in the low byte, so the conversion swaps the outer bytes: 0x123456
// becomes 0x563412. clNone is no real colour and comes out white.
TEST(OfficeOpen, ColoursBecomeRgbAndDistancesAddTheXorBytes) {
  struct Case {
    int32_t color;
    int32_t rgb;
  };
  for (const Case& c : {Case{0x0000FF, 0xFF0000}, Case{0xFF0000, 0x0000FF}, Case{0, 0}, Case{clNone, 0xFFFFFF},
                        Case{0x123456, 0x563412}})
    EXPECT_EQ(frxColorToRGB(c.color), c.rgb) << std::hex << c.color;
  // A system colour goes through the desktop palette first.
  EXPECT_EQ(frxColorToRGB(clWindow), frxColorToRGB(ColorToRGB(clWindow)));
  EXPECT_EQ(frxColorDistance(0x000000, 0x0000FF), 255);
  EXPECT_EQ(frxColorDistance(0x010101, 0x000000), 3);
  // The neighbours 0x7F and 0x80 differ in every bit, so this distance is 255, not 1. It tells
  // equal from different, not near from far.
  EXPECT_EQ(frxColorDistance(0x7F, 0x80), 255);
  EXPECT_EQ(frxColorDistance(0x123456, 0x123456), 0);
}

// The apostrophe stays as it is. An ampersand is replaced even where it already begins an entity,
// so a text must be escaped just once.
TEST(OfficeOpen, XmlEscapingReplacesFourCharacters) {
  EXPECT_EQ(frxEscapeXML(u"a<b & \"c\" > d 'e'"), u"a&lt;b &amp; &quot;c&quot; &gt; d 'e'");
  EXPECT_EQ(frxEscapeXML(u"&amp;"), u"&amp;amp;");
}

TEST(OfficeOpen, WritingTextsAndSections) {
  TMemoryStream s;
  frxWriteString(s, u"", true);
  frxWriteString(s, u"", false);
  EXPECT_EQ(s.Size(), 0);
  frxWriteString(s, u"Я", true);
  frxWriteString(s, u"Я", false);
  // With true the letter goes out as UTF-8, D0 AF; with false as the single Cyrillic code page
  // byte DF.
  EXPECT_EQ(Bytes(s), "\xD0\xAF\xDF");

  TMemoryStream section;
  TfrxStrList list;
  list.Add(u"<font/>");
  list.Add(u"<b>Ж</b>");
  frxWriteSection(section, u"fonts", list);
  // Items are written as they are, without escaping, each followed by CR LF. The count comes from
  // the list and is written even when it is 0.
  EXPECT_EQ(Bytes(section), "<fonts count=\"2\"><font/>\r\n<b>\xD0\x96</b>\r\n</fonts>");
  TMemoryStream empty;
  TfrxStrList none;
  frxWriteSection(empty, u"fills", none);
  EXPECT_EQ(Bytes(empty), "<fills count=\"0\"></fills>");
}

// Texts are compared with case. A repeated text gets its first index back, which lets a caller use
// the result as a reference into the written section; Clear starts again at 0.
TEST(OfficeOpen, StrListGivesOneIndexPerDistinctText) {
  TfrxStrList list;
  EXPECT_EQ(list.Add(u"Arial"), 0);
  EXPECT_EQ(list.Add(u"arial"), 1);
  EXPECT_EQ(list.Add(u"Arial"), 0);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.IndexOf(u"arial"), 1);
  list.Clear();
  EXPECT_EQ(list.Add(u"arial"), 0);
}

TEST(OfficeOpen, WritersOwnTheirFileOrLeaveTheStream) {
  const std::string folder = NewTempFolder();
  const UnicodeString name = Utf8ToUnicode(folder + "/part.xml");
  {
    // The inner block ends the writer's life, and with it the file is complete, before the test
    // reads it.
    TfrxFileWriter w(name);
    w.Write({u"<a>", u"б", u"</a>"}, true);
    w.Write(u"<n v=\"%d\" s=\"%s\"/>", {Variant(7), Variant(UnicodeString(u"x"))});
  }
  std::ifstream in(folder + "/part.xml", std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "<a>\xD0\xB1</a><n v=\"7\" s=\"x\"/>");

  // The false argument leaves the stream with the caller, who can still write to it when the
  // writer is gone.
  TMemoryStream kept;
  { TfrxWriter w(&kept, false); w.Write(u"x"); }
  kept.WriteString("y");
  EXPECT_EQ(Bytes(kept), "xy");

  // The folder of the file is not created on the way; opening fails instead.
  EXPECT_THROW(TfrxFileWriter(Utf8ToUnicode(folder + "/missing/part.xml")), EFOpenError);
  RemoveDirectoryTree(Utf8ToUnicode(folder));
}

TEST(OfficeOpen, FoldersAreCreatedInOrderAndRemovedWholly) {
  const std::string folder = NewTempFolder();
  const UnicodeString root = Utf8ToUnicode(folder);
  // Parents must stand before their children in the list, as xl does before xl/worksheets.
  frxCreateFolders(root, {u"_rels", u"xl", u"xl/worksheets"});
  EXPECT_TRUE(std::filesystem::is_directory(folder + "/xl/worksheets"));
  std::ofstream(folder + "/xl/worksheets/sheet1.xml") << "x";
  try {
    // A folder that is already there counts as an error, and the message names its full path.
    frxCreateFolders(root, {u"xl"});
    FAIL() << "an existing folder must fail";
  } catch (const EInOutError& e) {
    EXPECT_NE(e.Message().find(root + u"/xl"), UnicodeString::npos);
  }
  // A link inside the tree is removed, never followed.
  const std::string outside = NewTempFolder();
  std::ofstream(outside + "/keep") << "k";
  std::filesystem::create_directory_symlink(outside, folder + "/link");
  RemoveDirectoryTree(root);
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_TRUE(std::filesystem::exists(outside + "/keep"));
  RemoveDirectoryTree(Utf8ToUnicode(outside));
  RemoveDirectoryTree(root);  // no longer there: nothing happens
}

// The extension must carry its dot; case does not matter, and an unknown one gives an empty text.
TEST(OfficeOpen, MimeTypesComeFromTheSystemTable) {
  if (!std::filesystem::exists("/etc/mime.types")) GTEST_SKIP() << "no system MIME table";
  EXPECT_EQ(LookupMimeTypeOfExtension(u".png"), u"image/png");
  EXPECT_EQ(LookupMimeTypeOfExtension(u".PNG"), u"image/png");
  EXPECT_EQ(LookupMimeTypeOfExtension(u".no-such-extension"), u"");
  EXPECT_EQ(LookupMimeTypeOfExtension(u"png"), u"");
}

}  // namespace

namespace {

TEST(OfficeOpen, PictureTypesHaveTheirMediaTypes) {
  struct Case {
    TfrxPictureType type;
    const char16_t* mime;
  };
  for (const Case& c : {Case{gpPNG, u"image/png"}, Case{gpBMP, u"image/bmp"}, Case{gpEMF, u"image/x-emf"},
                        Case{gpWMF, u"image/x-wmf"}, Case{gpJPG, u"image/jpeg"}, Case{gpGIF, u"image/gif"}})
    EXPECT_EQ(UnicodeString(frxMimeOfPictureType(c.type)), c.mime) << int(c.type);
}

TEST(OfficeOpen, AGraphicRendersItsPaintedPixelsAndLeavesTheRestTransparent) {
  TBitmap bitmap(3, 2);
  TBitmapCanvas& canvas = bitmap.Canvas();
  // The key colour stands for "not painted": pixels that still have it after drawing become
  // transparent.
  canvas.Brush().SetColor(kPictureTransparentColor);
  canvas.Brush().SetStyle(bsSolid);
  canvas.FillRect(TRect{0, 0, 3, 2});
  canvas.SetPixel(1, 0, 0x0000FF);  // red as the platform stores it
  canvas.SetPixel(2, 1, clWhite);
  const TPlainBitmap out = frxRenderGraphic(bitmap);
  ASSERT_EQ(out.Width, 3);
  ASSERT_EQ(out.Height, 2);
  EXPECT_EQ(out.Pixel(1, 0), 0xFFFF0000u);
  EXPECT_EQ(out.Pixel(2, 1), 0xFFFFFFFFu);
  EXPECT_EQ(out.Pixel(0, 0) >> 24, 0u);
  EXPECT_EQ(out.Pixel(0, 1) >> 24, 0u);
  // The thumbnail takes every pixel, the key colour included.
  const TPlainBitmap whole = frxCanvasPixels(canvas, 3, 2, false);
  // With false the key colour is not treated specially, so the same pixel is now opaque.
  EXPECT_EQ(whole.Pixel(0, 0) >> 24, 0xFFu);
}

}  // namespace

namespace {

TEST(OfficeOpen, Utf8WriterEncodesEscapesAndNumbersInOrder) {
  const std::string expected =
      "<a n=\"-1234567890123\">\xD0\xA9\xE2\x82\xAC&<a&amp;b&quot;c&lt;d&gt;e'\xD0\x96"
      "\xF0\x9F\x98\x80\xEF\xBF\xBDxy";
  TMemoryStream out;
  {
    TfrxUtf8Writer w(out);
    // Text writes markup characters unchanged, while Escaped replaces them, > included. The calls
    // chain, so the output order is the call order.
    w.Raw("<a n=\"").Int(-1234567890123).Raw("\">").Text(u"Щ€&<").Escaped(u"a&b\"c<d>e'Ж");
    // A pair gives one four-byte character; a lone surrogate becomes U+FFFD.
    w.Text(u"\U0001F600").Text(std::u16string(1, char16_t(0xD800))).Text({u"x", u"y"});
    // Text may wait in the writer's buffer until now, so the stream can be compared only after the
    // flush.
    w.Flush();
    EXPECT_EQ(Bytes(out), expected);
    w.Raw(std::string(70000, 'z'));  // past the chunk: written out without a Flush
    EXPECT_GE(out.Size(), 70000);
  }
  // The writer's end has written what was still waiting, so nothing is lost without a last Flush.
  EXPECT_EQ(out.Size(), static_cast<int64_t>(70000 + expected.size()));
  std::string appended = "=";
  // Appends behind what the string already holds.
  frxAppendEscapedUtf8(appended, u"<\u00E9>");
  EXPECT_EQ(appended, "=&lt;\xC3\xA9&gt;");
}

}  // namespace
