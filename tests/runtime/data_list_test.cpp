#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vexlor/arrays.h"

namespace vexlor {
namespace {

// Builds a data list of 10-byte items the way a compiled program lays it out.
class DataList {
 public:
  DataList& number(double v) {
    unsigned char* item = add(1);
    std::memcpy(item + 2, &v, sizeof v);
    return *this;
  }
  DataList& text(const char* s) {
    unsigned char* item = add(2);
    std::memcpy(item + 2, &s, sizeof s);
    return *this;
  }
  DataList& nothing() {
    add(0);
    return *this;
  }
  const unsigned char* item(int i) const { return bytes_.data() + 10 * i; }
  void use() const { SetDataList(bytes_.data(), bytes_.data() + bytes_.size()); }

 private:
  unsigned char* add(unsigned char kind) {
    bytes_.resize(bytes_.size() + 10, 0);
    unsigned char* item = bytes_.data() + bytes_.size() - 10;
    item[0] = kind;
    return item;
  }
  std::vector<unsigned char> bytes_;
};

std::string readString() {
  char* s = DataReadString(nullptr);
  std::string out = s;
  std::free(s);
  return out;
}

TEST(DataListTest, ReadsItemsInOrderAndGivesDefaultsForOtherKinds) {
  DataList list;
  list.number(3.75).text("hi").nothing().number(-2.5).text(nullptr);
  list.use();
  EXPECT_EQ(DataReadNumber(), 3);
  EXPECT_EQ(DataReadNumber(), 0);  // a string item: no number, but the cursor moves on
  EXPECT_EQ(readString(), "");     // an item without value
  EXPECT_EQ(DataReadNumberInt64(), -2);
  EXPECT_EQ(readString(), "");     // a string item without text

  DataRestore();
  EXPECT_EQ(DataReadNumberDouble(), 3.75);
  EXPECT_EQ(readString(), "hi");
  DataRestoreTo(list.item(3));
  EXPECT_EQ(DataReadNumberFloat(), -2.5f);
  DataRestoreTo(nullptr);
  EXPECT_EQ(DataReadNumberDouble(), 3.75);
}

TEST(DataListTest, ReadingPastTheEndGivesZeroAndKeepsAdvancing) {
  DataList list;
  list.number(1.0).text("last");
  list.use();
  DataReadNumber();
  DataReadNumber();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(DataReadNumberDouble(), 0.0);
    EXPECT_EQ(readString(), "");
  }
  // Restoring to a position past the end still reads nothing.
  DataRestoreTo(list.item(9));
  EXPECT_EQ(DataReadNumber(), 0);
  DataRestore();
  EXPECT_EQ(DataReadNumber(), 1);
}

TEST(DataListTest, StringReadReplacesTheOldString) {
  DataList list;
  list.text("one").text("two");
  list.use();
  char* s = DataReadString(nullptr);
  s = DataReadString(s);
  EXPECT_STREQ(s, "two");
  std::free(s);
}

}  // namespace
}  // namespace vexlor
