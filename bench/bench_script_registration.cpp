// Registration cost of a script: every binding module in the list (the built-in library
// first) plus 200 host classes, each with its published properties and a handful of
// registered members, the way a report script is set up once per report. Goal: under 20 ms.

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <utility>

#include "platform/components/Component.h"
#include "script/fs_classes.h"
#include "script/fs_events.h"
#include "script/fs_script.h"

using namespace vemora;

namespace {

// An enumeration value is an index into these names: the default 0 given for Align is baLeft.
const TEnumNames kAligns = {u"baLeft", u"baRight", u"baCenter"};
// In a set each name is one bit, counted from the first: 15 = 1 + 2 + 4 + 8, so the default of
// Sides holds all four.
const TEnumNames kSides = {u"bsLeft", u"bsTop", u"bsRight", u"bsBottom"};

// One of 200 distinct host classes, told apart by N.
template <int N>
class TBenchComponent : public TComponent {
 public:
  explicit TBenchComponent(TComponent* AOwner) : TComponent(AOwner) {}
  static const TClassInfo& StaticClassInfo() {
    // Each N has its own pair of statics, so every class gets a separate name and table, built on
    // the first call. The string is static too, which keeps the pointer from c_str() valid for the
    // rest of the process.
    static const std::string Name = "TBenchComponent" + std::to_string(N);
    // The word template before each member call is required because the builder's type depends on
    // N; without it the compiler would read the < as a comparison. Each property names the same
    // field twice, once for reading and once for writing.
    static const TClassInfo* Info =
        TClassBuilder<TBenchComponent>(Name.c_str(), &TComponent::StaticClassInfo())
            .template Bool<&TBenchComponent::FVisible, &TBenchComponent::FVisible>("Visible", true)
            .template String<&TBenchComponent::FCaption, &TBenchComponent::FCaption>("Caption")
            .template String<&TBenchComponent::FHint, &TBenchComponent::FHint>("Hint")
            .template Enum<&TBenchComponent::FAlign, &TBenchComponent::FAlign>("Align", kAligns, 0)
            .template Set<&TBenchComponent::FSides, &TBenchComponent::FSides>("Sides", kSides, 15)
            .template Float<&TBenchComponent::FLeft, &TBenchComponent::FLeft>("Left")
            .template Float<&TBenchComponent::FTop, &TBenchComponent::FTop>("Top")
            .template Float<&TBenchComponent::FWidth, &TBenchComponent::FWidth>("Width")
            .template Float<&TBenchComponent::FHeight, &TBenchComponent::FHeight>("Height")
            .template Int<&TBenchComponent::FColor, &TBenchComponent::FColor>("Color", 0)
            .template Event<&TBenchComponent::FOnPrint, &TBenchComponent::FOnPrint>("OnPrint")
            .Build();
    return *Info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // The starting values of FVisible, FAlign, FSides and FColor repeat the defaults passed to the
  // builder; change both together.
  bool FVisible = true;
  UnicodeString FCaption, FHint, FOnPrint;
  int FAlign = 0;
  int64_t FSides = 15;
  double FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  int FColor = 0;
};

using TClassInfoFn = const TClassInfo& (*)();

// Expands N to 0 through 199 and takes the address of each StaticClassInfo, which makes the
// compiler generate all 200 classes. No table is built here, since the functions aren't called.
template <int... N>
std::vector<TClassInfoFn> MakeClassList(std::integer_sequence<int, N...>) {
  return {&TBenchComponent<N>::StaticClassInfo...};
}

const std::vector<TClassInfoFn>& BenchClasses() {
  static const std::vector<TClassInfoFn> List = MakeClassList(std::make_integer_sequence<int, 200>());
  return List;
}

Variant CallMethod(void*, const TfsClassVariable*, const UnicodeString&, TfsMethodHelper*) { return Variant(0); }
Variant GetProp(void*, const TfsClassVariable*, const UnicodeString&) { return Variant(0); }
void SetProp(void*, const TfsClassVariable*, const UnicodeString&, const Variant&) {}

// Registers the 200 classes as a binding module would.
void RegisterBenchClasses(TfsScript& S) {
  // These lists repeat the names of kAligns and kSides in the same order and must be kept in step
  // with them.
  S.AddEnum(u"TBenchAlign", u"baLeft, baRight, baCenter");
  S.AddEnumSet(u"TBenchSides", u"bsLeft, bsTop, bsRight, bsBottom");
  for (TClassInfoFn Info : BenchClasses()) {
    // Each class brings 11 published properties through its class table and gets 8 members below,
    // so the 200 classes add 1600 explicit registrations. A class for which AddClass returns null
    // is skipped with all its members.
    TfsClassVariable* C = S.AddClass(Info(), u"TComponent");
    if (!C) continue;
    C->AddConstructor(u"constructor Create(AOwner: TComponent)", CallMethod);
    C->AddMethod(u"procedure Refresh", CallMethod);
    // The declaration is text that the script engine has to parse, here with a const parameter and
    // a default value, so parsing is part of the measured cost.
    C->AddMethod(u"function Measure(const Text: String; Scale: Extended = 1): Integer", CallMethod);
    C->AddMethod(u"procedure MoveBy(DX, DY: Extended)", CallMethod);
    C->AddProperty(u"Handle", u"Integer", GetProp);
    C->AddProperty(u"Text", u"String", GetProp, SetProp);
    // Two Integer indexes and a String value; unlike the plain properties, access goes through a
    // method-style handler.
    C->AddIndexProperty(u"Cells", u"Integer, Integer", u"String", CallMethod);
    C->AddEvent(u"OnClick", fsEventClass<TfsNotifyEvent>());
  }
}

void BM_ScriptRegistration(benchmark::State& State) {
  // Builds the list of functions; the next line then calls each one, so the first timed pass
  // doesn't pay for the class tables.
  BenchClasses();
  for (const TClassInfoFn Info : BenchClasses()) Info();  // class tables are built once per process
  for (auto _ : State) {
    TfsScript S;
    S.AddRTTI();
    RegisterBenchClasses(S);
    benchmark::DoNotOptimize(S.Count());
  }
}
BENCHMARK(BM_ScriptRegistration)->Unit(benchmark::kMillisecond);

// The built-in library alone, for comparison.
void BM_ScriptRegistrationLibraryOnly(benchmark::State& State) {
  // Subtracting this time from that of BM_ScriptRegistration leaves the share of the 200 host
  // classes. Both loops also time the script's construction and destruction.
  for (auto _ : State) {
    TfsScript S;
    S.AddRTTI();
    benchmark::DoNotOptimize(S.Count());
  }
}
BENCHMARK(BM_ScriptRegistrationLibraryOnly)->Unit(benchmark::kMillisecond);

}  // namespace
