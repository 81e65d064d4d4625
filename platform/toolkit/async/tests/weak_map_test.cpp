/*
 * Checks a map whose keys are objects known by identity and held weakly. An entry must neither
 * keep its key alive nor be found through an equal object, a new object at the same address or
 * another pointer into the same owner. The tests end key lifetimes by hand and then look at
 * size(), lookups and value reference counts.
 */
#include "platform/toolkit/async/weak_map.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>

namespace korvel::toolkit::async {
namespace {

struct Model {
  int id = 0;
};

TEST(WeakMap, KeysAreIdentitiesNotValues) {
  WeakMap<const Model, std::string> names;
  auto a = std::make_shared<const Model>(Model{1});
  auto twin = std::make_shared<const Model>(Model{1});
  names.set(a, "a");
  EXPECT_EQ(names.get(a), "a");
  EXPECT_FALSE(names.contains(twin));
  names.set(a, "a2");
  EXPECT_EQ(*names.find(a), "a2");
  EXPECT_EQ(names.size(), 1u);
  EXPECT_TRUE(names.remove(a));
  EXPECT_FALSE(names.remove(a));
  EXPECT_FALSE(names.get(a).has_value());
  EXPECT_THROW(names.set(nullptr, "x"), std::invalid_argument);
}

TEST(WeakMap, EntryVanishesWithItsKeyAndReleasesTheValue) {
  WeakMap<Model, std::shared_ptr<int>> map;
  auto key = std::make_shared<Model>();
  auto value = std::make_shared<int>(5);
  std::weak_ptr<int> valueAlive = value;
  // Moving the value in leaves the map as its sole owner, so valueAlive can expire only when the
  // map lets go of it.
  map.set(key, std::move(value));
  std::weak_ptr<Model> keyAlive = key;

  key.reset();

  EXPECT_TRUE(keyAlive.expired()) << "the map must not keep its key alive";
  EXPECT_EQ(map.size(), 0u);
  EXPECT_TRUE(valueAlive.expired());
}

TEST(WeakMap, NewObjectAtADeadKeysAddressIsNotAHit) {
  WeakMap<Model, int> map;
  // Place two objects at one address, one after the other, each owned by a shared_ptr
  // whose deleter only ends the object's life.
  alignas(Model) unsigned char storage[sizeof(Model)];
  auto place = [&](int id) {
    return std::shared_ptr<Model>(new (storage) Model{id}, [](Model* m) { m->~Model(); });
  };
  auto first = place(1);
  map.set(first, 10);
  const Model* address = first.get();
  first.reset();

  auto second = place(2);
  // Confirms that the address really was reused; otherwise the miss checked next would prove
  // nothing. Matching on the address alone would find the dead key's 10.
  ASSERT_EQ(second.get(), address);
  EXPECT_FALSE(map.contains(second));
  map.set(second, 20);
  EXPECT_EQ(map.get(second), 20);
  EXPECT_EQ(map.size(), 1u);
}

TEST(WeakMap, AliasingPointersIntoOneOwnerAreDifferentKeys) {
  struct Pair {
    Model left, right;
  };
  auto owner = std::make_shared<Pair>();
  // Both pointers share one control block, so comparing owners alone would merge them. With the
  // reused address above, this means a key needs both its address and its owner to match.
  std::shared_ptr<Model> left(owner, &owner->left);
  std::shared_ptr<Model> right(owner, &owner->right);
  WeakMap<Model, int> map;
  map.set(left, 1);
  map.set(right, 2);
  EXPECT_EQ(map.get(left), 1);
  EXPECT_EQ(map.get(right), 2);
}

TEST(WeakMap, ManyDeadKeysArePurgedAsTheMapGrows) {
  WeakMap<Model, std::shared_ptr<int>> map;
  auto value = std::make_shared<int>(0);
  // Each key is a temporary that dies at the end of its statement. Without sweeping, the count
  // would reach 1001: the local pointer plus one copy per entry.
  for (int i = 0; i < 1000; ++i) map.set(std::make_shared<Model>(), value);
  // Every key died at once; set() sweeps them so the values do not pile up.
  EXPECT_LT(value.use_count(), 100);
}

}  // namespace
}  // namespace korvel::toolkit::async
