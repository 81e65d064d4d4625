/*
 * Checks key equality, hashing and description: value keys match on type and value, while identity
 * keys match on the key instance or on the object they wrap. The map test then needs hash and
 * equality to agree.
 */
#include "platform/toolkit/ui/foundation/key.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

namespace korvel::toolkit::ui {
namespace {

TEST(KeyTest, ValueKeysCompareByTypeAndValue) {
  EXPECT_TRUE(keysEqual(ValueKey<int>::make(1), ValueKey<int>::make(1)));
  EXPECT_FALSE(keysEqual(ValueKey<int>::make(1), ValueKey<int>::make(2)));
  EXPECT_FALSE(keysEqual(ValueKey<int>::make(1), ValueKey<long>::make(1))) << "different key types";
  EXPECT_TRUE(keysEqual(nullptr, nullptr));
  EXPECT_FALSE(keysEqual(ValueKey<int>::make(1), nullptr));
  EXPECT_EQ(ValueKey<std::string>::make("a")->hash(), ValueKey<std::string>::make("a")->hash());
  EXPECT_EQ(ValueKey<std::string>("row").describe(), "ValueKey(row)");
}

TEST(KeyTest, IdentityKeys) {
  const KeyRef unique = UniqueKey::make();
  EXPECT_TRUE(keysEqual(unique, unique));
  EXPECT_FALSE(keysEqual(unique, UniqueKey::make()));
  auto model = std::make_shared<int>(5);
  EXPECT_TRUE(keysEqual(ObjectKey::make(model), ObjectKey::make(model)));
  // Both objects hold 5, so the keys differ only because ObjectKey looks at which object it wraps.
  EXPECT_FALSE(keysEqual(ObjectKey::make(model), ObjectKey::make(std::make_shared<int>(5))));
}

TEST(KeyTest, WorksAsUnorderedMapKey) {
  std::unordered_map<KeyRef, int, KeyRefHash, KeyRefEqual> slots;
  slots[ValueKey<std::string>::make("a")] = 1;
  slots[ValueKey<int>::make(7)] = 2;
  // The lookup key is a newly made one, so it finds the slot only if hashing and equality look
  // through the KeyRef at the key's contents.
  EXPECT_EQ(slots.at(ValueKey<std::string>::make("a")), 1);
  EXPECT_EQ(slots.at(ValueKey<int>::make(7)), 2);
  EXPECT_EQ(slots.count(ValueKey<int>::make(8)), 0u);
}

}  // namespace
}  // namespace korvel::toolkit::ui
