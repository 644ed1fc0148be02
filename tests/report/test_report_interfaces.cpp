// The report's collaborators through their interfaces: builder, prepared pages, preview,
// script, compressor and crypter.

#include <gtest/gtest.h>

#include "report/frxBands.h"
#include "report/frxDataSet.h"
#include "report/frxPages.h"
#include "report/frxReport.h"

namespace vemora::test {
namespace {

// Checks how a TfrxReport wires itself to its engine, prepared pages, preview and script, with
// fakes that mostly do nothing and record a few calls. The fixture puts creators for the fakes
// into the factory hooks before a test builds its report, and empties the hooks afterwards. The
// tests then drive the report through its own methods and read what reached the fakes, such as the
// shown bands or the print count. The last test needs no fixture: it builds a small compressor and
// crypter and watches what their lifetimes do to the class hooks, then saves and loads a report.
class FakeEngine : public TfrxCustomEngine {
 public:
  using TfrxCustomEngine::TfrxCustomEngine;
  void EndPage() override {}
  void NewColumn() override {}
  void NewPage() override {}
  void ShowBand(TfrxBand* Band) override { Shown.push_back(Band); }
  void ShowBand(const TClassInfo&) override {}
  double HeaderHeight() override { return 0; }
  double FooterHeight() override { return 0; }
  double FreeSpace() override { return 0; }
  Variant GetAggregateValue(const UnicodeString&, const UnicodeString&, TfrxBand*, int32_t) override {
    return Variant(0);
  }
  bool Run(bool, bool, TfrxPage*) override { return true; }
  std::vector<TfrxBand*> Shown;
};

class FakePages : public TfrxCustomPreviewPages {
 public:
  using TfrxCustomPreviewPages::TfrxCustomPreviewPages;
  int32_t Count() const override { return 0; }
  TfrxReportPage* GetPage(int32_t) override { return nullptr; }
  TPoint GetPageSize(int32_t) override { return TPoint{}; }
  void Clear() override {}
  void Initialize() override {}
  void AddObject(TfrxComponent*) override {}
  void AddPage(TfrxReportPage*) override {}
  void AddSourcePage(TfrxReportPage*) override {}
  void AddToSourcePage(TfrxComponent*) override {}
  void BeginPass() override {}
  void ClearFirstPassPages() override {}
  void CutObjects(int32_t) override {}
  void Finish() override {}
  void IncLogicalPageNumber() override {}
  void ResetLogicalPageNumber() override {}
  void PasteObjects(double, double) override {}
  void ShiftAnchors(int32_t, int32_t) override {}
  void AddPicture(TfrxPictureView*) override {}
  bool BandExists(TfrxBand*) override { return false; }
  int32_t GetCurPosition() override { return 0; }
  int32_t GetAnchorCurPosition() override { return 0; }
  double GetLastY(double) override { return 0; }
  int32_t GetLogicalPageNo() override { return 1; }
  int32_t GetLogicalTotalPages() override { return 1; }
  void AddEmptyPage(int32_t) override {}
  void DeletePage(int32_t) override {}
  void ModifyPage(int32_t, TfrxReportPage*) override {}
  void DrawPage(int32_t, TCanvas*, double, double, double, double) override {}
  void ObjectOver(int32_t, int32_t, int32_t, int32_t, uint32_t, double, double, double, int16_t&,
                  TfrxMouseIntEvents) override {}
  void AddFrom(TfrxReport*) override {}
  void LoadFromStream(TStream&, bool) override {}
  void SaveToStream(TStream&) override {}
  bool LoadFromFile(const UnicodeString&, bool) override { return false; }
  void SaveToFile(const UnicodeString&) override {}
  // The count is raised before the comparison, so the first call already returns true.
  bool Print() override { return ++Prints > 0; }
  bool Export(TfrxCustomExportFilter*) override { return true; }
  int Prints = 0;
};

class FakePreview : public TfrxCustomPreview {
 public:
  bool Init(TfrxReport*, TfrxCustomPreviewPages* pages) override {
    InitPages = pages;
    return true;
  }
  // Kept apart from InitPages, so a test can tell a release from an attachment.
  void UnInit(TfrxCustomPreviewPages* pages) override { UnInitPages = pages; }
  void Lock() override {}
  void Unlock() override {}
  void RefreshReport() override {}
  void InternalOnProgressStart(TfrxReport*, TfrxProgressType, int32_t) override {}
  void InternalOnProgress(TfrxReport*, TfrxProgressType, int32_t) override {}
  void InternalOnProgressStop(TfrxReport*, TfrxProgressType, int32_t) override {}
  TfrxCustomPreviewPages* InitPages = nullptr;
  TfrxCustomPreviewPages* UnInitPages = nullptr;
};

class FakeScript : public TfrxReportScript {
 public:
  // Counts calls, which lets a test tell one stop from a repeated one.
  void Terminate() override { ++Terminations; }
  int Terminations = 0;
};

class Collaborators : public ::testing::Test {
 protected:
  // Runs before the test body, so the hooks are filled by the time the body constructs its report.
  void SetUp() override {
    frxEngineFactory() = [](TfrxReport* r) { return std::make_unique<FakeEngine>(r); };
    frxPreviewPagesFactory() = [](TfrxReport* r) { return std::make_unique<FakePages>(r); };
    frxReportScriptFactory() = [](TfrxReport*) { return std::make_unique<FakeScript>(); };
  }
  // The hooks outlive the fixture object; left filled, they would hand these fakes to reports
  // built by later tests.
  void TearDown() override {
    frxEngineFactory() = nullptr;
    frxPreviewPagesFactory() = nullptr;
    frxReportScriptFactory() = nullptr;
  }
};

TEST_F(Collaborators, BuilderAndStoreAreLinkedBothWays) {
  TfrxReport r;
  ASSERT_NE(r.Engine(), nullptr);
  ASSERT_NE(r.PreviewPages(), nullptr);
  EXPECT_EQ(r.Engine()->PreviewPages(), r.PreviewPages());
  EXPECT_EQ(r.PreviewPages()->Engine(), r.Engine());
  // Declared after the report, so it is destroyed first; the detaching call at the end of the test
  // ends the report's use of it before that.
  FakePages other(&r);
  // Swapping the pages has to renew both links: the engine must see the new pages and the new
  // pages must see the engine.
  r.SetPreviewPages(&other);
  EXPECT_EQ(r.Engine()->PreviewPages(), &other);
  EXPECT_EQ(other.Engine(), r.Engine());
  EXPECT_TRUE(r.Print());
  EXPECT_EQ(other.Prints, 1);
  // With no pages set, Print has nothing to forward to and reports failure.
  r.SetPreviewPages(nullptr);
  EXPECT_FALSE(r.Print());
}

TEST_F(Collaborators, EngineReadsDoublePassAndStopsTheReport) {
  TfrxReport r;
  // The option is changed twice on a live report to show that the engine follows its current
  // value.
  r.EngineOptions()->SetDoublePass(true);
  EXPECT_TRUE(r.Engine()->DoublePass());
  r.EngineOptions()->SetDoublePass(false);
  EXPECT_FALSE(r.Engine()->DoublePass());
  // One stop has two effects: the report is marked as terminated and the script is told exactly
  // once. The cast below holds because the fixture's factory made the script.
  r.Engine()->StopReport();
  EXPECT_TRUE(r.Terminated());
  EXPECT_EQ(static_cast<FakeScript*>(r.Script())->Terminations, 1);

  auto* page = new TfrxReportPage(&r);
  auto* band = new TfrxMasterData(page);
  band->SetName(u"Rows");
  // The band is named "Rows" and asked for as "rows", so the lookup ignores case. The match then
  // goes to the ShowBand overload that takes a band, which records the pointer.
  r.Engine()->ShowBandByName(u"rows");
  auto* engine = static_cast<FakeEngine*>(r.Engine());
  ASSERT_EQ(engine->Shown.size(), 1u);
  EXPECT_EQ(engine->Shown[0], band);
}

TEST_F(Collaborators, PreviewIsAttachedAndReleased) {
  // Lives outside the inner block so that it outlives the report and can be inspected after the
  // report's destructor has released it.
  FakePreview preview;
  {
    TfrxReport r;
    r.SetPreview(&preview);
    EXPECT_EQ(preview.InitPages, r.PreviewPages());
    EXPECT_EQ(preview.Report(), &r);
    EXPECT_EQ(preview.PreviewPages(), r.PreviewPages());
    // A load keeps the attachment.
    r.LoadFromStream(*std::make_unique<TMemoryStream>(std::string("<?xml version=\"1.0\"?><TfrxReport/>")));
    EXPECT_EQ(r.Preview(), &preview);
  }
  // The report that passed this pointer is gone, so it is only compared with null and must not be
  // dereferenced.
  EXPECT_NE(preview.UnInitPages, nullptr);
  EXPECT_EQ(preview.Report(), nullptr);
}

TEST_F(Collaborators, ReportDataSetsInitializeAndFinalize) {
  TfrxReport r;
  auto* ds = new TfrxUserDataSet(&r);
  ds->SetName(u"A");
  r.DataSets()->Add(ds);
  r.DataSets()->Initialize();
  EXPECT_EQ(ds->ReportRef(), &r);
  r.DataSets()->Finalize();
}

class TestCompressor : public TfrxCustomCompressor {
 public:
  // The lambda is a creator for further instances; each call runs this constructor again with a
  // null owner.
  explicit TestCompressor(TComponent* AOwner)
      : TfrxCustomCompressor(AOwner, [] { return new TestCompressor(nullptr); }) {}
  bool Decompress(TStream&) override { return false; }
  void Compress(TStream&) override {}
};

class TestCrypter : public TfrxCustomCrypter {
 public:
  explicit TestCrypter(TComponent* AOwner) : TfrxCustomCrypter(AOwner, [] { return new TestCrypter(nullptr); }) {}
  bool Decrypt(TStream&, const std::string&) override { return false; }
  void Crypt(TStream&, const std::string&) override {}
};

TEST(TemplateHooks, CompressorRestoresTheFormerClassCrypterStays) {
  // Requires that no earlier test left a compressor class registered.
  EXPECT_FALSE(frxCompressorClass());
  {
    TestCompressor c(nullptr);
    EXPECT_TRUE(frxCompressorClass());
  }
  // The compressor's hook is empty again once the object is destroyed, as it was before.
  EXPECT_FALSE(frxCompressorClass());
  {
    TestCrypter c(nullptr);
  }
  // The crypter's hook outlives the object that filled it, unlike the compressor's.
  EXPECT_TRUE(frxCrypterClass());
  // A registered crypter that does not decrypt leaves templates plain.
  TfrxReport r;
  new TfrxReportPage(&r);
  TMemoryStream ms;
  r.SaveToStream(ms);
  // Saving leaves the position at the end of the stream, so it is rewound before the load.
  ms.SetPosition(0);
  TfrxReport back;
  back.LoadFromStream(ms);
  // Only one page was added by hand; the second comes from the report itself during the round
  // trip.
  EXPECT_EQ(back.PagesCount(), 2);
  // Destroying the crypter did not empty this hook, so it is reset by hand to keep later tests
  // unaffected.
  frxCrypterClass() = nullptr;
}

}  // namespace
}  // namespace vemora::test
