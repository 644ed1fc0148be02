// The numbered picture store: numbers, segments in memory and in temporary files, reading back
// one picture exactly, and the hexadecimal form in XML.

#include <gtest/gtest.h>

#include "engine/frxPictureCache.h"
#include "report/XMLItem.h"
#include "report/frxPicture.h"
#include "report/frxPictureView.h"

namespace vemora::test {
namespace {

// Stores pictures under numbers counted from one and reads them back, with the segments held
// either in memory or in temporary files. AddPicture appends a picture's bytes and hands out the
// next number, and GetPicture uses that number to cut out just those bytes. The parameterised
// tests run once for each kind of storage and expect the same results, while the plain tests cover
// switching modes, deleting files and failures. The helpers build data with a real signature but
// filler behind it, enough for the kind to be told and the bytes compared.
std::string Png(char fill, size_t n) { return std::string("\x89PNG\r\n\x1a\n", 8) + std::string(n, fill); }
// The two letters and 12 filler bytes make 14 bytes even for n = 0, the length of a bitmap file
// header.
std::string Bmp(char fill, size_t n) { return "BM" + std::string(12 + n, fill); }

class PictureCacheTest : public ::testing::TestWithParam<bool> {
 protected:
  // The mode must be chosen while the cache is empty, since later changes are ignored.
  void SetUp() override { cache.SetUseFileCache(GetParam()); }
  TfrxPictureCache cache;
};

TEST_P(PictureCacheTest, NumbersStartAtOneAndNothingIsDeduplicated) {
  TfrxPictureView view(nullptr);
  view.Picture()->SetGraphic(gkPNG, Png('a', 10));
  cache.AddPicture(&view);
  EXPECT_EQ(view.ImageIndex(), 1);
  // The same view is added again and its number is overwritten. The bytes are stored twice, though
  // both copies share one segment.
  cache.AddPicture(&view);
  EXPECT_EQ(view.ImageIndex(), 2);
  EXPECT_EQ(cache.Count(), 2);
  EXPECT_EQ(cache.PictureBytes(1), Png('a', 10));
  EXPECT_EQ(cache.PictureBytes(2), Png('a', 10));
  EXPECT_EQ(cache.SegmentCount(), 1);
  EXPECT_EQ(cache.TempFiles().Count(), GetParam() ? 1 : 0);
}

TEST_P(PictureCacheTest, ViewsWithoutPictureAndMissingGraphics) {
  TfrxPictureView view(nullptr);
  view.SetImageIndex(5);
  cache.AddPicture(&view);
  // A view without a picture gets 0, so the old 5 cannot point at someone else's picture. The
  // overload that takes a bare picture leaves the caller's number as it was.
  EXPECT_EQ(view.ImageIndex(), 0);
  int32_t index = 7;
  cache.AddPicture(static_cast<TfrxPicture*>(nullptr), index);
  EXPECT_EQ(index, 7);
  TfrxPicture empty;
  cache.AddPicture(&empty, index);
  EXPECT_EQ(index, 7);
  EXPECT_EQ(cache.Count(), 0);
  EXPECT_EQ(cache.SegmentCount(), 0);
}

TEST_P(PictureCacheTest, EachPictureReadsBackAloneAndTheLastRunsToTheEnd) {
  TfrxPicture a, b, c;
  a.SetGraphic(gkPNG, Png('a', 20));
  b.SetGraphic(gkBitmap, Bmp('b', 5));
  c.SetGraphic(gkPNG, Png('c', 3));
  int32_t ia = 0, ib = 0, ic = 0;
  cache.AddPicture(&a, ia);
  cache.AddPicture(&b, ib);
  cache.AddPicture(&c, ic);
  EXPECT_EQ(ia, 1);
  EXPECT_EQ(ib, 2);
  EXPECT_EQ(ic, 3);
  // Reading out of order shows that a picture is located by its number and not by where the last
  // read ended. The lengths differ (28, 19 and 11 bytes), so a wrong boundary would show in the
  // data.
  for (int32_t i : {2, 1, 3}) {
    TfrxPictureView view(nullptr);
    view.SetImageIndex(i);
    cache.GetPicture(&view);
    const TfrxPicture* expected = i == 1 ? &a : i == 2 ? &b : &c;
    EXPECT_EQ(view.Picture()->Data(), expected->Data()) << i;
    EXPECT_EQ(view.Picture()->Kind(), expected->Kind()) << i;
    TfrxPicture graphic;
    cache.GetPicture(&graphic, i);
    EXPECT_EQ(graphic.Data(), expected->Data()) << i;
  }
}

TEST_P(PictureCacheTest, NumbersOutOfRangeEmptyAViewAndLeaveAGraphic) {
  TfrxPicture a;
  a.SetGraphic(gkPNG, Png('a', 4));
  int32_t index = 0;
  cache.AddPicture(&a, index);
  for (int32_t bad : {0, -1, 2}) {
    TfrxPictureView view(nullptr);
    view.Picture()->SetGraphic(gkPNG, Png('z', 1));
    view.SetImageIndex(bad);
    cache.GetPicture(&view);
    // A view with a bad number loses its old picture, while a bare graphic keeps what it had. With
    // one picture stored, 2 is the first number past the end.
    EXPECT_FALSE(view.Picture()->HasGraphic()) << bad;
    TfrxPicture graphic;
    graphic.SetGraphic(gkPNG, Png('z', 1));
    cache.GetPicture(&graphic, bad);
    EXPECT_EQ(graphic.Data(), Png('z', 1)) << bad;
  }
}

TEST_P(PictureCacheTest, SaveAndLoadThroughXML) {
  TfrxPicture a, b;
  a.SetGraphic(gkPNG, Png('\xAB', 3));
  b.SetGraphic(gkBitmap, Bmp('\x01', 0));
  int32_t index = 0;
  cache.AddPicture(&a, index);
  cache.AddPicture(&b, index);
  TfrxXMLItem item;
  // Saving replaces the item's children, so this one must not appear among the two pictures.
  item.Add(u"stale");
  cache.SaveToXML(&item);
  ASSERT_EQ(item.Count(), 2);
  EXPECT_EQ(item[0]->Name(), u"item");
  // Each byte becomes two upper-case digits: the 8 signature bytes and three AB bytes. No number
  // or kind is written, as the order of the items gives the numbers.
  EXPECT_EQ(item[0]->Text(), u"stream=\"89504E470D0A1A0AABABAB\"");
  EXPECT_EQ(item[1]->Text(), u"stream=\"424D010101010101010101010101\"");

  TfrxPictureCache other;
  other.SetUseFileCache(GetParam());
  other.LoadFromXML(&item);
  ASSERT_EQ(other.Count(), 2);
  EXPECT_EQ(other.PictureBytes(1), a.Data());
  EXPECT_EQ(other.PictureBytes(2), b.Data());
}

TEST_P(PictureCacheTest, HexTextStopsAtForeignCharactersAndOddDigits) {
  TfrxXMLItem item;
  // Five digits hold two whole bytes, 41 and 42, and the lone last digit is dropped. In the next
  // item reading ends at the first z, so the 43 behind it is lost. Item names play no part.
  item.Add(u"x")->SetText(u"stream=\"41424\"");
  item.Add(u"y")->SetText(u"stream=\"4142zz43\"");
  item.Add(u"z")->SetText(u"stream=\"6a6B\"");
  cache.LoadFromXML(&item);
  ASSERT_EQ(cache.Count(), 3);
  EXPECT_EQ(cache.PictureBytes(1), "AB");
  EXPECT_EQ(cache.PictureBytes(2), "AB");
  EXPECT_EQ(cache.PictureBytes(3), "jk");
}

INSTANTIATE_TEST_SUITE_P(InMemoryAndInFiles, PictureCacheTest, ::testing::Values(false, true));

TEST(PictureCache, FileModeChangesOnlyWhileEmptyAndClearDeletesTheFiles) {
  TfrxPictureCache cache;
  TfrxPicture a;
  a.SetGraphic(gkPNG, Png('a', 4));
  int32_t index = 0;
  cache.AddPicture(&a, index);
  cache.SetUseFileCache(true);
  // With a picture stored, the mode and the folder stay as they were, so a number never refers to
  // the other kind of storage.
  EXPECT_FALSE(cache.UseFileCache());
  cache.SetTempDir(u"/nonexistent");
  EXPECT_EQ(cache.TempDir(), u"");
  cache.Clear();
  cache.SetUseFileCache(true);
  EXPECT_TRUE(cache.UseFileCache());
  cache.AddPicture(&a, index);
  // Clear also restarts the numbering.
  EXPECT_EQ(index, 1);
  ASSERT_EQ(cache.TempFiles().Count(), 1);
  const UnicodeString file = cache.TempFiles()[0];
  EXPECT_NE(file.find(u"/frPic"), UnicodeString::npos);
  EXPECT_TRUE(FileExists(file));
  cache.Clear();
  EXPECT_FALSE(FileExists(file));
  EXPECT_EQ(cache.Count(), 0);
}

TEST(PictureCache, DestructionDeletesTheTemporaryFiles) {
  UnicodeString file;
  {
    TfrxPictureCache cache;
    cache.SetUseFileCache(true);
    TfrxPicture a;
    a.SetGraphic(gkPNG, Png('a', 4));
    int32_t index = 0;
    cache.AddPicture(&a, index);
    // The name is copied out here because the cache is gone when the file is looked for again.
    file = cache.TempFiles()[0];
    EXPECT_TRUE(FileExists(file));
  }
  EXPECT_FALSE(FileExists(file));
}

TEST(PictureCache, AFolderThatCannotTakeFilesRaises) {
  TfrxPictureCache cache;
  cache.SetUseFileCache(true);
  cache.SetTempDir(u"/nonexistent-folder-for-pictures");
  TfrxPicture a;
  a.SetGraphic(gkPNG, Png('a', 4));
  int32_t index = 0;
  // The folder is not checked when it is set: the error comes when the first picture needs a file,
  // and no number is handed out.
  EXPECT_THROW(cache.AddPicture(&a, index), EFOpenError);
  EXPECT_EQ(index, 0);
}

TEST(PictureCache, CappedSegmentsLookAsLongAsOnePicture) {
  TfrxMemoryStream s;
  s.WriteString("0123456789");
  s.SetPosition(2);
  s.FSz = 5;
  EXPECT_EQ(s.Size(), 5);
  EXPECT_EQ(s.Position(), 2);
  // The cap counts from the start of the stream, not from the position: with a cap of 5 and
  // position 2, three characters remain. A cap of 0 lifts it.
  EXPECT_EQ(s.ReadAll(), "234");
  s.FSz = 0;
  EXPECT_EQ(s.Size(), 10);
}

}  // namespace
}  // namespace vemora::test
