// The idioms report authors write, in each of the four languages, inside a report prepared by the
// real builder and checked on the prepared page: a memo's text set through its list (Text, Add,
// Clear) and as a whole text, a query rebuilt through SQL.Clear/Add and opened with a parameter
// set through ParamByName, a memo created under a band while it prints, a PNG loaded into an
// image object and handed to a picture view, and a metafile recorded through its canvas and
// drawn onto a bitmap.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "BindingScript.h"
#include "BuilderHarness.h"
#include "report/frxInterfaces.h"
#include "report/frxPages.h"
#include "report/frxPictureView.h"
#include "report/frxReport.h"

using namespace vemora;
using namespace vemora::test;

namespace {

// A 4 x 3 red image.
const char kPng[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x04\x00\x00\x00\x03\x08\x02\x00"
    "\x00\x00\x3b\x96\x39\x91\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00\x47\x0c\x38\x39\x00\xf5"
    "\x31\x0b\xf5\x35\x7b\xfb\x82\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";

// The row handler's body, the same in C++Script and JScript.
const std::string kCLikeRowBody =
    "{\r\n"
    "  if (Made == nil) {\r\n"
    "    Made = TfrxMemoView.Create(MasterData1); Made.Name = \"mMade\"; Made.SetBounds(100, 0, 100, 20);\r\n"
    "  }\r\n"
    "  Made.Memo.Text = \"row \" + IntToStr(Report.GetDataset(\"q\").Value[\"N\"]);\r\n"
    "}\r\n";

// The four scripts drive one and the same set of bands, so each has to use the object names the
// test lays out (mText, mList, mWhole, mPng, mMeta, Pic1, Pic2, q, MasterData1) and define both
// TitleBeforePrint and RowBeforePrint. Renaming one of these means changing every script and the
// bands together.
struct IdiomScript {
  const char16_t* Language;
  std::string Script;  // "PNG" stands for the path of the image file
};

// Every script has the same three parts: a title handler that fills the memos and pictures, a row
// handler that makes its memo once and then only changes its text, and a main body that rebuilds
// the query. The main body has to take effect before the rows are fetched, since the expected rows
// depend on its WHERE clause and on lo being 2.
std::vector<IdiomScript> Idioms() {
  // Order matters in the title handlers. Png's size and class name are read before Png.Free.
  // Cv.Free comes before Mf is measured or drawn, because in the VCL a recording reaches its
  // metafile when the canvas is freed. Mf itself is freed only after Bmp has taken the drawing.
  // The Basic script writes its indexes in parentheses, hence Strings(0) and Pixels(5, 5) where
  // the others use brackets.
  return {
      {u"PascalScript",
       "var Made: TfrxMemoView;\r\n"
       "procedure TitleBeforePrint(Sender: TfrxComponent);\r\n"
       "var Png: TPngImage; Mf: TMetafile; Cv: TMetafileCanvas; Bmp: TBitmap;\r\n"
       "begin\r\n"
       "  mText.Memo.Text := 'by text';\r\n"
       "  mList.Memo.Add('gone'); mList.Memo.Clear; mList.Memo.Add('one');\r\n"
       "  mList.Memo.Add(IntToStr(mList.Memo.Count)); mList.Memo[0] := 'first';\r\n"
       "  mWhole.Memo := 'whole';\r\n"
       "  Png := TPngImage.Create; Png.LoadFromFile('PNG'); Pic1.Picture.Assign(Png);\r\n"
       "  mPng.Memo.Text := IntToStr(Png.Width) + 'x' + IntToStr(Png.Height) + ' ' + Png.ClassName; Png.Free;\r\n"
       "  Mf := TMetafile.Create; Cv := TMetafileCanvas.Create(Mf, 0);\r\n"
       "  Cv.Brush.Color := clRed; Cv.Rectangle(0, 0, 10, 8); mMeta.Memo.Text := Cv.ClassName; Cv.Free;\r\n"
       "  Bmp := TBitmap.Create; Bmp.Width := 20; Bmp.Height := 20; Bmp.Canvas.Draw(0, 0, Mf);\r\n"
       "  mMeta.Memo.Add(IntToStr(Mf.Width) + ' ' + IntToStr(Mf.Height) + ' ' + IntToStr(Bmp.Canvas.Pixels[5, 5]));\r\n"
       "  Pic2.Picture.Assign(Bmp); Bmp.Free; Mf.Free;\r\n"
       "end;\r\n"
       "procedure RowBeforePrint(Sender: TfrxComponent);\r\n"
       "begin\r\n"
       "  if Made = nil then begin\r\n"
       "    Made := TfrxMemoView.Create(MasterData1); Made.Name := 'mMade'; Made.SetBounds(100, 0, 100, 20);\r\n"
       "  end;\r\n"
       "  Made.Memo.Text := 'row ' + IntToStr(Report.GetDataset('q').Value['N']);\r\n"
       "end;\r\n"
       "begin\r\n"
       "  q.SQL.Clear; q.SQL.Add('SELECT N, NAME FROM T'); q.SQL.Add('WHERE N >= :lo ORDER BY N');\r\n"
       "  q.ParamByName('lo').Value := 2;\r\n"
       "end."},
      {u"C++Script",
       "TfrxMemoView Made;\r\n"
       "void TitleBeforePrint(TfrxComponent Sender)\r\n"
       "{\r\n"
       "  TPngImage Png; TMetafile Mf; TMetafileCanvas Cv; TBitmap Bmp;\r\n"
       "  mText.Memo.Text = \"by text\";\r\n"
       "  mList.Memo.Add(\"gone\"); mList.Memo.Clear(); mList.Memo.Add(\"one\");\r\n"
       "  mList.Memo.Add(IntToStr(mList.Memo.Count)); mList.Memo[0] = \"first\";\r\n"
       "  mWhole.Memo = \"whole\";\r\n"
       "  Png = TPngImage.Create(); Png.LoadFromFile(\"PNG\"); Pic1.Picture.Assign(Png);\r\n"
       "  mPng.Memo.Text = IntToStr(Png.Width) + \"x\" + IntToStr(Png.Height) + \" \" + Png.ClassName(); Png.Free();\r\n"
       "  Mf = TMetafile.Create(); Cv = TMetafileCanvas.Create(Mf, 0);\r\n"
       "  Cv.Brush.Color = clRed; Cv.Rectangle(0, 0, 10, 8); mMeta.Memo.Text = Cv.ClassName(); Cv.Free();\r\n"
       "  Bmp = TBitmap.Create(); Bmp.Width = 20; Bmp.Height = 20; Bmp.Canvas.Draw(0, 0, Mf);\r\n"
       "  mMeta.Memo.Add(IntToStr(Mf.Width) + \" \" + IntToStr(Mf.Height) + \" \" + IntToStr(Bmp.Canvas.Pixels[5, 5]));\r\n"
       "  Pic2.Picture.Assign(Bmp); Bmp.Free(); Mf.Free();\r\n"
       "}\r\n"
       "void RowBeforePrint(TfrxComponent Sender)\r\n"
           + kCLikeRowBody +
       "{\r\n"
       "  q.SQL.Clear(); q.SQL.Add(\"SELECT N, NAME FROM T\"); q.SQL.Add(\"WHERE N >= :lo ORDER BY N\");\r\n"
       "  q.ParamByName(\"lo\").Value = 2;\r\n"
       "}"},
      {u"JScript",
       "var Made = nil;\r\n"
       "function TitleBeforePrint(Sender)\r\n"
       "{\r\n"
       "  mText.Memo.Text = \"by text\";\r\n"
       "  mList.Memo.Add(\"gone\"); mList.Memo.Clear(); mList.Memo.Add(\"one\");\r\n"
       "  mList.Memo.Add(IntToStr(mList.Memo.Count)); mList.Memo[0] = \"first\";\r\n"
       "  mWhole.Memo = \"whole\";\r\n"
       "  var Png = TPngImage.Create(); Png.LoadFromFile(\"PNG\"); Pic1.Picture.Assign(Png);\r\n"
       "  mPng.Memo.Text = IntToStr(Png.Width) + \"x\" + IntToStr(Png.Height) + \" \" + Png.ClassName(); Png.Free();\r\n"
       "  var Mf = TMetafile.Create(); var Cv = TMetafileCanvas.Create(Mf, 0);\r\n"
       "  Cv.Brush.Color = clRed; Cv.Rectangle(0, 0, 10, 8); mMeta.Memo.Text = Cv.ClassName(); Cv.Free();\r\n"
       "  var Bmp = TBitmap.Create(); Bmp.Width = 20; Bmp.Height = 20; Bmp.Canvas.Draw(0, 0, Mf);\r\n"
       "  mMeta.Memo.Add(IntToStr(Mf.Width) + \" \" + IntToStr(Mf.Height) + \" \" + IntToStr(Bmp.Canvas.Pixels[5, 5]));\r\n"
       "  Pic2.Picture.Assign(Bmp); Bmp.Free(); Mf.Free();\r\n"
       "}\r\n"
       "function RowBeforePrint(Sender)\r\n"
           + kCLikeRowBody +
       "q.SQL.Clear(); q.SQL.Add(\"SELECT N, NAME FROM T\"); q.SQL.Add(\"WHERE N >= :lo ORDER BY N\");\r\n"
       "q.ParamByName(\"lo\").Value = 2;\r\n"},
      {u"BasicScript",
       "dim Made\r\n"
       "Made = nil\r\n"
       "sub TitleBeforePrint(Sender)\r\n"
       "  dim Png, Mf, Cv, Bmp\r\n"
       "  mText.Memo.Text = \"by text\"\r\n"
       "  mList.Memo.Add(\"gone\")\r\n"
       "  mList.Memo.Clear\r\n"
       "  mList.Memo.Add(\"one\")\r\n"
       "  mList.Memo.Add(IntToStr(mList.Memo.Count))\r\n"
       "  mList.Memo.Strings(0) = \"first\"\r\n"
       "  mWhole.Memo = \"whole\"\r\n"
       "  Png = TPngImage.Create\r\n"
       "  Png.LoadFromFile(\"PNG\")\r\n"
       "  Pic1.Picture.Assign(Png)\r\n"
       "  mPng.Memo.Text = IntToStr(Png.Width) & \"x\" & IntToStr(Png.Height) & \" \" & Png.ClassName\r\n"
       "  Png.Free\r\n"
       "  Mf = TMetafile.Create\r\n"
       "  Cv = TMetafileCanvas.Create(Mf, 0)\r\n"
       "  Cv.Brush.Color = clRed\r\n"
       "  Cv.Rectangle(0, 0, 10, 8)\r\n"
       "  mMeta.Memo.Text = Cv.ClassName\r\n"
       "  Cv.Free\r\n"
       "  Bmp = TBitmap.Create\r\n"
       "  Bmp.Width = 20\r\n"
       "  Bmp.Height = 20\r\n"
       "  Bmp.Canvas.Draw(0, 0, Mf)\r\n"
       "  mMeta.Memo.Add(IntToStr(Mf.Width) & \" \" & IntToStr(Mf.Height) & \" \" & IntToStr(Bmp.Canvas.Pixels(5, 5)))\r\n"
       "  Pic2.Picture.Assign(Bmp)\r\n"
       "  Bmp.Free\r\n"
       "  Mf.Free\r\n"
       "end sub\r\n"
       "sub RowBeforePrint(Sender)\r\n"
       "  if Made = nil then\r\n"
       "    Made = TfrxMemoView.Create(MasterData1)\r\n"
       "    Made.Name = \"mMade\"\r\n"
       "    Made.SetBounds(100, 0, 100, 20)\r\n"
       "  end if\r\n"
       "  Made.Memo.Text = \"row \" & IntToStr(Report.GetDataset(\"q\").Value(\"N\"))\r\n"
       "end sub\r\n"
       "q.SQL.Clear\r\n"
       "q.SQL.Add(\"SELECT N, NAME FROM T\")\r\n"
       "q.SQL.Add(\"WHERE N >= :lo ORDER BY N\")\r\n"
       "q.ParamByName(\"lo\").Value = 2\r\n"}};
}

// Works on its own copy of Text, so the caller's script is left as it was. The search is
// case-sensitive: "PNG" matches the file name placeholder but not Png or TPngImage in the same
// script. What must not be empty, since an empty string is found at every position and the loop
// would not end.
std::string Replace(std::string Text, const std::string& What, const std::string& With) {
  // The next search starts behind the inserted text, so a path that itself contains "PNG" is not
  // expanded again. With a five-character path put in at position 10, the search goes on from 15.
  for (size_t At = Text.find(What); At != std::string::npos; At = Text.find(What, At + With.size()))
    Text.replace(At, What.size(), With);
  return Text;
}

// All four languages are held to the same expected values, so a result that differs in just one of
// them points at that language's script or its handling. A failed ASSERT leaves the whole test,
// and the languages after it are then not run; a failed EXPECT lets the loop go on.
TEST(ScriptIdioms, StringListsObjectsMadeInPlaceAndPicturesInEveryLanguage) {
  fsInstallBindingModules();
  const std::string Png = ::testing::TempDir() + "script_idioms.png";
  // The size comes from the array less the literal's closing zero, because the image has zero
  // bytes inside and a string length would stop at the first. Binary mode keeps line-feed bytes
  // from being translated on Windows. The stream is a temporary, closed at the end of this
  // statement, so the file is complete before a script loads it.
  std::ofstream(Png, std::ios::binary).write(kPng, sizeof kPng - 1);
  for (const IdiomScript& C : Idioms()) {
    SCOPED_TRACE(UnicodeToUtf8(C.Language));
    // A new harness for each language keeps the rebuilt query and the memo made by one script from
    // reaching the next. Three rows are enough to show the parameter at work: lo = 2 drops the
    // first and keeps two.
    BuilderHarness h("CREATE TABLE T (N INTEGER, NAME TEXT);"
                     "INSERT INTO T VALUES (1, 'one'), (2, 'two'), (3, 'three');");
    // Both views start without a picture, so what the checks find later was put there by the title
    // handler. Pic1 is 40 x 30 while the image is 4 x 3, which keeps the size of the view and the
    // size of the graphic apart.
    const std::string Pictures = "<TfrxPictureView Name=\"Pic1\" Left=\"300\" Top=\"0\" Width=\"40\" Height=\"30\"/>"
                                 "<TfrxPictureView Name=\"Pic2\" Left=\"350\" Top=\"0\" Width=\"20\" Height=\"20\"/>";
    // The memos start as "stored" where a script replaces the text, so an assignment that did
    // nothing or merely appended would show up in the result.
    const std::string Bands =
        BandXml("TfrxReportTitle", "ReportTitle1", 0, 60, "OnBeforePrint=\"TitleBeforePrint\"",
                MemoXml("mText", 0, 0, 90, 20, "stored") + MemoXml("mList", 100, 0, 90, 40, "stored") +
                    MemoXml("mWhole", 200, 0, 90, 20, "stored") + MemoXml("mPng", 0, 40, 90, 20, "") +
                    MemoXml("mMeta", 100, 40, 190, 40, "") + Pictures) +
        BandXml("TfrxMasterData", "MasterData1", 100, 20,
                "DataSet=\"q\" DataSetName=\"q\" OnBeforePrint=\"RowBeforePrint\"",
                MemoXml("mName", 0, 0, 90, 20, "[q.\"NAME\"]"));
    // The path goes in before the escaping, so that characters in it which XML reserves are
    // escaped along with the script's own quotes.
    const std::string Attrs = "ScriptLanguage=\"" + UnicodeToUtf8(C.Language) + "\" ScriptText.Text=\"" +
                              XmlEscape(Replace(C.Script, "PNG", Png)) + "\"";
    // The query as loaded has no WHERE clause and would give all three rows. If the script's Clear
    // and Add had no effect, mName would read one, two, three.
    ASSERT_TRUE(h.Load(ReportXml({{"q", "SELECT N, NAME FROM T ORDER BY N", ""}}, Bands, Attrs))) << h.Errors();
    ASSERT_TRUE(h.Prepare()) << h.Errors();
    EXPECT_EQ(h.Texts("mText"), std::vector<std::string>{"by text"});
    EXPECT_EQ(h.Texts("mList"), std::vector<std::string>{"first\r\n1"});
    EXPECT_EQ(h.Texts("mWhole"), std::vector<std::string>{"whole"});
    // the query was rebuilt with a parameter: rows from N = 2 on
    EXPECT_EQ(h.Texts("mName"), (std::vector<std::string>{"two", "three"}));
    // the memo made under the band on its first row prints on every row, with its name
    std::vector<std::string> Made;
    // Everything on the data band except mName is collected, not just objects called mMade. A
    // second memo made because the nil test failed on a later row, or one printed under another
    // name, would therefore add or change an entry.
    for (const BuiltPage& Page : h.Pages())
      for (const BuiltObject& O : Page.Objects)
        if (O.Band == "MasterData1" && O.Name != "mName") Made.push_back(O.Class + " " + O.Name + " " + O.Text);
    EXPECT_EQ(Made, (std::vector<std::string>{"TfrxMemoView mMade row 2", "TfrxMemoView mMade row 3"}));
    EXPECT_EQ(h.Texts("mPng"), std::vector<std::string>{"4x3 TPngImage"});
    // red is 255; the metafile takes the extent of its drawing
    EXPECT_EQ(h.Texts("mMeta"), std::vector<std::string>{"TMetafileCanvas\r\n10 8 255"});
    // the pictures as the prepared page holds them
    TfrxReportPage* Prepared = h.Report().PreviewPages()->GetPage(0);
    // Fatal, because the pointer is dereferenced right below.
    ASSERT_NE(Prepared, nullptr);
    auto* Pic1 = dynamic_cast<TfrxPictureView*>(Prepared->FindObject(u"Pic1"));
    auto* Pic2 = dynamic_cast<TfrxPictureView*>(Prepared->FindObject(u"Pic2"));
    // A null here means either that no object has that name on the prepared page or that it is not
    // a picture view; the cast gives null for both.
    ASSERT_TRUE(Pic1 && Pic2);
    // The scripts have freed Png and Bmp by now, so class and size must come from what the picture
    // views kept.
    EXPECT_EQ(Pic1->Picture()->GraphicClassName(), u"TPngImage");
    EXPECT_EQ(Pic1->Picture()->Width(), 4);
    EXPECT_EQ(Pic2->Picture()->GraphicClassName(), u"TBitmap");
    // 20 is the width given to the bitmap, not the 10 of the metafile drawn onto it.
    EXPECT_EQ(Pic2->Picture()->Width(), 20);
  }
  // Removed only after the loop, as each language loads the same file.
  std::remove(Png.c_str());
}

}  // namespace
