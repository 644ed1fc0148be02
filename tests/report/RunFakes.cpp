/*
 * Replaces a report's engine, page store and error box with recording versions for as long as a
 * guard object lives. RunFactories must exist before the report it serves is created, and it puts
 * the saved factories back when destroyed.
 */
#include "RunFakes.h"

#include "report/Utils.h"

namespace vemora::test {

Variant RunEngine::GetAggregateValue(const UnicodeString& Name, const UnicodeString& Expression, TfrxBand* Band,
                                     int32_t Flags) {
  Aggregates.push_back({Name, Expression, Band, Flags});
  return AggregateResult;
}

bool RunEngine::Run(bool, bool, TfrxPage*) {
  ++Runs;
  FRunning = true;
  // The destructor clears the flag on every way out, including an exception thrown by Step.
  struct NotRunning {
    bool& Flag;
    ~NotRunning() { Flag = false; }
  } reset{FRunning};
  return Step ? Step(*this) : true;
}

TfrxReportPage* RunPages::GetPage(int32_t Index) {
  if (Index < 0 || Index >= Count()) return nullptr;
  return Pages[static_cast<size_t>(Index)].get();
}

void RunPages::AddPage(TfrxReportPage*) {
  auto page = std::make_unique<TfrxReportPage>(nullptr);
  Pages.push_back(std::move(page));
  FCurPage = Count() - 1;
}

RunFactories::RunFactories() : FSavedEngine(frxEngineFactory()), FSavedPages(frxPreviewPagesFactory()) {
  frxEngineFactory() = [](TfrxReport* r) { return std::make_unique<RunEngine>(r); };
  frxPreviewPagesFactory() = [](TfrxReport* r) { return std::make_unique<RunPages>(r); };
}

RunFactories::~RunFactories() {
  frxEngineFactory() = FSavedEngine;
  frxPreviewPagesFactory() = FSavedPages;
}

ErrorBoxCapture::ErrorBoxCapture() {
  frxSetErrorBoxHandler([this](const UnicodeString& Caption, const UnicodeString& Message) {
    Captions.push_back(Caption);
    Messages.push_back(Message);
  });
}

// The handler holds this, so it must go before the object does; no earlier handler is restored.
ErrorBoxCapture::~ErrorBoxCapture() { frxSetErrorBoxHandler(nullptr); }

}  // namespace vemora::test
