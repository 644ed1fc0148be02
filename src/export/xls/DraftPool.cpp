#include "export/xls/DraftPool.h"

#include <algorithm>

#include "platform/rtl/Exception.h"

namespace vemora {

void TDpEvent::Set() {
  {
    std::lock_guard lock(FLock);
    FSignalled = true;
  }
  FCond.notify_all();
}

void TDpEvent::Reset() {
  std::lock_guard lock(FLock);
  FSignalled = false;
}

void TDpEvent::Wait() {
  std::unique_lock lock(FLock);
  FCond.wait(lock, [this] { return FSignalled; });
}

// ---------------------------------------------------------------------------------------------
// TDpThread

TDpThread::TDpThread(TDpDraftPool* Pool) : FPool(Pool), FThread([this] { Execute(); }) {}

TDpThread::~TDpThread() {
  FFinishing = true;
  ForceStart();
  if (FThread.joinable()) FThread.join();
}

void TDpThread::PushDraft(TDpDraft* Draft) {
  ++FActiveDrafts;
  std::lock_guard lock(FCsDraftSheets);
  ++ProcessedDrafts;
  MaxQueueLength = std::max(MaxQueueLength, static_cast<int>(FDraftSheets.size()));
  FDraftSheets.push_back(Draft);
  if (FDraftSheets.size() == 8) FEvNewDraft.Set();
}

TDpDraft* TDpThread::PopDraft() {
  std::lock_guard lock(FCsDraftSheets);
  if (FDraftSheets.empty()) return nullptr;
  TDpDraft* draft = FDraftSheets.front();
  FDraftSheets.pop_front();
  if (FDraftSheets.empty()) FEvNewDraft.Reset();
  return draft;
}

void TDpThread::Execute() {
  for (;;) {
    TDpDraft* draft = PopDraft();
    if (!draft) {
      if (FFinishing.load()) return;
      FEvNewDraft.Wait();
      draft = PopDraft();
      if (!draft) {
        if (FFinishing.load()) return;
        // A wake-up with nothing queued: wait for the next one, unless drafts came meanwhile.
        // The check and the reset hold the queue's lock, so a draft pushed and announced
        // after them wakes the thread again.
        std::lock_guard lock(FCsDraftSheets);
        if (FDraftSheets.empty()) FEvNewDraft.Reset();
        continue;
      }
    }
    try {
      FPool->Routine()(draft);
    } catch (...) {
      // The draft counts as processed; the routine left it without a result.
    }
    --FActiveDrafts;
    FPool->DraftProcessed();
  }
}

// ---------------------------------------------------------------------------------------------
// TDpDraftPool

TDpDraftPool::TDpDraftPool(int ThreadsCount, int SheetsCount, TDpProcessRoutine DraftProcess)
    : DraftSheets(SheetsCount), DraftProcess(std::move(DraftProcess)) {
  for (int i = 0; i < ThreadsCount; ++i) Threads.push_back(std::make_unique<TDpThread>(this));
}

TDpDraftPool::~TDpDraftPool() {
  Threads.clear();  // each thread is woken, ends and is waited for
  Sheets.clear();
}

void TDpDraftPool::AddDraft(TDpDraft* Draft) {
  std::unique_ptr<TDpDraft> owned(Draft);
  {
    std::lock_guard lock(CsDraftSheets);
    // More drafts than announced are refused here, before a thread could drop one.
    if (FAdded >= DraftSheets + FProcessed)
      throw Exception("Draft pool is performed to process more sheets that specified at its creation");
    ++FAdded;
  }
  {
    std::lock_guard lock(CsSheets);
    Sheets.push_back(std::move(owned));
  }
  TDpThread* target = nullptr;
  for (const auto& t : Threads)
    if (!target || t->ActiveDrafts() < target->ActiveDrafts()) target = t.get();
  if (target) {
    target->PushDraft(Draft);
    return;
  }
  // A pool without threads works on the caller's thread.
  try {
    DraftProcess(Draft);
  } catch (...) {
  }
  DraftProcessed();
}

void TDpDraftPool::FreeDraft(int Index) {
  std::unique_ptr<TDpDraft> draft;
  {
    std::lock_guard lock(CsSheets);
    if (Index < 0 || Index >= static_cast<int>(Sheets.size())) throw EListError("Draft index out of bounds");
    draft = std::move(Sheets[static_cast<size_t>(Index)]);
  }
}

void TDpDraftPool::DraftProcessed() {
  std::lock_guard lock(CsDraftSheets);
  --DraftSheets;
  ++FProcessed;
  // The wait ends when every draft added is done: a page range may add fewer drafts than
  // were announced, and then the count never reaches 0.
  if (FProcessed == FAdded || DraftSheets == 0) EvNoDraftSheets.notify_all();
}

void TDpDraftPool::WakeThreads() {
  for (const auto& t : Threads) t->ForceStart();
}

void TDpDraftPool::WaitForThreads() {
  WakeThreads();
  std::unique_lock lock(CsDraftSheets);
  // Every draft handed over is waited for, however many were announced: none is left behind.
  EvNoDraftSheets.wait(lock, [this] { return FProcessed >= FAdded; });
}

}  // namespace vemora
