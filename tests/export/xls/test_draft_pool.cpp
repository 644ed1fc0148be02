#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "export/xls/DraftPool.h"
#include "platform/rtl/Exception.h"

using namespace vemora;

namespace {

struct TNumberDraft : TDpDraft {
  explicit TNumberDraft(int n) : In(n) {}
  int In;
  int Out = -1;
};

TEST(DraftPool, ResultsComeBackInTheOrderAdded) {
  std::atomic<int> done{0};
  TDpDraftPool pool(3, 20, [&done](TDpDraft* d) {
    auto* n = static_cast<TNumberDraft*>(d);
    n->Out = n->In * n->In;
    ++done;
  });
  for (int i = 0; i < 20; ++i) pool.AddDraft(new TNumberDraft(i));
  pool.WaitForThreads();
  EXPECT_EQ(done.load(), 20);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(static_cast<TNumberDraft*>(pool.Draft(i))->Out, i * i);
  int pushed = 0;
  for (int t = 0; t < 3; ++t) {
    EXPECT_GT(pool.Thread(t)->ProcessedDrafts, 0);
    pushed += pool.Thread(t)->ProcessedDrafts;
  }
  EXPECT_EQ(pushed, 20);
}

TEST(DraftPool, ShortQueuesWaitForTheFinalWakeUp) {
  std::atomic<int> done{0};
  TDpDraftPool pool(2, 5, [&done](TDpDraft*) { ++done; });
  for (int i = 0; i < 5; ++i) pool.AddDraft(new TNumberDraft(i));
  EXPECT_EQ(done.load(), 0);  // no queue holds 8 drafts
  pool.WaitForThreads();
  EXPECT_EQ(done.load(), 5);
}

TEST(DraftPool, FailedDraftsAndFewerDraftsThanAnnounced) {
  TDpDraftPool pool(2, 10, [](TDpDraft* d) {
    auto* n = static_cast<TNumberDraft*>(d);
    if (n->In == 2) throw std::runtime_error("conversion failed");
    n->Out = n->In;
  });
  for (int i = 0; i < 4; ++i) pool.AddDraft(new TNumberDraft(i));
  pool.WaitForThreads();
  EXPECT_EQ(static_cast<TNumberDraft*>(pool.Draft(2))->Out, -1);
  EXPECT_EQ(static_cast<TNumberDraft*>(pool.Draft(3))->Out, 3);
}

TEST(DraftPool, EmptyPoolAndNoThreads) {
  { TDpDraftPool idle(4, 0, [](TDpDraft*) {}); }  // threads woken with empty queues end
  TDpDraftPool inline_(0, 1, [](TDpDraft* d) { static_cast<TNumberDraft*>(d)->Out = 7; });
  inline_.AddDraft(new TNumberDraft(1));
  inline_.WaitForThreads();
  EXPECT_EQ(static_cast<TNumberDraft*>(inline_.Draft(0))->Out, 7);
}

TEST(DraftPool, MoreDraftsThanAnnouncedAreRefusedAndNoneIsDropped) {
  TDpDraftPool pool(2, 3, [](TDpDraft* d) { static_cast<TNumberDraft*>(d)->Out = static_cast<TNumberDraft*>(d)->In; });
  for (int i = 0; i < 3; ++i) pool.AddDraft(new TNumberDraft(i));
  EXPECT_THROW(pool.AddDraft(new TNumberDraft(3)), vemora::Exception);
  pool.WaitForThreads();
  ASSERT_EQ(pool.Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<TNumberDraft*>(pool.Draft(i))->Out, i);
}

}  // namespace

// A pool waited on in the middle keeps its threads: later drafts are processed too, and the
// oldest draft of a queue that keeps being fed is not held back.
TEST(DraftPool, WaitingMidwayKeepsTheThreads) {
  std::atomic<int> done{0};
  struct TNumbered : TDpDraft {
    int Value = 0;
    std::atomic<bool> Done{false};
  };
  std::vector<TNumbered*> drafts;
  TDpDraftPool pool(2, 100, [&](TDpDraft* d) {
    static_cast<TNumbered*>(d)->Done = true;
    ++done;
  });
  for (int i = 0; i < 3; ++i) {
    auto* d = new TNumbered;
    d->Value = i;
    drafts.push_back(d);
    pool.AddDraft(d);
  }
  pool.WaitForThreads();
  EXPECT_EQ(done.load(), 3);
  for (int i = 3; i < 40; ++i) {
    auto* d = new TNumbered;
    d->Value = i;
    drafts.push_back(d);
    pool.AddDraft(d);
    pool.WakeThreads();
  }
  // The first draft after the wait is done long before the pool is drained.
  while (!drafts[3]->Done.load()) std::this_thread::yield();
  pool.WaitForThreads();
  EXPECT_EQ(done.load(), 40);
  for (TNumbered* d : drafts) EXPECT_TRUE(d->Done.load()) << d->Value;
  // A draft whose result was read can go at once; the others keep their indexes.
  pool.FreeDraft(0);
  EXPECT_EQ(pool.Draft(0), nullptr);
  EXPECT_EQ(pool.Draft(1), drafts[1]);
  EXPECT_EQ(pool.Count(), 40);
  EXPECT_THROW(pool.FreeDraft(40), EListError);
}
