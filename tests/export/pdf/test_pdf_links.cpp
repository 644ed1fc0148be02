// Links into the document against a real store of prepared pages: page numbers are clamped to
// the pages there are, anchors give their page and position, unknown anchors give nothing.

#include "PdfFixtures.h"
#include "engine/frxPreviewPages.h"
#include "report/frxHyperlink.h"
#include "report/frxReport.h"

namespace vemora {
namespace {

using namespace pdf_testing;

// Checks where page-number and anchor links land in a report with three prepared pages. SetUp
// fills the page store through a stub engine that lays nothing out and only holds state such as
// the current height, then starts the export and opens its first page. Link exports one view with
// a hyperlink and hands back the annotation that this added, or null. TearDown closes the page and
// then the document before it detaches the stream and the engine.
class TLinkEngine : public TfrxCustomEngine {
 public:
  explicit TLinkEngine(TfrxReport* Report) : TfrxCustomEngine(Report) { SetFinalPass(true); }
  void EndPage() override {}
  void NewColumn() override {}
  void NewPage() override {}
  void ShowBand(TfrxBand*) override {}
  void ShowBand(const TClassInfo&) override {}
  double HeaderHeight() override { return 0; }
  double FooterHeight() override { return 0; }
  double FreeSpace() override { return 0; }
  Variant GetAggregateValue(const UnicodeString&, const UnicodeString&, TfrxBand*, int32_t) override {
    return Variant();
  }
  bool Run(bool, bool, TfrxPage*) override { return true; }
};

class PdfLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    frxRegisterPreviewPages();
    Report = std::make_unique<TfrxReport>();
    Pages = static_cast<TfrxPreviewPages*>(Report->PreviewPages());
    Engine = std::make_unique<TLinkEngine>(Report.get());
    Pages->SetEngine(Engine.get());
    auto* source = new TfrxReportPage(Report.get());
    source->SetName(u"Page1");
    source->SetPaperSize(9);
    Pages->Clear();
    Pages->Initialize();
    Pages->AddSourcePage(source);
    Pages->BeginPass();
    Engine->SetRunning(true);
    for (int i = 0; i < 3; ++i) {
      Pages->AddPage(source);
      // An anchor on the second page, 100 pixels down.
      if (i == 1) {
        // At 0.75 points a pixel this height becomes the 75 points taken off in the anchor test.
        Engine->SetCurY(100);
        Pages->AddAnchor(u"second");
      }
    }
    Engine->SetRunning(false);
    Pages->Finish();

    Filter = frxCreateNoRegister<TfrxPDFExport>();
    Filter->SetReport(Report.get());
    Filter->SetStream(&Out);
    ASSERT_TRUE(Filter->Start());
    Page = A4Page(10);
    Filter->StartPage(Page.get(), 0);
  }
  void TearDown() override {
    Filter->FinishPage(Page.get(), 0);
    Filter->Finish();
    Filter->SetStream(nullptr);
    Pages->SetEngine(nullptr);
  }
  const TfrxPDFAnnot* Link(TfrxHyperlinkKind Kind, const UnicodeString& Value) {
    TfrxView v(nullptr);
    v.SetBounds(12, 20, 100, 40);
    v.Hyperlink()->SetKind(Kind);
    v.Hyperlink()->SetValue(Value);
    // The count tells an added annotation from a refused link. The returned pointer is into
    // FAnnots, so read it before the next call, which may add to that list.
    const size_t before = Filter->FAnnots.size();
    Filter->ExportObject(&v);
    return Filter->FAnnots.size() > before ? &Filter->FAnnots.back() : nullptr;
  }

  // Members are destroyed in reverse order, so the page, the filter, the stream and the engine go
  // before the report.
  std::unique_ptr<TfrxReport> Report;
  TfrxPreviewPages* Pages = nullptr;
  std::unique_ptr<TLinkEngine> Engine;
  TMemoryStream Out;
  std::unique_ptr<TfrxPDFExport> Filter;
  std::unique_ptr<TfrxReportPage> Page;
};

TEST_F(PdfLinks, PageNumbersAreClampedToThePreparedPages) {
  ASSERT_EQ(Pages->Count(), 3);
  // Page 5 of 3 is held to the last page, index 2 counted from zero.
  const TfrxPDFAnnot* a = Link(hkPageNumber, u"5");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->DestPage, 2);
  a = Link(hkPageNumber, u"2");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->DestPage, 1);
  // The top of the page, below the top margin's offset of 0.5 points.
  EXPECT_EQ(a->DestY, 842);
  EXPECT_THROW(Link(hkPageNumber, u"two"), EConvertError);
}

TEST_F(PdfLinks, AnchorsGiveTheirPageAndPosition) {
  const TfrxPDFAnnot* a = Link(hkAnchor, u"second");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->DestPage, 1);
  // 842.25 - 0.5 - 75 = 766.75, rounded.
  EXPECT_EQ(a->DestY, 767);
  // The view starts at (12, 20) and is 100 by 40 pixels. Left is 12 * 0.75 + 0.5 = 9.5 and right
  // 112 * 0.75 + 0.5 = 84.5; top is 841.75 - 15 = 826.75 and bottom 841.75 - 45 = 796.75.
  EXPECT_EQ(a->Rect, "9.50 796.75 84.50 826.75");
  EXPECT_EQ(Link(hkAnchor, u"nowhere"), nullptr);
  // Detail reports and pages link nowhere in a document.
  EXPECT_EQ(Link(hkDetailPage, u"Page2"), nullptr);
  // The two refused links leave no reference behind, so the page lists the first annotation alone.
  EXPECT_EQ(Filter->FPageAnnots.DataString(),
            std::to_string(Filter->FAnnots[0].Number) + " 0 R\r\n");
}

}  // namespace
}  // namespace vemora
