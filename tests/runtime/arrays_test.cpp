/*
 * Exercises the array runtime against its error cell and a scratch folder on disk. Each test
 * builds arrays with ArrayCreate, reads and writes element bytes through the pointer table the
 * library returns, and checks header fields, element values and raised error codes. A fixture
 * sends library errors into an int it owns and gives each test a fresh temporary directory for
 * save and load. The helpers treat elements either as 4-byte integers or as heap text pointers,
 * and expectPacked checks that element pointers still cover the data slots one for one after
 * reordering.
 */
#include "runtime/arrays.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/core_data.h"
#include "vexlor/arrays.h"

namespace vexlor {
namespace {

// Each test runs with errors routed into error_, so a check reads the last raised code and resets
// it to 0 first.
class ArraysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The current cell is saved before it is replaced so TearDown can put it back for whatever
    // runs after this test.
    previousCell_ = GetErrorCell();
    SetErrorHandler(&error_);
    // mkdtemp rewrites the trailing X characters in place, which is why the pattern is a writable
    // array and is read back afterwards.
    char pattern[] = "/tmp/vexlor_arrays_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // The handler is restored before the folder is removed, so a failing removal cannot leave
    // errors pointing at a destroyed fixture.
    SetErrorHandler(previousCell_);
    // The path is single-quoted for the shell; it comes from mkdtemp under /tmp and so holds no
    // quote of its own.
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  std::string path(const char* name) const { return dir_ + "/" + name; }

  void writeBytes(const std::string& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
  }
  std::string readBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Holds the code of the last raised error; 0 means none since the last reset.
  int error_ = 0;
  int* previousCell_ = nullptr;
  std::string dir_;
};

// Copies the bytes rather than casting the element pointer, so no alignment of the slot is
// assumed.
int getInt(ArrayTable a, int i) {
  int v;
  std::memcpy(&v, a[i], sizeof v);
  return v;
}
void setInt(ArrayTable a, int i, int v) { std::memcpy(a[i], &v, sizeof v); }

// Reads indexes 0 through ArrayLastIndex inclusive; an empty array gives an empty vector.
std::vector<int> ints(ArrayTable a) {
  std::vector<int> out;
  for (int i = 0; i <= ArrayLastIndex(a); ++i) out.push_back(getInt(a, i));
  return out;
}

// A list of 4-byte integers holding the given values.
ArrayTable intList(const std::vector<int>& values) {
  // The bound passed is the last index, so three values give bound 2 and three elements; an empty
  // vector gives -1, which yields zero elements.
  ArrayTable a = ArrayCreate(nullptr, 41, static_cast<int>(values.size()) - 1);
  for (size_t i = 0; i < values.size(); ++i) setInt(a, static_cast<int>(i), values[i]);
  return a;
}

const char* getText(ArrayTable a, int i) {
  char* s;
  std::memcpy(&s, a[i], sizeof s);
  return s;
}
// The element holds the pointer itself; the copy from strdup belongs to the test and is released
// by freeTexts.
void setText(ArrayTable a, int i, const char* text) {
  char* s = text ? strdup(text) : nullptr;
  std::memcpy(a[i], &s, sizeof s);
}
// Frees whatever pointer each element currently holds, including texts that ArrayLoad put there.
void freeTexts(ArrayTable a) {
  for (int i = 0; i <= ArrayLastIndex(a); ++i) std::free(const_cast<char*>(getText(a, i)));
}

// The element data stays packed: the pointers cover exactly the storage slots.
void expectPacked(ArrayTable a) {
  const ArrayHeader* h = arrayHeader(a);
  // Data storage is taken to start after the count pointers plus a further count bytes; each slot
  // is then elementSize bytes apart.
  const char* data = reinterpret_cast<const char*>(a + h->count) + h->count;
  std::set<const char*> slots;
  for (uint32_t i = 0; i < h->count; ++i) slots.insert(static_cast<const char*>(a[i]));
  std::set<const char*> expected;
  for (uint32_t i = 0; i < h->count; ++i) expected.insert(data + i * h->elementSize);
  EXPECT_EQ(slots, expected);
}

// Each case gives a creation code and bounds, and the element count, element size, type and list
// flag the header must show.
TEST_F(ArraysTest, CreateShapesFromCodeAndBounds) {
  struct Case {
    int code;
    std::vector<int> bounds;
    uint32_t count, elementSize, type;
    bool list;
  } cases[] = {
      {41, {10}, 11, 4, 1, true},
      {41, {10, 5}, 66, 4, 1, false},
      {41, {2, 0, 7}, 3, 4, 1, true},  // a zero bound ends the dimensions
      {42, {3}, 4, sizeof(char*), 2, true},
      {10, {-1}, 0, 1, 0, true},
      {1024001 * 10, {0}, 1, 1024001, 0, false},
  };
  for (const Case& c : cases) {
    std::vector<int> b = c.bounds;
    // Unused bounds are padded with zeros, which ends the dimensions, so every case can pass nine
    // bounds.
    b.resize(9, 0);
    ArrayTable a = ArrayCreate(nullptr, c.code, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8]);
    ASSERT_NE(a, nullptr) << c.code;
    const ArrayHeader* h = arrayHeader(a);
    EXPECT_EQ(h->count, c.count) << c.code;
    EXPECT_EQ(h->elementSize, c.elementSize) << c.code;
    EXPECT_EQ(h->type, c.type) << c.code;
    // The pointer table must be pointer-aligned because elements are reached as a[i].
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % alignof(void*), 0u);
    // Zeroing is only checked for small elements, which skips the 1024001-byte case.
    for (uint32_t i = 0; i < h->count && h->elementSize <= 8; ++i)
      for (uint32_t k = 0; k < h->elementSize; ++k)
        EXPECT_EQ(static_cast<unsigned char*>(a[i])[k], 0);
    error_ = 0;
    // Appending succeeds only on arrays the case marks as a list; the rest raise 55.
    a = ArrayAppend(a);
    EXPECT_EQ(error_, c.list ? 0 : 55) << c.code;
    ArrayFree(a);
  }
  EXPECT_EQ(ArrayCreate(nullptr, 41, -2), nullptr);
  // Three bounds of 65535 give 65536 cubed, which is 2 to the 48th elements, so creation returns
  // null.
  EXPECT_EQ(ArrayCreate(nullptr, 41, 65535, 65535, 65535), nullptr);  // count beyond 32 bits
  EXPECT_EQ(ArrayCreate(nullptr, -41, 3), nullptr);
}

// The cursor starts at 0 and is clamped between -1 and the count, here 3; only 0 through 2 count
// as valid.
TEST_F(ArraysTest, CursorMovesWithinMinusOneAndCount) {
  ArrayTable a = intList({1, 2, 3});
  EXPECT_EQ(ArrayCursorValid(a), 1);
  ArrayCursorPrevious(a);
  EXPECT_EQ(arrayHeader(a)->currentIndex, -1);
  EXPECT_EQ(ArrayCursorValid(a), 0);
  ArrayCursorPrevious(a);
  EXPECT_EQ(arrayHeader(a)->currentIndex, -1);
  ArrayCursorLast(a);
  EXPECT_EQ(arrayHeader(a)->currentIndex, 2);
  EXPECT_EQ(ArrayCursorValid(a), 1);
  ArrayCursorNext(ArrayCursorNext(a));
  EXPECT_EQ(arrayHeader(a)->currentIndex, 3);
  EXPECT_EQ(ArrayCursorValid(a), 0);
  ArrayCursorFirst(a);
  EXPECT_EQ(arrayHeader(a)->currentIndex, 0);
  EXPECT_EQ(ArrayLastIndex(a), 2);
  ArrayFree(a);

  // Every call here on a null array returns 0 or null without raising anything.
  EXPECT_EQ(ArrayLastIndex(nullptr), 0);
  EXPECT_EQ(ArrayCursorValid(nullptr), 0);
  EXPECT_EQ(ArrayCursorNext(nullptr), nullptr);
  EXPECT_EQ(ArrayAppend(nullptr), nullptr);
  EXPECT_EQ(error_, 0);
}

// Each operation runs on a fresh list 1, 2, 3; the expected values show new elements are zeroed
// and where the cursor lands.
TEST_F(ArraysTest, ListOperationsKeepOrderCursorAndPackedData) {
  struct Case {
    const char* name;
    std::function<ArrayTable(ArrayTable)> op;
    std::vector<int> values;
    int cursor;
  } cases[] = {
      {"append", [](ArrayTable a) { return ArrayAppend(a); }, {1, 2, 3, 0}, 3},
      {"append many", [](ArrayTable a) { return ArrayAppendMany(a, 2); }, {1, 2, 3, 0, 0}, 3},
      {"append many below 1", [](ArrayTable a) { return ArrayAppendMany(a, 0); }, {1, 2, 3, 0}, 3},
      {"prepend", [](ArrayTable a) { return ArrayPrepend(a); }, {0, 1, 2, 3}, 0},
      {"prepend many", [](ArrayTable a) { return ArrayPrependMany(a, 2); }, {0, 0, 1, 2, 3}, 0},
      {"insert", [](ArrayTable a) { return ArrayInsertAt(a, 1); }, {1, 0, 2, 3}, 1},
      {"push back", [](ArrayTable a) { return ArrayPushBack(a); }, {1, 2, 3, 0}, 3},
      {"remove first", [](ArrayTable a) { return ArrayRemoveAt(a, 0); }, {2, 3}, 0},
      {"remove middle", [](ArrayTable a) { return ArrayRemoveAt(a, 1); }, {1, 3}, 0},
      {"remove current", [](ArrayTable a) { return ArrayRemoveCurrent(ArrayCursorLast(a)); },
       {1, 2}, 1},
      {"pop back", [](ArrayTable a) { return ArrayPopBack(a); }, {1, 2}, 1},
      {"pop front", [](ArrayTable a) { return ArrayPopFront(ArrayCursorLast(a)); }, {2, 3}, 0},
  };
  for (const Case& c : cases) {
    ArrayTable a = c.op(intList({1, 2, 3}));
    EXPECT_EQ(ints(a), c.values) << c.name;
    EXPECT_EQ(arrayHeader(a)->currentIndex, c.cursor) << c.name;
    // products[0] must follow the element count after every change, for example 5 after appending
    // two to three.
    EXPECT_EQ(arrayHeader(a)->products[0], c.values.size()) << c.name;
    expectPacked(a);
    ArrayFree(a);
  }
  EXPECT_EQ(error_, 0);
}

// After prepend and insert, removal must carry the data of the removed slot with it, or
// expectPacked would find a gap.
TEST_F(ArraysTest, RemovalAfterReorderingMovesTheRightData) {
  // Prepend and insert leave table order and storage order different.
  ArrayTable a = intList({1, 2, 3});
  a = ArrayPrepend(a);
  setInt(a, 0, 10);
  a = ArrayInsertAt(a, 2);
  setInt(a, 2, 20);
  ASSERT_EQ(ints(a), (std::vector<int>{10, 1, 20, 2, 3}));
  a = ArrayRemoveAt(a, 1);
  EXPECT_EQ(ints(a), (std::vector<int>{10, 20, 2, 3}));
  expectPacked(a);
  a = ArrayRemoveAt(a, 0);
  EXPECT_EQ(ints(a), (std::vector<int>{20, 2, 3}));
  expectPacked(a);
  a = ArrayAppend(a);
  setInt(a, 3, 30);
  EXPECT_EQ(ints(a), (std::vector<int>{20, 2, 3, 30}));
  ArrayFree(a);
}

TEST_F(ArraysTest, RemovingTheOnlyElementLeavesEmptyListWithCursorMinusOne) {
  ArrayTable a = intList({7});
  a = ArrayRemoveAt(a, 0);
  EXPECT_EQ(arrayHeader(a)->count, 0u);
  // With no elements left the cursor is -1, not 0.
  EXPECT_EQ(arrayHeader(a)->currentIndex, -1);
  EXPECT_EQ(ArrayCursorValid(a), 0);
  // Removing from an empty list does nothing and is no error.
  a = ArrayRemoveAt(a, 0);
  a = ArrayPopBack(ArrayPopFront(ArrayRemoveCurrent(a)));
  EXPECT_EQ(error_, 0);
  a = ArrayAppend(a);
  EXPECT_EQ(ints(a), std::vector<int>{0});
  ArrayFree(a);
}

// A 3 by 3 grid and a three-element list each take bad calls that must raise the given code and
// return the array unchanged.
TEST_F(ArraysTest, BadIndexesAndNonListsRaiseAndChangeNothing) {
  ArrayTable grid = ArrayCreate(nullptr, 41, 2, 2);
  struct Case {
    const char* name;
    std::function<ArrayTable(ArrayTable)> op;
    bool onGrid;
    int code;
  } cases[] = {
      {"insert at count", [](ArrayTable a) { return ArrayInsertAt(a, 3); }, false, 52},
      {"insert negative", [](ArrayTable a) { return ArrayInsertAt(a, -1); }, false, 52},
      {"remove at count", [](ArrayTable a) { return ArrayRemoveAt(a, 3); }, false, 52},
      {"remove current past end", [](ArrayTable a) { return ArrayRemoveCurrent(ArrayCursorNext(ArrayCursorLast(a))); }, false, 52},
      {"append on grid", [](ArrayTable a) { return ArrayAppend(a); }, true, 55},
      {"prepend on grid", [](ArrayTable a) { return ArrayPrependMany(a, 3); }, true, 55},
      {"insert on grid", [](ArrayTable a) { return ArrayInsertAt(a, 0); }, true, 55},
      {"remove on grid", [](ArrayTable a) { return ArrayRemoveAt(a, 0); }, true, 55},
      {"pop on grid", [](ArrayTable a) { return ArrayPopBack(a); }, true, 55},
  };
  for (const Case& c : cases) {
    error_ = 0;
    if (c.onGrid) {
      // The same grid is reused across cases, so any change from one case would break the count
      // check of the next.
      EXPECT_EQ(c.op(grid), grid) << c.name;
      EXPECT_EQ(arrayHeader(grid)->count, 9u) << c.name;
    } else {
      ArrayTable a = intList({1, 2, 3});
      EXPECT_EQ(c.op(a), a) << c.name;
      EXPECT_EQ(ints(a), (std::vector<int>{1, 2, 3})) << c.name;
      ArrayFree(a);
    }
    EXPECT_EQ(error_, c.code) << c.name;
  }
  ArrayFree(grid);
}

TEST_F(ArraysTest, ResizeKeepsElementsInsideBothBounds) {
  // 3 x 3, element (x, y) at x + 3y holds 10x + y.
  ArrayTable a = ArrayCreate(nullptr, 41, 2, 2);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) setInt(a, x + 3 * y, 10 * x + y);
  // Old element (x, y) moves from x + 3y to x + 5y; row y = 2 falls outside the new bounds and
  // columns 3 and 4 start at zero.
  a = ArrayCreate(a, 41, 4, 1);  // 5 x 2
  ASSERT_EQ(arrayHeader(a)->count, 10u);
  const std::vector<int> expected = {0, 10, 20, 0, 0, 1, 11, 21, 0, 0};
  EXPECT_EQ(ints(a), expected);

  // A list that grew keeps everything it holds.
  ArrayTable list = ArrayCreate(nullptr, 41, 0);
  setInt(list, 0, 5);
  list = ArrayAppendMany(list, 2);
  setInt(list, 1, 6);
  setInt(list, 2, 7);
  // Resizing a list to bound 4 keeps its three grown elements and zero-fills indexes 3 and 4.
  list = ArrayCreate(list, 41, 4);
  EXPECT_EQ(ints(list), (std::vector<int>{5, 6, 7, 0, 0}));

  // A different element size or type leaves the old array as it was.
  EXPECT_EQ(ArrayCreate(list, 81, 9), list);
  EXPECT_EQ(ArrayCreate(list, 43, 9), list);
  EXPECT_EQ(arrayHeader(list)->count, 5u);
  ArrayFree(list);
  ArrayFree(a);
}

TEST_F(ArraysTest, ClearEmptiesAndZeroRangeZeroesStorage) {
  ArrayTable a = intList({1, 2, 3, 4});
  // The arguments are a first index and a number of elements, so 1, 2 zeroes indexes 1 and 2.
  ArrayZeroRange(a, 1, 2);
  EXPECT_EQ(ints(a), (std::vector<int>{1, 0, 0, 4}));
  ArrayZeroRange(a, 3, 100);  // stops at the end of the data
  // A start past the end or below zero changes nothing.
  ArrayZeroRange(a, 9, 1);
  ArrayZeroRange(a, -1, 1);
  EXPECT_EQ(ints(a), (std::vector<int>{1, 0, 0, 0}));

  ArrayCursorLast(a);
  ArrayClear(a);
  EXPECT_EQ(arrayHeader(a)->count, 0u);
  // Clear leaves the cursor at 0, unlike removing the last element, which leaves it at -1.
  EXPECT_EQ(arrayHeader(a)->currentIndex, 0);
  a = ArrayAppend(a);
  EXPECT_EQ(ints(a), std::vector<int>{0});
  ArrayFree(a);
}

TEST_F(ArraysTest, IntegerArrayFileRoundTrip) {
  ArrayTable a = intList({1, -2, 0x01020304});
  ArraySave(path("ints.arr").c_str(), a);
  ASSERT_EQ(error_, 0);
  // The length 36 is given because the literal holds zero bytes that would otherwise end it.
  const std::string expected(
      "\x01\0\0\0\x03\0\0\0"
      "\0\0\0\0\x01\0\0\0"
      "\x01\0\0\0\xFE\xFF\xFF\xFF"
      "\x02\0\0\0\x04\x03\x02\x01"
      "\xFF\xFF\xFF\xFF",
      36);
  EXPECT_EQ(readBytes(path("ints.arr")), expected);

  ArrayTable b = intList({9, 9, 9});
  ArrayLoad(path("ints.arr").c_str(), b);
  EXPECT_EQ(error_, 0);
  EXPECT_EQ(ints(b), (std::vector<int>{1, -2, 0x01020304}));

  // A file that names only some elements leaves the rest zero.
  writeBytes(path("one.arr"), std::string("\x01\0\0\0\x03\0\0\0\x02\0\0\0\x07\0\0\0\xFF\xFF\xFF\xFF", 20));
  ArrayLoad(path("one.arr").c_str(), b);
  // Elements the file does not name come back zero, not with the values left by the previous load.
  EXPECT_EQ(ints(b), (std::vector<int>{0, 0, 7}));
  ArrayFree(a);
  ArrayFree(b);
}

TEST_F(ArraysTest, StringArrayFilesSplitAtCrLfAndZero) {
  ArrayTable a = ArrayCreate(nullptr, 42, 2);
  setText(a, 0, "alpha");
  setText(a, 2, "gamma");  // element 1 has no text
  ArraySave(path("s.txt").c_str(), a);
  // A null text is saved as an empty line, and every element ends with CR LF.
  EXPECT_EQ(readBytes(path("s.txt")), "alpha\r\n\r\ngamma\r\n");

  ArrayTable b = ArrayCreate(nullptr, 42, 2);
  setText(b, 1, "old");
  ArrayLoad(path("s.txt").c_str(), b);
  EXPECT_STREQ(getText(b, 0), "alpha");
  // The empty line loads as an empty string, not as null, replacing the earlier text.
  EXPECT_STREQ(getText(b, 1), "");
  EXPECT_STREQ(getText(b, 2), "gamma");

  struct Case {
    std::string bytes;
    std::vector<const char*> texts;  // null: element keeps "keep"
  } cases[] = {
      {std::string("one\r\ntwo\0three\r\nfour", 20), {"one", "two", "three"}},
      {"a\rb\nc", {"a\rb\nc", nullptr, nullptr}},  // lone CR and LF are text
      {"x\r\n", {"x", nullptr, nullptr}},
      {"", {nullptr, nullptr, nullptr}},
  };
  // Each element starts as "keep", so an element the file does not reach is seen to keep its old
  // text.
  for (const Case& c : cases) {
    ArrayTable s = ArrayCreate(nullptr, 42, 2);
    for (int i = 0; i < 3; ++i) setText(s, i, "keep");
    writeBytes(path("in.txt"), c.bytes);
    ArrayLoad(path("in.txt").c_str(), s);
    for (int i = 0; i < 3; ++i)
      EXPECT_STREQ(getText(s, i), c.texts[i] ? c.texts[i] : "keep") << i << " of " << c.bytes;
    freeTexts(s);
    ArrayFree(s);
  }
  EXPECT_EQ(error_, 0);
  freeTexts(a);
  freeTexts(b);
  ArrayFree(a);
  ArrayFree(b);
}

TEST_F(ArraysTest, BadArrayFilesRaiseAndLeaveTheArrayAsItWas) {
  const std::string head("\x01\0\0\0\x03\0\0\0", 8);
  const std::string end("\xFF\xFF\xFF\xFF", 4);
  struct Case {
    const char* name;
    std::string bytes;
    int code;
  } cases[] = {
      {"empty", "", 105},
      {"half a header", std::string("\x01\0\0\0", 4), 105},
      {"not an array file", "GIF89a some picture data", 105},
      {"other type", std::string("\x05\0\0\0\x03\0\0\0", 8) + end, 105},
      {"other count", std::string("\x01\0\0\0\x04\0\0\0", 8) + end, 105},
      {"no end mark", head + std::string("\x00\0\0\0\x05\0\0\0", 8), 105},
      {"record cut short", head + std::string("\x00\0\0\0\x05\0", 6), 105},
      {"index cut short", head + std::string("\x00\0", 2), 105},
      {"index at count", head + std::string("\x03\0\0\0\x05\0\0\0", 8) + end, 52},
      {"index far out", head + std::string("\x00\0\0\x80\x05\0\0\0", 8) + end, 52},
      {"bad index after good", head + std::string("\x00\0\0\0\x05\0\0\0\x09\0\0\0\x05\0\0\0", 16) + end, 52},
  };
  for (const Case& c : cases) {
    ArrayTable a = intList({4, 5, 6});
    writeBytes(path("bad.arr"), c.bytes);
    error_ = 0;
    // Whatever fails, the load returns the same array and leaves its values as they were, even
    // when a record earlier in the file was valid.
    EXPECT_EQ(ArrayLoad(path("bad.arr").c_str(), a), a) << c.name;
    EXPECT_EQ(error_, c.code) << c.name;
    EXPECT_EQ(ints(a), (std::vector<int>{4, 5, 6})) << c.name;
    ArrayFree(a);
  }
}

TEST_F(ArraysTest, FileErrors) {
  ArrayTable a = intList({1});
  // An array made with code 49, used to check that save and load refuse it with 54.
  ArrayTable nine = ArrayCreate(nullptr, 49, 1);
  struct Case {
    const char* name;
    std::function<void()> op;
    int code;
  } cases[] = {
      {"save type 9", [&] { ArraySave(path("n.arr").c_str(), nine); }, 54},
      {"load type 9", [&] { ArrayLoad(path("n.arr").c_str(), nine); }, 54},
      {"save where no folder is", [&] { ArraySave(path("none/x.arr").c_str(), a); }, 104},
      {"load a missing file", [&] { ArrayLoad(path("missing.arr").c_str(), a); }, 105},
      {"load a folder", [&] { ArrayLoad(dir_.c_str(), a); }, 105},
  };
  for (const Case& c : cases) {
    error_ = 0;
    // Each case resets error_ first, so the check sees only the code that case raised.
    c.op();
    EXPECT_EQ(error_, c.code) << c.name;
  }
  // None of the failed file calls changed the integer array.
  EXPECT_EQ(ints(a), std::vector<int>{1});
  ArrayFree(a);
  ArrayFree(nine);
}

TEST_F(ArraysTest, FileNamesMayBeWindowsStyle) {
  ArrayTable a = intList({3, 4});
  auto windowsName = [&](const char* file) {
    // The name gets a drive prefix and backslashes, and the load below uses other letter case, so
    // both must reach the same file under the temporary folder.
    std::string name = "C:" + dir_ + "/" + file;
    for (char& c : name)
      if (c == '/') c = '\\';
    return name;
  };
  ArraySave(windowsName("Saved.ARR").c_str(), a);
  ASSERT_EQ(error_, 0);
  ArrayTable b = intList({0, 0});
  ArrayLoad(windowsName("saved.arr").c_str(), b);
  EXPECT_EQ(error_, 0);
  EXPECT_EQ(ints(b), (std::vector<int>{3, 4}));
  ArrayFree(a);
  ArrayFree(b);
}

}  // namespace
}  // namespace vexlor
