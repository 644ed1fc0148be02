// Template loading and saving of the report root: round trips, kept options, error reports,
// parent templates and inheritance.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdlib.h>

#include "ReportFixtures.h"
#include "platform/rtl/SysUtils.h"
#include "report/Resources.h"
#include "report/frxBands.h"
#include "report/frxDataSet.h"
#include "report/frxPages.h"
#include "report/frxReport.h"
#include "report/frxReportClasses.h"

namespace vemora::test {
namespace {

class ReportTemplates : public ::testing::Test {
 protected:
  void SetUp() override {
    // This runs before each test in the same process, so registering a class again has to be
    // harmless. The loader finds classes by their element names, and an unregistered one would end
    // up as an error in the report.
    frxRegisterReportClasses();
    // Datasets enter the class registry through the data units; the tests stand in for them.
    RegisterClass(TfrxUserDataSet::StaticClassInfo());
    RegisterClass(TfrxCustomDBDataSet::StaticClassInfo());
  }
};

// The path is build, save, load into a second report, save again. Comparing the two saved texts
// covers writer and reader together: a property that one handles and the other drops shows up as a
// difference.
TEST_F(ReportTemplates, BuiltReportWritesBackTheSameBytes) {
  TfrxReport built;
  BuildAllClassesReport(built);
  const std::string first = SaveReportBytes(built);
  if (std::getenv("VEMORA_PRINT_FIXTURE")) std::fprintf(stderr, "%s\n", first.c_str());
  TfrxReport loaded;
  // A load leaves most preview and engine options of the receiving report alone, so they must be
  // set up here or the second save could differ for reasons unrelated to the template.
  ConfigureHostOptions(loaded);
  LoadReportBytes(loaded, first);
  EXPECT_EQ(loaded.Errors()->Count(), 0);
  // FirstDifference gives an empty string for equal texts. On a mismatch the assertion prints its
  // result instead of two whole templates.
  EXPECT_EQ(FirstDifference(SaveReportBytes(loaded), first), "");
}

// The fixture holds one object of every class with non-default values; the view classes join it
// as further elements of the same file.
TEST_F(ReportTemplates, FixtureLoadsAndSavesBackByteIdentical) {
  const std::string fixture = ReadFileText(AllClassesFixturePath());
  // An empty text would make the checks below say nothing about the fixture, so the test ends
  // here.
  ASSERT_FALSE(fixture.empty());
  TfrxReport report;
  ConfigureHostOptions(report);
  LoadReportBytes(report, fixture);
  // The text is compared rather than the count, so that a failure prints the messages themselves.
  EXPECT_EQ(report.Errors()->Text(), u"");
  EXPECT_EQ(FirstDifference(SaveReportBytes(report), fixture), "");
}

TEST_F(ReportTemplates, LoadingTwiceGivesNoDuplicates) {
  const std::string fixture = ReadFileText(AllClassesFixturePath());
  TfrxReport report;
  ConfigureHostOptions(report);
  LoadReportBytes(report, fixture);
  // The counts are taken after the first load. The second load goes into the same report and must
  // replace its contents; if it appended, the object, dataset and variable counts would grow and
  // the single style would become two.
  const size_t objects = report.AllObjects().size();
  const int datasets = report.DataSets()->Count();
  const int variables = report.Variables()->Count();
  LoadReportBytes(report, fixture);
  EXPECT_EQ(report.AllObjects().size(), objects);
  EXPECT_EQ(report.DataSets()->Count(), datasets);
  EXPECT_EQ(report.Variables()->Count(), variables);
  EXPECT_EQ(report.Styles()->Count(), 1);
  EXPECT_EQ(FirstDifference(SaveReportBytes(report), fixture), "");
}

// ---- options, errors, password --------------------------------------------------------------

TEST_F(ReportTemplates, LoadKeepsTheHostsOptionsButTheEightTemplateOnes) {
  // The source sets thirteen options. Eight of them travel with the template: the three outline
  // options, PagesInCache, ThumbnailVisible, DoublePass, ConvertNulls and IgnoreDevByZero. The
  // other five, zoom, modal, buttons, silent mode and memory limit, stay as the host has them.
  TfrxReport source;
  source.PreviewOptions()->FZoom = 3;
  source.PreviewOptions()->FModal = false;
  source.PreviewOptions()->FButtons = 1;
  source.PreviewOptions()->FOutlineVisible = true;
  source.PreviewOptions()->FOutlineWidth = 200;
  source.PreviewOptions()->FOutlineExpand = false;
  source.PreviewOptions()->FPagesInCache = 7;
  source.PreviewOptions()->FThumbnailVisible = true;
  source.EngineOptions()->SetNewSilentMode(simSilent);
  source.EngineOptions()->SetDoublePass(true);
  source.EngineOptions()->SetConvertNulls(false);
  source.EngineOptions()->SetIgnoreDevByZero(true);
  source.EngineOptions()->SetMaxMemSize(99);
  const std::string bytes = SaveReportBytes(source);

  TfrxReport host;
  // Each host value differs from the source's, for example zoom 2 against 3 and memory limit 11
  // against 99, so the checks can tell a kept value from a loaded one.
  host.PreviewOptions()->FZoom = 2;
  host.PreviewOptions()->FModal = true;
  host.PreviewOptions()->FButtons = 5;
  host.EngineOptions()->SetNewSilentMode(simReThrow);
  host.EngineOptions()->SetMaxMemSize(11);
  // The source never sets a settings path, so a load that reset this one would show up as a value
  // other than host.ini.
  host.SetIniFile(u"host.ini");
  LoadReportBytes(host, bytes);
  EXPECT_DOUBLE_EQ(host.PreviewOptions()->FZoom, 2);
  EXPECT_TRUE(host.PreviewOptions()->FModal);
  EXPECT_EQ(host.PreviewOptions()->FButtons, 5);
  EXPECT_EQ(host.EngineOptions()->NewSilentMode(), simReThrow);
  EXPECT_EQ(host.EngineOptions()->MaxMemSize(), 11);
  EXPECT_EQ(host.IniFile(), u"host.ini");
  EXPECT_TRUE(host.PreviewOptions()->FOutlineVisible);
  EXPECT_EQ(host.PreviewOptions()->FOutlineWidth, 200);
  EXPECT_FALSE(host.PreviewOptions()->FOutlineExpand);
  EXPECT_EQ(host.PreviewOptions()->FPagesInCache, 7);
  EXPECT_TRUE(host.PreviewOptions()->FThumbnailVisible);
  EXPECT_TRUE(host.EngineOptions()->DoublePass());
  EXPECT_FALSE(host.EngineOptions()->ConvertNulls());
  EXPECT_TRUE(host.EngineOptions()->IgnoreDevByZero());
}

TEST_F(ReportTemplates, NonXmlInputReportsInvalidFileFormat) {
  TfrxReport r;
  // In silent mode a load error is only collected in Errors() and the call returns normally. With
  // simReThrow, used further down, the same error leaves the load as an exception.
  r.EngineOptions()->SetNewSilentMode(simSilent);
  LoadReportBytes(r, "this is not a template");
  ASSERT_EQ(r.Errors()->Count(), 1);
  EXPECT_EQ((*r.Errors())[0], u"Invalid file format");
  // After unreadable input the report isn't left without pages: it holds a single data page named
  // Data.
  ASSERT_EQ(r.PagesCount(), 1);
  EXPECT_NE(dynamic_cast<TfrxDataPage*>(r.Pages(0)), nullptr);
  EXPECT_EQ(r.Pages(0)->Name(), u"Data");

  TfrxReport strict;
  strict.EngineOptions()->SetNewSilentMode(simReThrow);
  try {
    LoadReportBytes(strict, "<<<");
    // Reached only if the load returned normally, which would mean that simReThrow had no effect.
    FAIL() << "no error";
  } catch (const Exception& e) {
    // The exception text is a heading followed by the collected errors, each line ending in CR LF.
    EXPECT_EQ(e.Message(), frxResources().Get(u"clErrors") + u"\r\nInvalid file format\r\n");
  }
}

TEST_F(ReportTemplates, UnknownClassIsReportedOnceAndTheRestLoads) {
  // Inner is a known class nested in an unknown one, and MasterData1 follows as a sibling. This
  // separates two rules: the whole subtree of an unknown element is skipped, and reading resumes
  // at the next element on the same level.
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n"
      "<TfrxReport Version=\"5.6.18\">\r\n"
      "  <TfrxReportPage Name=\"Page1\">\r\n"
      "    <TfrxNoSuchBand Name=\"X\"><TfrxMasterData Name=\"Inner\"/></TfrxNoSuchBand>\r\n"
      "    <TfrxMasterData Name=\"MasterData1\"/>\r\n"
      "  </TfrxReportPage>\r\n"
      "</TfrxReport>\r\n";
  TfrxReport r;
  r.EngineOptions()->SetNewSilentMode(simReThrow);
  int reports = 0;
  UnicodeString message;
  try {
    LoadReportBytes(r, text);
  } catch (const Exception& e) {
    ++reports;
    message = e.Message();
  }
  EXPECT_EQ(reports, 1);
  // Comparing the full text proves that there is a single entry. A second line, for Inner or for
  // the same class again, would break the equality.
  EXPECT_EQ(message,
            frxResources().Get(u"clErrors") + u"\r\n" + frxResources().Get(u"xrCantFindClass") + u" TfrxNoSuchBand\r\n");
  // The object is there although an exception was thrown, so the error is raised after the rest of
  // the template has been read and not at the unknown element.
  EXPECT_NE(r.FindObject(u"MasterData1"), nullptr);
  EXPECT_EQ(r.FindObject(u"Inner"), nullptr);
}

TEST_F(ReportTemplates, PasswordIsHiddenAndAskedOnce) {
  TfrxReport source;
  source.ReportOptions()->FPassword = u"Пароль1";
  const std::string bytes = SaveReportBytes(source);
  // The password must not appear readable in the saved bytes. The next check makes sure that
  // hiding it for the file didn't change the value held in memory.
  EXPECT_EQ(bytes.find("Пароль1"), std::string::npos);
  EXPECT_EQ(source.ReportOptions()->FPassword, u"Пароль1");

  int prompts = 0;
  // The prompt is a global hook. Its return value says whether the user confirmed, and the text
  // goes back through the parameter. The lambda refers to the local counter, so the hook has to be
  // cleared before this test returns.
  frxPasswordPrompt() = [&](UnicodeString& typed) {
    ++prompts;
    typed = u"Пароль1";
    return true;
  };
  TfrxReport r;
  LoadReportBytes(r, bytes);
  EXPECT_EQ(prompts, 1);
  EXPECT_EQ(r.ReportOptions()->FPassword, u"Пароль1");
  EXPECT_EQ(r.PagesCount(), 1);

  TfrxReport hidden;
  // A password supplied in advance through FHiddenPassword answers the check without a prompt, so
  // the counter stays at 1.
  hidden.ReportOptions()->FHiddenPassword = u"Пароль1";
  LoadReportBytes(hidden, bytes);
  EXPECT_EQ(prompts, 1);

  frxPasswordPrompt() = [&](UnicodeString& typed) {
    ++prompts;
    typed = u"wrong";
    return true;
  };
  TfrxReport refused;
  refused.EngineOptions()->SetNewSilentMode(simSilent);
  LoadReportBytes(refused, bytes);
  EXPECT_EQ(prompts, 2);
  // A refused password leaves no pages at all, not even the data page that a load of invalid input
  // leaves behind.
  EXPECT_EQ(refused.PagesCount(), 0);
  EXPECT_GE(refused.Errors()->IndexOf(frxResources().Get(u"Invalid password")), 0);
  frxPasswordPrompt() = nullptr;
}

TEST_F(ReportTemplates, InfoLoadKeepsOnlyTheDescriptiveFields) {
  TfrxReport source;
  source.ReportOptions()->FAuthor = u"Автор";
  // The template gets a page so that the count of 0 after the info load means something: the page
  // was in the file and was left out.
  new TfrxReportPage(&source);
  const std::string bytes = SaveReportBytes(source);
  TfrxReport r;
  r.ReportOptions()->FInfo = true;
  LoadReportBytes(r, bytes);
  EXPECT_EQ(r.ReportOptions()->FAuthor, u"Автор");
  EXPECT_EQ(r.PagesCount(), 0);
}

TEST_F(ReportTemplates, ReportPictureIsWrittenReadBackAndKeptByAnInfoLoad) {
  std::ifstream f(std::string(VEMORA_TEST_DATA) + "/views/pic.png", std::ios::binary);
  // Binary mode and istreambuf_iterator keep every byte, including whitespace and line ends. The
  // extra parentheses stop the line from being parsed as a function declaration.
  const std::string png((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  TfrxReport source;
  source.ReportOptions()->Picture()->SetGraphic(gkPNG, png);
  new TfrxReportPage(&source);
  const std::string bytes = SaveReportBytes(source);
  EXPECT_NE(bytes.find("ReportOptions.Picture.PropData=\""), std::string::npos);
  TfrxReport loaded;
  LoadReportBytes(loaded, bytes);
  EXPECT_EQ(loaded.ReportOptions()->Picture()->Kind(), gkPNG);
  EXPECT_EQ(loaded.ReportOptions()->Picture()->Data(), png);
  // Saved again, the template keeps its picture byte for byte.
  const size_t at = bytes.find("ReportOptions.Picture.PropData=");
  // Cuts out the attribute with its value and closing quote. The inner find gives the opening
  // quote, the outer one the closing quote after it. With at = 100 and the closing quote at 180,
  // the length is 180 - 100 + 1 = 81.
  const std::string attribute = bytes.substr(at, bytes.find('"', bytes.find('"', at) + 1) - at + 1);
  EXPECT_NE(SaveReportBytes(loaded).find(attribute), std::string::npos);
  TfrxReport info;
  info.ReportOptions()->FInfo = true;
  LoadReportBytes(info, bytes);
  // The picture counts among the descriptive fields, so it survives a load that brings in no
  // pages.
  EXPECT_EQ(info.ReportOptions()->Picture()->Data(), png);
  // A plain clear empties it.
  loaded.ReportOptions()->Clear();
  EXPECT_FALSE(loaded.ReportOptions()->Picture()->HasGraphic());
}

// ---- files, parent templates, inheritance ----------------------------------------------------

class ReportFiles : public ReportTemplates {
 protected:
  void SetUp() override {
    // This override hides the base version, so it has to be called explicitly or the classes would
    // not be registered.
    ReportTemplates::SetUp();
    // mkdtemp writes the generated name over the six X characters, so this must be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/frtplXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  UnicodeString Path(const char* name) const { return Utf8ToUnicode(dir + "/" + name); }
  // Binary mode keeps the CR LF pairs as given. The stream closes when the function returns, so
  // the file is complete before a test loads it.
  void Write(const char* name, const std::string& text) const {
    std::ofstream f(dir + "/" + name, std::ios::binary);
    f << text;
  }
  // rootAttrs is appended directly after the Version attribute, so a non-empty value must begin
  // with a space, as in " ParentReport=...".
  static std::string Template(const std::string& rootAttrs, const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n<TfrxReport Version=\"5.6.18\"" +
           rootAttrs + ">\r\n" + body + "</TfrxReport>\r\n";
  }
  std::string dir;
};

TEST_F(ReportFiles, SaveToFileAndLoadFromFile) {
  TfrxReport source;
  BuildAllClassesReport(source);
  source.SaveToFile(Path("all.xml"));
  TfrxReport r;
  ConfigureHostOptions(r);
  EXPECT_TRUE(r.LoadFromFile(Path("all.xml")));
  EXPECT_EQ(r.FileName(), Path("all.xml"));
  EXPECT_EQ(FirstDifference(SaveReportBytes(r), SaveReportBytes(source)), "");
  // A failed load returns false and also empties the report: r held the full template a moment ago
  // and now has no pages. With true as second argument the same failure throws instead.
  EXPECT_FALSE(r.LoadFromFile(Path("missing.xml")));
  EXPECT_EQ(r.PagesCount(), 0);
  EXPECT_THROW(r.LoadFromFile(Path("missing.xml"), true), Exception);
}

TEST_F(ReportFiles, ParentTemplateSuppliesInheritedObjects) {
  Write("base.xml", Template("",
                             "  <TfrxReportPage Name=\"Page1\">\r\n"
                             "    <TfrxReportTitle Name=\"ReportTitle1\" Height=\"30\"/>\r\n"
                             "  </TfrxReportPage>\r\n"));
  // An inherited element changes an object that the parent supplies, while a class name creates a
  // new one. The parent is named without a folder, and both files lie in the test's own directory,
  // so the loader has to find it beside the child.
  Write("child.xml", Template(" ParentReport=\"base.xml\"",
                              "  <inherited Name=\"Page1\">\r\n"
                              "    <inherited Name=\"ReportTitle1\" Height=\"45\"/>\r\n"
                              "    <TfrxMasterData Name=\"MasterData1\" Height=\"20\"/>\r\n"
                              "  </inherited>\r\n"));
  TfrxReport r;
  r.EngineOptions()->SetNewSilentMode(simSilent);
  ASSERT_TRUE(r.LoadFromFile(Path("child.xml")));
  EXPECT_EQ(r.Errors()->Text(), u"");
  EXPECT_EQ(r.ParentReport(), u"base.xml");
  ASSERT_NE(r.ParentReportObject(), nullptr);
  auto* title = r.FindObject(u"ReportTitle1");
  ASSERT_NE(title, nullptr);
  // IsAncestor marks what came from the parent. The title has the mark and the child's height of
  // 45 instead of the parent's 30; MasterData1 has no mark, although it sits on an inherited page.
  EXPECT_TRUE(title->IsAncestor());
  EXPECT_DOUBLE_EQ(title->Height(), 45);
  auto* master = r.FindObject(u"MasterData1");
  ASSERT_NE(master, nullptr);
  EXPECT_FALSE(master->IsAncestor());
  EXPECT_EQ(master->Parent(), r.FindObject(u"Page1"));

  const std::string saved = SaveReportBytes(r);
  if (std::getenv("VEMORA_PRINT_FIXTURE")) std::fprintf(stderr, "%s\n", saved.c_str());
  // The mark decides how an object is written: as inherited if it came from the parent, under its
  // class name if it belongs to the child. Without this, a reload would create the parent's
  // objects a second time.
  EXPECT_NE(saved.find("<inherited Name=\"ReportTitle1\""), std::string::npos);
  EXPECT_NE(saved.find("<TfrxMasterData Name=\"MasterData1\""), std::string::npos);
  // The copy goes into the same directory so that its reference to base.xml can still be resolved.
  r.SaveToFile(Path("child2.xml"));
  TfrxReport again;
  again.EngineOptions()->SetNewSilentMode(simSilent);
  again.LoadFromFile(Path("child2.xml"));
  EXPECT_EQ(FirstDifference(SaveReportBytes(again), saved), "");
  EXPECT_EQ(again.AllObjects().size(), r.AllObjects().size());

  // Loading a template without a parent drops the inherited objects.
  again.Clear();
  EXPECT_EQ(again.FindObject(u"ReportTitle1"), nullptr);
  EXPECT_EQ(again.ParentReportObject(), nullptr);
}

TEST_F(ReportFiles, ParentTemplateNamingItselfIsAnError) {
  Write("self.xml", Template(" ParentReport=\"self.xml\"", "  <TfrxReportPage Name=\"Page1\"/>\r\n"));
  TfrxReport r;
  r.EngineOptions()->SetNewSilentMode(simSilent);
  r.LoadFromFile(Path("self.xml"));
  // The self-reference costs one error that names the file. Only the link is refused: the
  // template's own page is still loaded.
  ASSERT_EQ(r.Errors()->Count(), 1);
  EXPECT_NE((*r.Errors())[0].find(u"self.xml"), UnicodeString::npos);
  EXPECT_NE(r.FindObject(u"Page1"), nullptr);
}

TEST_F(ReportFiles, ParentChainLeadingBackIsAnError) {
  Write("a.xml", Template(" ParentReport=\"b.xml\"", "  <TfrxReportPage Name=\"PageA\"/>\r\n"));
  Write("b.xml", Template(" ParentReport=\"c.xml\"", "  <TfrxReportPage Name=\"PageB\"/>\r\n"));
  // This closes the circle a, b, c, a. The load must stop at the name already visited, report it,
  // and keep the pages of all three files.
  Write("c.xml", Template(" ParentReport=\"a.xml\"", "  <TfrxReportPage Name=\"PageC\"/>\r\n"));
  TfrxReport r;
  r.EngineOptions()->SetNewSilentMode(simSilent);
  r.LoadFromFile(Path("a.xml"));
  ASSERT_GE(r.Errors()->Count(), 1);
  EXPECT_NE(r.Errors()->Text().find(u"a.xml"), UnicodeString::npos);
  EXPECT_NE(r.FindObject(u"PageA"), nullptr);
  EXPECT_NE(r.FindObject(u"PageB"), nullptr);
  EXPECT_NE(r.FindObject(u"PageC"), nullptr);
}

TEST_F(ReportFiles, MissingParentLoadsNothingAndGoesOn) {
  Write("orphan.xml", Template(" ParentReport=\"nowhere.xml\"", "  <TfrxReportPage Name=\"Page1\"/>\r\n"));
  TfrxReport r;
  r.EngineOptions()->SetNewSilentMode(simSilent);
  r.LoadFromFile(Path("orphan.xml"));
  EXPECT_NE(r.FindObject(u"Page1"), nullptr);
  // The parent object exists even though its file could not be found, so a non-null pointer is no
  // proof that a parent was loaded.
  EXPECT_NE(r.ParentReportObject(), nullptr);
}

TEST_F(ReportFiles, InheritFromTemplateRenamesOrDropsConflictingVariables) {
  Write("tmpl.xml", Template(" ScriptLanguage=\"PascalScript\" ScriptText.Text=\"begin&#13;&#10;end.\"",
                             "  <Variables>\r\n    <item Name=\"Total\" Value=\"1\"/>\r\n  </Variables>\r\n"
                             "  <TfrxReportPage Name=\"Page1\"/>\r\n"));
  // Both modes start from a fresh report, since the first inheritance would already have changed
  // the variables and the parent name.
  for (TfrxInheriteMode mode : {imRename, imDelete}) {
    TfrxReport r;
    r.EngineOptions()->SetNewSilentMode(simSilent);
    r.SetFileName(Path("own.xml"));
    TfrxVariable* v = r.Variables()->Add();
    // Both sides define Total, here as 2 and in the template as 1. The template's value wins in
    // either mode. With imRename the report's own variable survives as Total_renamed; with
    // imDelete it is dropped.
    v->SetName(u"Total");
    v->SetValue(Variant(u"2"));
    auto* page = new TfrxReportPage(&r);
    page->SetName(u"Own");
    ASSERT_TRUE(r.InheritFromTemplate(Path("tmpl.xml"), mode));
    // The parent name is stored without its folder, although a full path was passed in.
    EXPECT_EQ(r.ParentReport(), u"tmpl.xml");
    EXPECT_NE(r.FindObject(u"Page1"), nullptr);
    EXPECT_NE(r.FindObject(u"Own"), nullptr);
    EXPECT_GE(r.Variables()->IndexOf(u"Total"), 0);
    EXPECT_EQ(VarToStr(r.Variables()->GetVariable(u"Total")), u"1");
    EXPECT_EQ(r.Variables()->IndexOf(u"Total_renamed") >= 0, mode == imRename);
    EXPECT_GE(r.ScriptText().IndexOf(u"**********Script from parent report**********"), 0);
  }
  TfrxReport self;
  self.SetFileName(Path("tmpl.xml"));
  // A report cannot inherit from the file it is itself stored in. The call returns false.
  EXPECT_FALSE(self.InheritFromTemplate(Path("tmpl.xml")));
}

TEST_F(ReportFiles, InheritConflictAsksAndCanBeCancelled) {
  Write("tmpl.xml", Template("", "  <TfrxReportPage Name=\"Page1\">\r\n"
                                 "    <TfrxMasterData Name=\"MasterData1\" Height=\"11\"/>\r\n"
                                 "  </TfrxReportPage>\r\n"));
  // Builds a report whose band has the same name as the template's. The heights, 22 here and 11 in
  // the template, show afterwards which of the two a lookup by name finds.
  auto makeOwn = [&](TfrxReport& r) {
    r.EngineOptions()->SetNewSilentMode(simSilent);
    r.SetFileName(Path("own.xml"));
    auto* page = new TfrxReportPage(&r);
    page->SetName(u"Mine");
    auto* band = new TfrxMasterData(page);
    band->SetName(u"MasterData1");
    band->SetHeight(22);
  };
  {
    TfrxReport r;
    makeOwn(r);
    // No mode is passed and nothing confirms the conflict, so the call gives up. It must do so
    // before changing anything: the parent name stays empty, no template page appears and the band
    // keeps height 22.
    EXPECT_FALSE(r.InheritFromTemplate(Path("tmpl.xml")));
    EXPECT_EQ(r.ParentReport(), u"");
    EXPECT_NE(r.FindObject(u"Mine"), nullptr);
    EXPECT_EQ(r.FindObject(u"Page1"), nullptr);
    EXPECT_DOUBLE_EQ(r.FindObject(u"MasterData1")->Height(), 22);
  }
  int asked = 0;
  // The return value says whether to go on, and deleteMode picks what happens to the report's own
  // objects: true drops the conflicting ones. Here the band becomes the template's, with height
  // 11, while the page Mine stays because its name doesn't clash.
  frxInheritConflictPrompt() = [&](bool& deleteMode) {
    ++asked;
    deleteMode = true;
    return true;
  };
  {
    TfrxReport r;
    makeOwn(r);
    EXPECT_TRUE(r.InheritFromTemplate(Path("tmpl.xml")));
    EXPECT_EQ(asked, 1);
    EXPECT_DOUBLE_EQ(r.FindObject(u"MasterData1")->Height(), 11);
    EXPECT_NE(r.FindObject(u"Mine"), nullptr);
    EXPECT_TRUE(r.FindObject(u"MasterData1")->IsAncestor());
  }
  // The hook refers to the local counter and has to be cleared before that goes out of scope. The
  // last block needs no prompt because it passes its mode.
  frxInheritConflictPrompt() = nullptr;
  {
    TfrxReport r;
    makeOwn(r);
    EXPECT_TRUE(r.InheritFromTemplate(Path("tmpl.xml"), imRename));
    // The report's own band is kept under a new name.
    int bands = 0;
    for (TfrxComponent* c : r.AllObjects())
      if (dynamic_cast<TfrxMasterData*>(c)) ++bands;
    EXPECT_EQ(bands, 2);
  }
}

TEST_F(ReportTemplates, LoadHookCanTakeOverTheTemplate) {
  int calls = 0;
  // Returning true tells the loader that the template has been dealt with. The input isn't XML, so
  // the absence of errors shows that normal parsing was skipped.
  frxVA2Events().OnLoad = [&](TfrxReport* r, TStream&) {
    ++calls;
    new TfrxReportPage(r);
    return true;
  };
  TfrxReport r;
  LoadReportBytes(r, "anything");
  frxVA2Events().OnLoad = nullptr;
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(r.Errors()->Count(), 0);
  EXPECT_EQ(r.PagesCount(), 2);  // the hook's page and the data page
}

}  // namespace
}  // namespace vemora::test
