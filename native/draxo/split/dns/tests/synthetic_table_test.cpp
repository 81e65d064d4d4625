/*
 * Pins down the synthetic table: stable addresses, the exact candidate layout, stepping past a
 * collision, and the limit on held entries. Expected addresses are recomputed through seedOf and
 * candidate, so the tests also fix how the key is formed from name and family.
 */
#include "native/draxo/split/dns/synthetic_table.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

namespace korvel::core::split {
namespace {

TEST(SyntheticTable, ANameKeepsItsAddressInTheRange) {
  syntheticTable table;
  auto first = table.fake("a.example", false);
  ASSERT_TRUE(first);
  EXPECT_TRUE(isSyntheticAddress(*first));
  EXPECT_EQ(*first, syntheticTable::candidate(syntheticTable::seedOf("a.examplefalse"), false));
  EXPECT_EQ(*table.fake("a.example", false), *first);
  EXPECT_EQ(table.nameOf(*first), "a.example");

  auto v6 = table.fake("a.example", true);
  ASSERT_TRUE(v6);
  EXPECT_TRUE(isSyntheticAddress(*v6));
  EXPECT_TRUE(v6->toString().starts_with("fd20:203:ffff::"));
  EXPECT_EQ(table.nameOf(*v6), "a.example");
}

TEST(SyntheticTable, CandidateLayout) {
  EXPECT_EQ(syntheticTable::candidate(0x0001ABCD, false).toString(), "198.19.171.205");
  // 0x1ABCD is below 131072 and stays whole: 18 + 1, 0xAB = 171, 0xCD = 205. In the next line the
  // modulo leaves 0x0102.
  EXPECT_EQ(syntheticTable::candidate(0xFFFE0102, false).toString(), "198.18.1.2");
  EXPECT_EQ(syntheticTable::candidate(0x01020304, true).toString(), "fd20:203:ffff::102:304");
}

TEST(SyntheticTable, ACollidingNameTakesTheNextFreeSuccessor) {
  // Find two names whose first IPv4 candidates coincide.
  std::unordered_map<std::uint32_t, std::string> seen;
  std::string a;
  std::string b;
  // Must end: with 131072 slots, 131073 names cannot all differ.
  for (int i = 0; a.empty(); ++i) {
    const std::string name = "n" + std::to_string(i) + ".example";
    const std::uint32_t slot = syntheticTable::seedOf(name + "false") % 131072;
    if (auto it = seen.find(slot); it != seen.end()) {
      a = it->second;
      b = name;
    }
    seen.emplace(slot, name);
  }
  syntheticTable table;
  auto first = table.fake(a, false);
  auto second = table.fake(b, false);
  ASSERT_TRUE(first && second);
  // The full seeds of a and b may differ, but their slots are equal, so b's first candidate is
  // taken and seed + 1 is free.
  EXPECT_EQ(*second, syntheticTable::candidate(syntheticTable::seedOf(b + "false") + 1, false));
  EXPECT_EQ(table.nameOf(*first), a);
  EXPECT_EQ(table.nameOf(*second), b);
}

TEST(SyntheticTable, CapacityIsBoundedAndHeldNamesKeepWorking) {
  syntheticTable table;
  for (std::size_t i = 0; i < kSyntheticMaxNames; ++i) {
    // Each name is asked for in one family only, so it fills exactly one place.
    ASSERT_TRUE(table.fake("n" + std::to_string(i) + ".example", true));
  }
  auto refused = table.fake("one-more.example", true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "DNS route capacity reached");
  // A held name is found before the capacity check, so the full table still answers it.
  EXPECT_TRUE(table.fake("n7.example", true));
}

}  // namespace
}  // namespace korvel::core::split
