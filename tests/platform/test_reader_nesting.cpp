// The binary property reader skips values of unknown properties however deeply their lists nest.

#include <gtest/gtest.h>

#include <string>

#include "platform/components/Component.h"
#include "platform/components/Filer.h"
#include "platform/rtl/Streams.h"

using namespace vemora;

namespace {

std::string UnknownProperty(const std::string& value) { return std::string("\x04Nope", 5) + value; }

std::string ReadError(const std::string& bytes) {
  TMemoryStream ms(bytes);
  TComponent target(nullptr);
  TReader r(ms);
  try {
    r.ReadProperty(target);
  } catch (const EReadError& e) {
    return UnicodeToUtf8(e.Message());
  }
  return "";
}

}  // namespace

TEST(ReaderNesting, DeepListsAreSkippedWithoutRecursion) {
  const int depth = 200000;
  // Closed lists: the value is skipped whole and the property is reported unknown.
  EXPECT_EQ(ReadError(UnknownProperty(std::string(depth, '\x01') + std::string(depth, '\x00'))),
            "Property Nope does not exist");
  // Lists that never close end in a read error at the end of the stream.
  EXPECT_FALSE(ReadError(UnknownProperty(std::string(depth, '\x01'))).empty());
}

TEST(ReaderNesting, CollectionsInsideListsAreSkipped) {
  // A list holding a collection of two items (one with an order index, one with a nested list
  // property), then the integer 5: all of it is the unknown property's value.
  std::string item1 = std::string("\x02\x07", 2) + std::string("\x01", 1) + std::string("\x01\x41\x02\x09", 4) +
                      std::string("\x00", 1);
  std::string item2 = std::string("\x01", 1) + std::string("\x01\x42\x01\x02\x01\x00\x00", 7) + std::string("\x00", 1);
  std::string value = std::string("\x01\x0E", 2) + item1 + item2 + std::string("\x00", 1) +
                      std::string("\x02\x05\x00", 3);
  EXPECT_EQ(ReadError(UnknownProperty(value)), "Property Nope does not exist");
}
