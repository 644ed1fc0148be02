#pragma once
// A fixed set of worker threads that run one work routine on drafts handed over one by one.
// A worker starts when its queue holds 8 drafts (or when the pool is told to finish or woken)
// and takes the oldest draft first: results are read in the order the drafts were added, and a
// newest-first queue that keeps being fed would hold its oldest draft back without end. The pool
// owns every draft until it is freed.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vemora {

class TDpDraftPool;

// A draft: whatever the routine works on; the pool frees it.
class TDpDraft {
 public:
  virtual ~TDpDraft() = default;
};

using TDpProcessRoutine = std::function<void(TDpDraft* Draft)>;

// A manual-reset event.
class TDpEvent {
 public:
  void Set();
  void Reset();
  void Wait();

 private:
  std::mutex FLock;
  std::condition_variable FCond;
  bool FSignalled = false;
};

class TDpThread {
 public:
  explicit TDpThread(TDpDraftPool* Pool);
  // Wakes the thread, which ends once its queue is empty, and waits for it.
  ~TDpThread();
  TDpThread(const TDpThread&) = delete;
  TDpThread& operator=(const TDpThread&) = delete;

  void PushDraft(TDpDraft* Draft);
  TDpDraft* PopDraft();
  // Starts the thread on its queue however short; once the queue is empty it waits again.
  void ForceStart() { FEvNewDraft.Set(); }
  int ActiveDrafts() const { return FActiveDrafts.load(); }

  int ProcessedDrafts = 0;
  int MaxQueueLength = 0;

 private:
  void Execute();

  std::deque<TDpDraft*> FDraftSheets;
  TDpEvent FEvNewDraft;
  TDpDraftPool* FPool;
  std::mutex FCsDraftSheets;
  std::atomic<int> FActiveDrafts{0};
  std::atomic<bool> FFinishing{false};
  std::thread FThread;
};

class TDpDraftPool {
 public:
  // ThreadsCount workers start at once; SheetsCount is the most drafts the pool will get.
  TDpDraftPool(int ThreadsCount, int SheetsCount, TDpProcessRoutine DraftProcess);
  ~TDpDraftPool();
  TDpDraftPool(const TDpDraftPool&) = delete;
  TDpDraftPool& operator=(const TDpDraftPool&) = delete;

  // Takes ownership and queues the draft at the least busy thread (the first on ties).
  void AddDraft(TDpDraft* Draft);
  // Wakes every thread and blocks until every draft added has been processed. The threads stay
  // for more drafts.
  void WaitForThreads();
  // Wakes every thread on its queue, however short, without waiting.
  void WakeThreads();
  // Called by a thread after each draft.
  void DraftProcessed();

  // Frees draft Index once its results were read (it must have been processed); the slot stays,
  // empty, so that the other drafts keep their indexes.
  void FreeDraft(int Index);

  int Count() const { return static_cast<int>(Sheets.size()); }
  TDpDraft* Draft(int Index) const { return Sheets[static_cast<size_t>(Index)].get(); }
  const TDpThread* Thread(int Index) const { return Threads[static_cast<size_t>(Index)].get(); }
  const TDpProcessRoutine& Routine() const { return DraftProcess; }

 private:
  std::vector<std::unique_ptr<TDpDraft>> Sheets;
  std::mutex CsSheets;
  int DraftSheets;
  int FAdded = 0;
  int FProcessed = 0;
  std::mutex CsDraftSheets;
  std::condition_variable EvNoDraftSheets;
  TDpProcessRoutine DraftProcess;
  std::vector<std::unique_ptr<TDpThread>> Threads;
};

}  // namespace vemora
