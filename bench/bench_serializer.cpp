// Template read and write with 20,000 objects (goal: each under 100 ms on one core).
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/rtl/Streams.h"
#include "report/frxComponent.h"
#include "report/frxXMLSerializer.h"

namespace vemora {
namespace {

class TBenchReport : public TfrxReportComponent {
 public:
  VEMORA_CLASS_INFO(TBenchReport)
  explicit TBenchReport(TComponent* AOwner = nullptr) : TfrxReportComponent(AOwner) {}
  TfrxReport* AsReport() override { return reinterpret_cast<TfrxReport*>(this); }
  const TfrxReport* AsReport() const override { return reinterpret_cast<const TfrxReport*>(this); }
};

// A view with the usual spread of property kinds.
class TBenchView : public TfrxReportComponent {
 public:
  VEMORA_CLASS_INFO(TBenchView)
  explicit TBenchView(TComponent* AOwner) : TfrxReportComponent(AOwner) {}
  // The text travels through this pair of overrides and isn't among the published properties in
  // StaticClassInfo. Returning true tells the caller that the view has such a text.
  bool GetSerializedText(UnicodeString& Text) const override {
    Text = FText;
    return true;
  }
  bool SetSerializedText(const UnicodeString& Text) override {
    FText = Text;
    return true;
  }
  int32_t FHAlign = 0;
  // Same number as the default given for Color in StaticClassInfo; the two must agree, as must the
  // defaults of FHAlign and FWordWrap.
  int32_t FColor = 536870911;
  bool FWordWrap = true;
  UnicodeString FDisplayFormat;
  UnicodeString FText;
};

// FHAlign indexes these four names, so it must stay within 0 to 3; MakeTree ensures that with i %
// 4.
const TEnumNames kHAlign = {u"haLeft", u"haRight", u"haCenter", u"haBlock"};

const TClassInfo& TBenchReport::StaticClassInfo() {
  static const TClassInfo* info =
      TClassBuilder<TBenchReport>("TBenchReport", &TfrxReportComponent::StaticClassInfo()).Build();
  return *info;
}

const TClassInfo& TBenchView::StaticClassInfo() {
  using T = TBenchView;
  static const TClassInfo* info = TClassBuilder<T>("TBenchView", &TfrxReportComponent::StaticClassInfo())
                                      .Float<&T::Left, &T::SetLeft>("Left")
                                      .Float<&T::Top, &T::SetTop>("Top")
                                      .Float<&T::Width, &T::SetWidth>("Width")
                                      .Float<&T::Height, &T::SetHeight>("Height")
                                      .Object<&T::Font, &T::SetFont>("Font")
                                      .Stored<&T::IsFontStored>()
                                      .Int<&T::FColor, &T::FColor>("Color", 536870911)
                                      .Enum<&T::FHAlign, &T::FHAlign>("HAlign", kHAlign, 0)
                                      .Bool<&T::ParentFont, &T::SetParentFont>("ParentFont", true)
                                      .Bool<&T::FWordWrap, &T::FWordWrap>("WordWrap", true)
                                      .String<&T::FDisplayFormat, &T::FDisplayFormat>("DisplayFormat")
                                      .Build();
  return *info;
}

// Makes count objects below the root: every hundredth is a band and the 99 after it are its memos,
// so 20000 gives 200 bands and 19800 memos. The caller owns only the root; the views are created
// with an owner and aren't deleted here.
std::unique_ptr<TBenchReport> MakeTree(int count) {
  RegisterClass(TBenchReport::StaticClassInfo());
  RegisterClass(TBenchView::StaticClassInfo());
  auto r = std::make_unique<TBenchReport>();
  TBenchView* band = nullptr;
  for (int i = 0; i < count; ++i) {
    // The test holds for i = 0, so band is set before the first memo needs it as owner.
    if (i % 100 == 0) {
      band = new TBenchView(r.get());
      band->SetIsLoading(true);
      band->SetName(u"Band" + Utf8ToUnicode(std::to_string(i / 100 + 1)));
      // The integer division numbers the bands: i = 200 gives Band3 at Top 41.
      band->SetBounds(0, 20.5 * (i / 100), 718.1, 18.9);
      continue;
    }
    auto* v = new TBenchView(band);
    v->SetIsLoading(true);  // building the tree is not what is measured: skip the rename walk
    v->SetName(u"Memo" + Utf8ToUnicode(std::to_string(i)));
    v->SetBounds(7.56 * (i % 100), 0, 75.59, 18.9);
    // The remainders vary the properties from memo to memo, so the template mixes default and
    // changed values. Memo6, for instance, gets haCenter, word wrap on and a font style of its
    // own.
    v->FHAlign = i % 4;
    v->FWordWrap = i % 2 == 0;
    if (i % 3 == 0) v->Font()->SetStyle(1);
    v->FText = U8("Лоток перфорированный ") + Utf8ToUnicode(std::to_string(i));
  }
  // Loading mode ends only after every object has its name and bounds; clearing it inside the loop
  // would bring back the rename walk for the later names.
  for (TfrxComponent* c : r->AllObjects()) c->SetIsLoading(false);
  return r;
}

void BM_WriteTemplate20000(benchmark::State& state) {
  auto r = MakeTree(20000);
  size_t bytes = 0;
  for (auto _ : state) {
    // A new stream per pass keeps the output from piling up, so bytes is the size of one template.
    // The DataString call falls within the timing.
    TMemoryStream ms;
    r->SaveToStream(ms);
    bytes = ms.DataString().size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteTemplate20000)->Unit(benchmark::kMillisecond);

void BM_ReadTemplate20000(benchmark::State& state) {
  auto r = MakeTree(20000);
  TMemoryStream ms;
  r->SaveToStream(ms);
  // The template is kept as a string so that each pass can read it from the start through a new
  // stream.
  const std::string text = ms.DataString();
  // One target serves all passes, so from the second pass on the time includes whatever loading
  // does with the objects already there. The objects counter shows the total after the last load
  // and would grow with the passes if loads added to the tree.
  TBenchReport target;
  for (auto _ : state) {
    TMemoryStream in(text);
    target.LoadFromStream(in);
  }
  state.counters["objects"] = static_cast<double>(target.AllObjects().size());
}
BENCHMARK(BM_ReadTemplate20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vemora
