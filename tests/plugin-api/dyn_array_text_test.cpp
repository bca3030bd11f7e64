/*
 * Tests lv::DynArray on a raw block pointer held by the caller, which is null while empty.
 * InsertAt, Reserve and Free may replace or null that pointer, and every call passes the element
 * size, 4 here. The file also covers FileNamePart, FilterChar and EqualIgnoringCase, which are
 * checked against tables of cases.
 */
#include "lv/dyn_array.h"
#include "lv/ignoring_case.h"
#include "lv/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies Count() int32 values from the block so whole contents compare in one check.
std::vector<int32_t> Elements(const void* block) {
  auto* data = static_cast<const int32_t*>(lv::DynArray::Elements(block));
  return std::vector<int32_t>(data, data + lv::DynArray::Count(block));
}

TEST(DynArray, InsertAtGrowsByTheStepAndShiftsTheTail) {
  void* block = nullptr;
  const int32_t first[] = {1, 2, 3};
  // Inserting zero elements allocates nothing, so block stays null.
  EXPECT_EQ(lv::DynArray::InsertAt(4, block, 0, 0, first, 4), 0);
  EXPECT_EQ(block, nullptr);
  // Capacity becomes the count plus the step: 3 + 4 = 7. The next two inserts (2 and then 1
  // element) fit without growing.
  EXPECT_EQ(lv::DynArray::InsertAt(4, block, 0, 3, first, 4), 0);
  EXPECT_EQ(lv::DynArray::Capacity(block), 7);
  const int32_t more[] = {9, 8};
  EXPECT_EQ(lv::DynArray::InsertAt(4, block, 1, 2, more, 4), 1);
  EXPECT_EQ(lv::DynArray::InsertAt(4, block, 5, 1, more, 4), 5);  // index == count appends
  EXPECT_EQ(Elements(block), (std::vector<int32_t>{1, 9, 8, 2, 3, 9}));
  EXPECT_EQ(lv::DynArray::Capacity(block), 7);
  // An index past the count (7 against 6) or a negative one returns -1 and changes nothing.
  EXPECT_EQ(lv::DynArray::InsertAt(4, block, 7, 1, more, 4), -1);
  EXPECT_EQ(lv::DynArray::InsertAt(4, block, -1, 1, more, 4), -1);
  EXPECT_EQ(lv::DynArray::Count(block), 6);
  lv::DynArray::Free(block);
  EXPECT_EQ(block, nullptr);
}

TEST(DynArray, ReserveKeepsWhatFitsAndZeroFillsTheRest) {
  void* block = nullptr;
  const int32_t values[] = {1, 2, 3, 4};
  lv::DynArray::InsertAt(0, block, 0, 4, values, 4);
  // Growing keeps the four values and zero-fills slots 4 to 7.
  ASSERT_TRUE(lv::DynArray::Reserve(8, block, 4));
  EXPECT_EQ(lv::DynArray::Capacity(block), 8);
  EXPECT_EQ(static_cast<int32_t*>(lv::DynArray::Elements(block))[6], 0);
  // Shrinking below the count drops the tail, leaving {1, 2}.
  ASSERT_TRUE(lv::DynArray::Reserve(2, block, 4));
  EXPECT_EQ(Elements(block), (std::vector<int32_t>{1, 2}));
  // A capacity of 0 frees the block and nulls the pointer.
  lv::DynArray::Reserve(0, block, 4);
  EXPECT_EQ(block, nullptr);
}

TEST(DynArray, AppendUniqueSkipsValuesAlreadyThere) {
  lv::DynArrayHolder rates;
  // Repeats of 60 and 75 are skipped, and the first-seen order is kept.
  for (int32_t v : {60, 75, 60, 85, 75}) lv::DynArray::AppendUnique(rates, v, 4);
  ASSERT_EQ(rates.Count(), 3);
  EXPECT_EQ(Elements(rates.block), (std::vector<int32_t>{60, 75, 85}));
}

TEST(FileNamePart, CutsAtEitherSeparator) {
  EXPECT_STREQ(lv::FileNamePart("C:\\Media\\clip.avi"), "clip.avi");
  EXPECT_STREQ(lv::FileNamePart("/home/me/clip.avi"), "clip.avi");
  EXPECT_STREQ(lv::FileNamePart("clip.avi"), "clip.avi");
  // A trailing separator leaves an empty name.
  EXPECT_STREQ(lv::FileNamePart("folder/"), "");
}

// A mode, the text before, the index of the character acted on, the rejected set, the text after,
// and the result. A result of 1 means the case changed, 2 means the character was removed and 0
// means nothing changed.
struct FilterCase {
  int mode;
  const char* before;
  int index;
  const char* rejected;
  const char* after;
  int result;
};

TEST(FilterChar, ChangesCaseOrRemovesRejectedCharacters) {
  // Mode 1 upper-cases and -1 lower-cases the character at the index, while 0 and unknown modes
  // such as 7 leave its case alone. The rejected set is checked after the case change, so "ab" in
  // mode 1 with "B" rejected loses its 'b' and returns 2.
  const FilterCase cases[] = {
      {0, "a*b", 1, "*?", "ab", 2},  {1, "abc", 1, nullptr, "aBc", 1}, {1, "aBc", 1, nullptr, "aBc", 0},
      {-1, "ABC", 2, nullptr, "ABc", 1}, {0, "ab?", 2, "*?", "ab", 2}, {1, "a*", 1, "*", "a", 2},
      {1, "ab", 1, "B", "a", 2},     {0, "\xe9", 0, nullptr, "\xe9", 0}, {7, "abc", 0, "x", "abc", 0},
      // A-Z and a-z alone, whatever the locale: 'i' is upper-cased to 'I'
      // also in Turkish, and no byte of a longer character changes.
      {1, "wiki", 1, nullptr, "wIki", 1}, {-1, "WIKI", 1, nullptr, "WiKI", 1},
      {1, "\xc4\xb1", 1, nullptr, "\xc4\xb1", 0}, {-1, "\xc3\x89", 0, nullptr, "\xc3\x89", 0},
  };
  for (const auto& c : cases) {
    char buffer[16];
    std::strcpy(buffer, c.before);
    EXPECT_EQ(lv::FilterChar(c.mode, buffer, c.index, c.rejected), c.result) << c.before;
    EXPECT_STREQ(buffer, c.after) << c.before;
  }
}

// The one comparison of names "ignoring case": A-Z against a-z, bytes
// otherwise, whatever the locale.
TEST(EqualIgnoringCase, FoldsAToZAlone) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"clip.avi", "CLIP.AVI", true},   {"Work 1", "WORK 1", true},     {"", "", true},
      {"avi", "av", false},             {"avi", "avi ", false},         {"@[`{", "`{@[", false},
      {"\xc4\xb0", "i", false},         {"\xc4\xb1", "I", false},       {"\xc3\xa9", "\xc3\x89", false},
      {"\xc4\xb0z", "\xc4\xb0Z", true},
  };
  // Both argument orders are checked. "@[`{" against "`{@[" pairs characters that differ by 32, as
  // a letter's two cases do, yet they must not match.
  for (const Case& c : cases) {
    EXPECT_EQ(lv::EqualIgnoringCase(c.a, c.b), c.equal) << c.a << " " << c.b;
    EXPECT_EQ(lv::EqualIgnoringCase(c.b, c.a), c.equal) << c.b << " " << c.a;
  }
}

}  // namespace
