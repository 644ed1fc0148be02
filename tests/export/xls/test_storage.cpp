/*
 * Exercises the storage helpers: a stream divided into blocks, a list that owns its objects, a
 * hash table with 32-bit keys, and a list cache that keeps a few objects in memory and moves the
 * others to a stream. The cache tests store small Item objects through a writer and a reader
 * callback and follow them by the shared counter Item::alive. That counter is global to the tests,
 * so an object leaked by one test also upsets the counts in the ones that run after it.
 */
#include <gtest/gtest.h>

#include <string>

#include "ExternalTools.h"
#include "export/xls/Storage.h"

using namespace vemora;

namespace {

// Fails both when nothing is thrown and when the text differs. An exception of another type is not
// caught here and ends the calling test.
void ExpectMessage(const std::function<void()>& action, const std::string& message) {
  try {
    action();
    ADD_FAILURE() << "no exception, expected: " << message;
  } catch (const Exception& e) {
    EXPECT_EQ(e.what(), message);
  }
}

}  // namespace

TEST(BlockStream, BlocksOfAThousandBytes) {
  // The argument is the power of two of the block size: 9 gives 512-byte blocks, so 1000 bytes
  // make one full block and one of 488.
  TBlockStream s(9);
  s.Fill(0xAB, 1000);
  EXPECT_EQ(s.Size(), 1000);
  EXPECT_EQ(s.BlocksCount(), 2);
  EXPECT_EQ(s.CurrentBlock(), 1);
  EXPECT_EQ(s.BlockSize(0), 512);
  EXPECT_EQ(s.BlockSize(1), 488);
  EXPECT_EQ(s.BlockData(1), s.Memory() + 512);
  // Pads the 24 bytes missing to 1024 with the given value; the bytes already written stay as they
  // are.
  s.EndBlock(0);
  EXPECT_EQ(s.Size(), 1024);
  EXPECT_EQ(uint8_t(s.Memory()[999]), 0xAB);
  EXPECT_EQ(uint8_t(s.Memory()[1000]), 0);
  // On a block boundary nothing is written.
  s.EndBlock(0xFF);
  EXPECT_EQ(s.Size(), 1024);
  EXPECT_EQ(s.CurrentBlock(), 2);
}

TEST(BlockStream, ImmWritesLittleEndianAndCanBePatched) {
  TBlockStream s(6);
  s.Imm(0x11223344, 4);
  // Imm returns the address of the bytes it has just written, which lets a caller fill in a value
  // later. The pointer is used here before the next write.
  char* p = s.Imm(0xAABBCC, 3);
  EXPECT_EQ(s.DataString(), std::string("\x44\x33\x22\x11\xCC\xBB\xAA", 7));
  p[0] = 0x01;
  EXPECT_EQ(uint8_t(s.Memory()[4]), 0x01);
  // Only the low byte of the value fits in one byte, so the higher bits are dropped without an
  // error.
  s.Imm(0x1FF, 1);
  EXPECT_EQ(uint8_t(s.Memory()[7]), 0xFF);
}

TEST(BlockStream, RangeChecksNameValueAndBounds) {
  ExpectMessage([] { TBlockStream s(0); }, "0 is out of bounds [1, 12]");
  ExpectMessage([] { TBlockStream s(13); }, "13 is out of bounds [1, 12]");
  TBlockStream s(9);
  ExpectMessage([&] { s.Imm(1, 5); }, "5 is out of bounds [1, 4]");
  ExpectMessage([&] { s.Fill(0, 0); }, "0 is out of bounds [1, 2147483647]");
  s.Fill(1, 600);
  // 600 bytes occupy two blocks, so the valid indexes are 0 and 1; the block count itself is
  // already out of range.
  ExpectMessage([&] { s.BlockData(s.BlocksCount()); }, "2 is out of bounds [0, 1]");
  ExpectMessage([&] { s.BlockSize(-1); }, "-1 is out of bounds [0, 1]");
}

TEST(ObjList, OwnsItsObjects) {
  // The counter is static because the member functions of a local struct cannot use automatic
  // variables of the enclosing function.
  static int alive = 0;
  struct Counted {
    Counted() { ++alive; }
    ~Counted() { --alive; }
  };
  {
    TObjList<Counted> list;
    list.Add(new Counted);
    list.Add(new Counted);
    EXPECT_EQ(alive, 2);
    list.Clear();
    EXPECT_EQ(alive, 0);
    // This object is left in the list, so the final count also proves that the destructor frees
    // what Clear did not.
    list.Add(new Counted);
    EXPECT_THROW(list.Items(1), EListError);
  }
  EXPECT_EQ(alive, 0);
}

TEST(ListHashTable, KeysSharingTheirLowBitsStayApart) {
  TListHashTable table;
  int a = 1, b = 2, c = 3;
  // Both keys end in 0x0005 and differ only in the upper half. A null result means that the key
  // was new.
  EXPECT_EQ(table.SetValue(0x00010005, &a), nullptr);
  EXPECT_EQ(table.SetValue(0x00020005, &b), nullptr);
  EXPECT_EQ(table.GetValue(0x00010005), &a);
  EXPECT_EQ(table.GetValue(0x00020005), &b);
  EXPECT_EQ(table.GetValue(0x00030005), nullptr);
  // A second store of a key returns the first value and keeps it.
  EXPECT_EQ(table.SetValue(0x00010005, &c), &a);
  EXPECT_EQ(table.Items(0x00010005), &a);
  table.SetItems(0xFFFFFFFF, &c);
  EXPECT_EQ(table.Items(0xFFFFFFFF), &c);
}

TEST(ListHashTable, GrowingKeepsEveryKeyAndItsFirstValue) {
  // Far more keys than the first buckets: each is found after
  // the table has grown several times, and a repeated store still keeps the first value.
  TListHashTable table;
  constexpr uint32_t kKeys = 600000;
  // The multiplier is odd, so multiplying modulo 2^32 maps different indexes to different keys.
  auto key = [](uint32_t i) { return i * 2654435761u; };  // distinct for every i
  // The stored value is i + 1, not i, because a null value could not be told from a missing key.
  for (uint32_t i = 0; i < kKeys; ++i)
    ASSERT_EQ(table.SetValue(key(i), reinterpret_cast<void*>(uintptr_t(i) + 1)), nullptr) << i;
  // Tries to replace a sample of the values with null. The loop after it would find the nulls if a
  // repeated store overwrote anything.
  for (uint32_t i = 0; i < kKeys; i += 997)
    EXPECT_EQ(table.SetValue(key(i), nullptr), reinterpret_cast<void*>(uintptr_t(i) + 1));
  for (uint32_t i = 0; i < kKeys; ++i)
    ASSERT_EQ(table.GetValue(key(i)), reinterpret_cast<void*>(uintptr_t(i) + 1)) << i;
  EXPECT_EQ(table.GetValue(key(kKeys)), nullptr);
}

TEST(ListHashTable, SelfTestPasses) {
  EXPECT_TRUE(THashTable::SelfTest(12345, 200000));
  EXPECT_TRUE(THashTable::SelfTest(0, 1000));
}

namespace {

// A cached object: a number and a text, framed as length-prefixed bytes.
struct Item {
  // Goes up in the constructor and down in the destructor, so objects rebuilt by ReadItem are
  // counted as well.
  static int alive;
  int Value;
  std::string Text;
  explicit Item(int v, std::string t = {}) : Value(v), Text(std::move(t)) { ++alive; }
  ~Item() { --alive; }
};
int Item::alive = 0;

// An image takes 8 bytes plus the text: 8 for an Item without text, 11 for one with "abc". The
// size checks in the tests rest on this.
void WriteItem(TStream& s, Item* item) {
  const uint32_t n = static_cast<uint32_t>(item->Text.size());
  s.WriteBuffer(&item->Value, 4);
  s.WriteBuffer(&n, 4);
  s.WriteString(item->Text);
}

// Must consume exactly the bytes WriteItem produced, as the cache checks where the reader stops.
// The new object belongs to the caller.
Item* ReadItem(TStream& s) {
  int32_t value;
  uint32_t n;
  s.ReadBuffer(&value, 4);
  s.ReadBuffer(&n, 4);
  std::string text(n, '\0');
  s.ReadBuffer(text.data(), n);
  return new Item(value, text);
}

// The streams are declared before the list, so they are destroyed after it and its pointers to
// them stay valid to the end. The writer captures this, so the struct has to stay where it was
// built.
struct CachedList {
  TMemoryStream cache, objects;
  std::unique_ptr<TListCache<Item>> list;
  int writes = 0;
  explicit CachedList(int queue = 4) {
    list = std::make_unique<TListCache<Item>>(TLcCreateParams{&cache, &objects, queue});
    list->SetWriteObj([this](TStream& s, Item* item) {
      ++writes;
      WriteItem(s, item);
    });
    list->SetReadObj(ReadItem);
  }
};

}  // namespace

TEST(ListCache, AFifthObjectPushesTheFirstOntoTheStream) {
  {
    CachedList c;
    // With room for four objects, the fifth Add writes index 0 out and frees it: one write of 8
    // bytes, four objects alive.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(c.list->Add(new Item(100 + i)), i);
    EXPECT_EQ(c.list->Count(), 5);
    EXPECT_EQ(c.writes, 1);
    EXPECT_EQ(Item::alive, 4);
    EXPECT_EQ(c.cache.Size(), 8);
    // Index 0 comes back rebuilt; the oldest of the others (index 1) leaves the queue.
    Item* first = c.list->Objects(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Value, 100);
    EXPECT_EQ(c.writes, 2);
    EXPECT_EQ(Item::alive, 4);
    EXPECT_EQ(c.list->Objects(1)->Value, 101);
    EXPECT_EQ(c.list->Objects(4)->Value, 104);
    // A queued object is returned as it is.
    EXPECT_EQ(c.list->Objects(4), c.list->Objects(4));
    EXPECT_EQ(c.list->First()->Value, 100);
    EXPECT_EQ(c.list->Last()->Value, 104);
  }
  EXPECT_EQ(Item::alive, 0);
}

TEST(ListCache, EmptyIndexesReadAsNothing) {
  CachedList c;
  // Storing past the end extends the list to 8 entries and leaves 0 to 6 empty. Reading an empty
  // or an out-of-range index gives null, not an exception.
  c.list->SetObjects(7, new Item(7));
  EXPECT_EQ(c.list->Count(), 8);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(c.list->Objects(i), nullptr) << i;
  EXPECT_EQ(c.list->Objects(7)->Value, 7);
  EXPECT_EQ(c.list->Objects(8), nullptr);
  EXPECT_EQ(c.list->Objects(-1), nullptr);
  c.list->SetObjects(3, nullptr);
  EXPECT_EQ(c.list->Objects(3), nullptr);
  EXPECT_EQ(c.list->Count(), 8);
}

TEST(ListCache, ExchangeKeepsQueuedAndStoredObjectsReachable) {
  {
    CachedList c(2);
    for (int i = 0; i < 4; ++i) c.list->Add(new Item(i));
    // Indexes 2 and 3 are queued, 0 and 1 on the stream.
    c.list->Exchange(2, 3);
    c.list->Exchange(0, 1);
    EXPECT_EQ(c.list->Objects(2)->Value, 3);
    EXPECT_EQ(c.list->Objects(3)->Value, 2);
    EXPECT_EQ(c.list->Objects(0)->Value, 1);
    EXPECT_EQ(c.list->Objects(1)->Value, 0);
    // A queued object exchanged with one on the stream.
    c.list->Exchange(1, 3);
    EXPECT_EQ(c.list->Objects(1)->Value, 2);
    EXPECT_EQ(c.list->Objects(3)->Value, 0);
  }
  EXPECT_EQ(Item::alive, 0);
}

TEST(ListCache, StoringOverAQueuedIndexReplacesTheObject) {
  {
    CachedList c;
    c.list->Add(new Item(1));
    // The list frees the object it held at this index, so one Item remains alive.
    c.list->SetObjects(0, new Item(2));
    EXPECT_EQ(Item::alive, 1);
    for (int i = 0; i < 6; ++i) c.list->Add(new Item(10 + i));  // pushes index 0 out
    EXPECT_EQ(c.list->Objects(0)->Value, 2);
  }
  EXPECT_EQ(Item::alive, 0);
}

TEST(ListCache, CountAndClear) {
  {
    CachedList c;
    for (int i = 0; i < 6; ++i) c.list->Add(new Item(i));
    c.list->SetCount(3);
    EXPECT_EQ(c.list->Count(), 3);
    EXPECT_EQ(c.objects.Size(), 48);
    EXPECT_EQ(c.list->Objects(1)->Value, 1);
    EXPECT_EQ(c.list->Objects(4), nullptr);
    // Growing again adds empty entries; the object that stood at index 4 before the cut does not
    // come back.
    c.list->SetCount(5);
    EXPECT_EQ(c.list->Count(), 5);
    EXPECT_EQ(c.list->Objects(4), nullptr);
    c.list->Clear();
    EXPECT_EQ(c.list->Count(), 0);
    EXPECT_EQ(c.cache.Size(), 0);
    EXPECT_EQ(Item::alive, 0);
  }
  EXPECT_EQ(Item::alive, 0);
}

TEST(ListCache, FailuresCarryTheirMessages) {
  TMemoryStream one;
  ExpectMessage([&] { TListCache<Item> list(TLcCreateParams{&one, &one, 4}); },
                "Caching stream and objects stream must be different streams");
  {
    CachedList c(1);
    // When SetObjects throws, the object still belongs to the caller, which is why the test
    // deletes it. The same holds for the overwrite below.
    Item* negative = new Item(0);
    ExpectMessage([&] { c.list->SetObjects(-1, negative); }, "Cannot store an object an a negative index");
    delete negative;
    TListCache<Item> memory;
    ExpectMessage([&] { memory.SetObjects(-1, nullptr); }, "Cannot store an object an a negative index");

    c.list->Add(new Item(1, "abc"));
    c.list->Add(new Item(2));  // index 0 goes to the stream
    c.list->SetProtect(true);
    Item* over = new Item(3);
    ExpectMessage([&] { c.list->SetObjects(0, over); }, "Attempt to overwrite an existing object");
    delete over;
    c.list->SetProtect(false);

    // In place rewrites must end where the old image ended.
    c.list->SetStaticSize(true);
    // Index 0 is loaded from an 11-byte image and grows to 15 bytes. Asking for index 1 forces it
    // out of the queue of one, and the rewrite in place ends 4 bytes too far.
    c.list->Objects(0)->Text = "toolong";
    ExpectMessage([&] { c.list->Objects(1); }, "The written object corrupted the consequent object");

    // A reader that consumes the wrong number of bytes.
    c.list->SetReadObj([](TStream& s) { return new Item(int(s.Position())); });
    ExpectMessage([&] { c.list->Objects(0); }, "The read object does not match the written object");
  }
  EXPECT_EQ(Item::alive, 0);
}

TEST(ListCache, StaticSizeRewritesInPlace) {
  CachedList c(1);
  c.list->SetStaticSize(true);
  c.list->Add(new Item(1, "abc"));
  c.list->Add(new Item(2, "def"));  // index 0 appended: it had no image yet
  // One 11-byte image exists by now. Unloading index 1 appends another 11, while the later rewrite
  // of index 0 adds nothing.
  const int64_t size = c.cache.Size();
  c.list->Objects(0)->Text = "xyz";  // loads 0, unloads 1 (appended)
  c.list->Objects(1);                // unloads 0 in place
  EXPECT_EQ(c.cache.Size(), size + 11);
  EXPECT_EQ(c.list->Objects(0)->Text, "xyz");
  // Without UpdateWhenUnload the image stays as it was.
  c.list->SetUpdateWhenUnload(false);
  c.list->Objects(0)->Text = "qqq";
  c.list->Objects(1);
  EXPECT_EQ(c.list->Objects(0)->Text, "xyz");
}

TEST(ListCache, MemoryModeHoldsObjectsInTheList) {
  {
    // Without streams there is no queue and nothing is written, so no callbacks are needed.
    TListCache<Item> list;
    EXPECT_FALSE(list.Cached());
    list.Add(new Item(1));
    list.SetObjects(3, new Item(3));
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Objects(2), nullptr);
    list.SetObjects(3, new Item(4));  // the replaced object is freed
    EXPECT_EQ(Item::alive, 2);
    // Index 0 now holds the Item of value 4 and index 3 the one of value 1, which the cut to one
    // entry frees.
    list.Exchange(0, 3);
    EXPECT_EQ(list.Objects(0)->Value, 4);
    list.SetCount(1);
    EXPECT_EQ(Item::alive, 1);
  }
  EXPECT_EQ(Item::alive, 0);
}

TEST(ListCache, OwnFilesAreRemovedWithTheCache) {
  vemora::testing_tools::TempDir dir;
  const UnicodeString cacheFile = Utf8ToUnicode(dir.File("cache.bin"));
  const UnicodeString objFile = Utf8ToUnicode(dir.File("objects.bin"));
  {
    TListCache<Item> list(cacheFile, objFile, 2);
    list.SetWriteObj(WriteItem);
    list.SetReadObj(ReadItem);
    EXPECT_TRUE(list.UpdateWhenUnload());
    // Texts of 0 to 9 characters give images of different lengths, and a queue of two sends most
    // of them through the file.
    for (int i = 0; i < 10; ++i) list.Add(new Item(i, std::string(size_t(i), 'x')));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(list.Objects(i)->Text.size(), size_t(i));
    EXPECT_TRUE(FileExists(cacheFile));
    EXPECT_TRUE(FileExists(objFile));
  }
  EXPECT_FALSE(FileExists(cacheFile));
  EXPECT_FALSE(FileExists(objFile));
  EXPECT_EQ(Item::alive, 0);
}
