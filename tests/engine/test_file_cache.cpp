// Large prepared reports: page elements move to the document's temporary file past the memory
// limit, every page reads back as written, and the files go with the store. Memory is measured
// by counting the XML items held in memory, not by time or process figures.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "PreparedPagesFixtures.h"

namespace vemora::test {
namespace {

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    ::closedir(d);
  }
  return names;
}

int64_t FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// Object elements held in memory below "previewpages" (unloaded pages hold none).
int64_t ItemsInMemory(TfrxXMLItem* item) {
  int64_t n = item->Count();
  for (int i = 0; i < item->Count(); ++i) n += ItemsInMemory(item->GetItems(i));
  return n;
}

class FileCacheTest : public PreparedPagesTest {
 protected:
  void SetUp() override {
    PreparedPagesTest::SetUp();
    char dir[] = "/tmp/pagecacheXXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    tempDir = dir;
    report->EngineOptions()->SetUseFileCache(true);
    report->EngineOptions()->SetMaxMemSize(1);
    report->EngineOptions()->SetTempDir(Utf8ToUnicode(tempDir));
  }
  void TearDown() override {
    PreparedPagesTest::TearDown();
    for (const std::string& f : FilesIn(tempDir)) ::unlink((tempDir + "/" + f).c_str());
    ::rmdir(tempDir.c_str());
  }
  std::string tempDir;
};

TEST_F(FileCacheTest, FiveThousandPagesOfAHundredObjects) {
  constexpr int kPages = 5000;
  constexpr int kRows = 20;                                 // 20 bands of 5 objects: 100 per page
  constexpr int64_t kPerPage = kRows * (1 + kColumns) + 1;  // and the page footer
  Prepare(kPages, kRows);
  ASSERT_EQ(pages->Count(), kPages);

  // What the memory limit allows (1 MB at the estimate per element), plus the first two pages
  // (never unloaded) and the last one.
  const int64_t perElement = sizeof(TfrxXMLItem) + 16;
  const int64_t bound = 1048576 / perElement + 3 * kPerPage;
  TfrxXMLItem* list = pages->XMLDoc()->Root()->FindItem(u"previewpages");
  const int64_t afterPreparation = ItemsInMemory(list) - kPages;
  EXPECT_LE(afterPreparation, bound);
  // The limit leaves a small part of the elements in memory (more of them fit as they shrink).
  EXPECT_LT(bound, kPages * kPerPage / 25);
  int loadedPages = 0;
  for (int i = 0; i < kPages; ++i) loadedPages += list->GetItems(i)->Loaded() ? 1 : 0;
  EXPECT_LT(loadedPages, kPages / 10);

  const std::vector<std::string> files = FilesIn(tempDir);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].substr(0, 2), "fr");
  const int64_t fileSize = FileSize(tempDir + "/" + files[0]);
  EXPECT_GT(fileSize, 0);

  for (int p = 0; p < kPages; ++p) {
    ExpectPage(p, kRows);
    if (HasFailure()) FAIL() << "page " << p;
  }
  EXPECT_EQ(pages->PageCacheCount(), 50);
  EXPECT_LE(ItemsInMemory(list) - kPages, bound + 50 * kPerPage);
  // Pages read back and dropped again are not written a second time: only pages that had never
  // been unloaded go to the file now.
  for (int p = 0; p < kPages; p += 7) pages->GetPage(p);
  const int64_t afterReading = FileSize(tempDir + "/" + files[0]);
  EXPECT_LT(afterReading, fileSize + fileSize / 10);
  for (int p = 0; p < kPages; p += 3) pages->GetPage(p);
  EXPECT_EQ(FileSize(tempDir + "/" + files[0]), afterReading);

  // Saving reads the unloaded pages back from the file as it writes them.
  TMemoryStream saved;
  pages->SaveToStream(saved);
  TfrxReport other;
  auto* loaded = dynamic_cast<TfrxPreviewPages*>(other.PreviewPages());
  saved.SetPosition(0);
  loaded->LoadFromStream(saved);
  ASSERT_EQ(loaded->Count(), kPages);
  std::swap(pages, loaded);
  ExpectPage(0, kRows);
  ExpectPage(kPages / 2, kRows);
  ExpectPage(kPages - 1, kRows);
  std::swap(pages, loaded);

  report.reset();
  pages = nullptr;
  EXPECT_TRUE(FilesIn(tempDir).empty());
}

TEST_F(FileCacheTest, ClearDeletesTheTemporaryFile) {
  Prepare(120, 20);
  EXPECT_EQ(FilesIn(tempDir).size(), 1u);
  pages->Clear();
  EXPECT_TRUE(FilesIn(tempDir).empty());
  Prepare(3, 1);
  ExpectPage(2, 1);
}

// A rebuilt page handed over leaves the cache and its element goes back to the file; the store
// builds the page anew when asked again, and the caller's copy stays whole.
TEST_F(FileCacheTest, ADetachedPageBelongsToTheCaller) {
  Prepare(120, 20);
  TfrxXMLItem* list = pages->XMLDoc()->Root()->FindItem(u"previewpages");
  EXPECT_EQ(pages->DetachPage(60), nullptr);  // not rebuilt yet
  TfrxReportPage* built = pages->GetPage(60);
  pages->GetPage(61);
  ASSERT_EQ(pages->PageCacheCount(), 2);
  std::unique_ptr<TfrxReportPage> owned = pages->DetachPage(60);
  EXPECT_EQ(owned.get(), built);
  EXPECT_EQ(pages->PageCacheCount(), 1);
  EXPECT_FALSE(list->GetItems(60)->Loaded());
  EXPECT_EQ(pages->DetachPage(60), nullptr);
  ExpectPage(60, 20);
  EXPECT_NE(pages->GetPage(60), owned.get());
  pages->DropCachedPages();
  ASSERT_EQ(owned->Objects().size(), pages->GetPage(60)->Objects().size());
  EXPECT_EQ(dynamic_cast<TfrxMemoView*>(owned->Objects()[1]->Objects()[0])->Text(),
            dynamic_cast<TfrxMemoView*>(pages->GetPage(60)->Objects()[1]->Objects()[0])->Text());
}

TEST_F(FileCacheTest, ACachedPageDroppedWhileTheLastPageIsWrittenComesBack) {
  report->PreviewOptions()->FPagesInCache = 1;
  pages->Initialize();
  pages->AddSourcePage(page);
  pages->BeginPass();
  engine->SetRunning(true);
  WritePage(0, 1);
  WritePage(1, 1);
  WritePage(2, 1);
  // The preview looks at the page being written, then at another one: the page is unloaded.
  pages->GetPage(2);
  pages->GetPage(0);
  EXPECT_FALSE(pages->XMLDoc()->Root()->FindItem(u"previewpages")->GetItems(2)->Loaded());
  // Later objects still land on it.
  data->SetTop(20);
  for (int c = 0; c < kColumns; ++c) cells[c]->SetText(RowText(2, 1, c));
  pages->AddObject(data);
  engine->SetRunning(false);
  pages->Finish();
  TfrxReportPage* built = pages->GetPage(2);
  ASSERT_EQ(built->Objects().size(), 3u);
  EXPECT_EQ(dynamic_cast<TfrxMemoView*>(built->Objects()[2]->Objects()[0])->Text(), RowText(2, 1, 0) + u"\r\n");
}

// Pages rebuilt without their objects get them on other threads, several at once, from copies
// of their elements (the store unloads its own once a page is detached): the same objects as the
// store's own rebuild.
TEST_F(FileCacheTest, ObjectsBuiltApartOnOtherThreads) {
  Prepare(120, 20);
  constexpr int kFirst = 40, kCount = 8;
  pages->SetObjectsApart(true);
  std::vector<std::unique_ptr<TfrxReportPage>> shells;
  std::vector<std::unique_ptr<TfrxXMLItem>> copies(kCount);
  std::vector<const TfrxXMLItem*> items;
  for (int i = 0; i < kCount; ++i) {
    EXPECT_TRUE(pages->ObjectsLeftOut(kFirst + i));
    TfrxReportPage* shell = pages->GetPage(kFirst + i);
    ASSERT_NE(shell, nullptr);
    EXPECT_TRUE(shell->Objects().empty());
    items.push_back(pages->PageItemForBuild(kFirst + i, copies[i]));
    EXPECT_EQ(items.back(), copies[i].get());
    shells.push_back(pages->DetachPage(kFirst + i));
    ASSERT_EQ(shells.back().get(), shell);
  }
  std::vector<std::thread> threads;
  for (int i = 0; i < kCount; ++i)
    threads.emplace_back([&, i] { pages->BuildPageObjects(*items[i], shells[i].get()); });
  for (std::thread& t : threads) t.join();
  pages->SetObjectsApart(false);
  EXPECT_FALSE(pages->ObjectsLeftOut(kFirst));
  for (int i = 0; i < kCount; ++i) {
    SCOPED_TRACE(kFirst + i);
    TfrxReportPage* own = pages->GetPage(kFirst + i);
    const TfrxReportPage* built = shells[i].get();
    ASSERT_EQ(built->Objects().size(), own->Objects().size());
    for (size_t b = 0; b < own->Objects().size(); ++b) {
      const TfrxComponent* band = own->Objects()[b];
      const TfrxComponent* other = built->Objects()[b];
      EXPECT_EQ(other->Name(), band->Name());
      EXPECT_EQ(other->Top(), band->Top());
      EXPECT_EQ(other->Width(), band->Width());
      ASSERT_EQ(other->Objects().size(), band->Objects().size());
      for (size_t c = 0; c < band->Objects().size(); ++c) {
        const auto* memo = dynamic_cast<const TfrxMemoView*>(band->Objects()[c]);
        const auto* copy = dynamic_cast<const TfrxMemoView*>(other->Objects()[c]);
        ASSERT_TRUE(memo && copy);
        EXPECT_EQ(copy->Text(), memo->Text());
        EXPECT_EQ(copy->Left(), memo->Left());
        EXPECT_EQ(copy->Width(), memo->Width());
      }
    }
  }
}

}  // namespace
}  // namespace vemora::test
