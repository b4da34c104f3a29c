/*
 * Checks that SharedText keeps equal texts as one copy, seen through equal ids, and that the copy
 * lives as long as some holder needs it, on one thread and on two.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "store/shared_text.h"

namespace vestrel::test {
namespace {

TEST(SharedText, EqualTextsShareOneCopyThatOutlivesItsFirstHolder) {
  auto first = std::make_unique<SharedText>("C:\\Photos\\");
  const SharedText same(std::string("C:\\Photos\\"));
  const SharedText other_case("C:\\photos\\");
  EXPECT_EQ(first->id(), same.id());
  EXPECT_NE(first->id(), other_case.id());
  EXPECT_NE(same, other_case);
  // Dropping the first holder must not take the text from the second, and a later equal text must
  // still find that same copy.
  first.reset();
  EXPECT_EQ(same, "C:\\Photos\\");
  EXPECT_EQ(same.str(), "C:\\Photos\\");
  EXPECT_EQ(SharedText("C:\\Photos\\").id(), same.id());

  // Texts with zero bytes are kept whole.
  const std::string with_zero("a\0b", 3);
  EXPECT_EQ(SharedText(with_zero).size(), 3u);
  EXPECT_NE(SharedText(with_zero).id(), SharedText("a").id());
}

TEST(SharedText, CopiesMovesAndAssignmentsKeepEachHolderItsText) {
  SharedText a("C:\\A\\"), b("C:\\B\\");
  // Through the reference the next line assigns the object to itself, which must not release its
  // only text.
  SharedText& also_a = a;
  a = also_a;
  EXPECT_EQ(a, "C:\\A\\");
  SharedText moved(std::move(a));
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(a, "");
  EXPECT_EQ(moved, "C:\\A\\");
  b = moved;
  EXPECT_EQ(b.id(), moved.id());
  b = std::string("C:\\B\\");
  EXPECT_EQ(b + "x.txt", "C:\\B\\x.txt");
  EXPECT_EQ(moved, "C:\\A\\");
  EXPECT_TRUE(SharedText("").empty());
  EXPECT_EQ(SharedText("").id(), SharedText().id());
}

// The preview's worker copies and drops records while the scan's thread makes new ones.
TEST(SharedText, ThreadsTakingAndDroppingTheSameTextsKeepThemIntact) {
  auto work = [](int seed) {
    std::vector<SharedText> held;
    for (int i = 0; i < 20000; ++i) {
      // The number runs 0, 2, 4, 1, 3 for seed 0 and 1, 3, 0, 2, 4 for seed 1, so both threads
      // keep using the same five texts.
      const std::string text = "C:\\folder " + std::to_string((i * 7 + seed) % 5) + "\\";
      SharedText t(text);
      if (t != text) return false;
      held.push_back(t);
      // With three of five texts held, each is dropped here before its turn comes again.
      if (held.size() > 3) held.erase(held.begin());
    }
    return true;
  };
  bool ok[2] = {};
  std::thread other([&] { ok[1] = work(1); });
  ok[0] = work(0);
  other.join();
  EXPECT_TRUE(ok[0]);
  EXPECT_TRUE(ok[1]);
}

}  // namespace
}  // namespace vestrel::test
