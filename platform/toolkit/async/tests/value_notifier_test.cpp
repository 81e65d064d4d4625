/*
 * Checks that listeners run on real changes only and that setValue() returns whether there was
 * one.
 */
#include "platform/toolkit/async/value_notifier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::toolkit::async {
namespace {

TEST(ValueNotifier, NotifiesOnlyWhenTheValueChanges) {
  ValueNotifier<std::string> name("a");
  std::vector<std::string> seen;
  // Reads the notifier itself, so the new value must be stored before listeners run.
  name.addListener([&] { seen.push_back(name.value()); });
  EXPECT_FALSE(name.setValue("a"));
  EXPECT_TRUE(name.setValue("b"));
  EXPECT_FALSE(name.setValue("b"));
  EXPECT_TRUE(name.setValue("a"));
  EXPECT_EQ(seen, (std::vector<std::string>{"b", "a"}));
}

}  // namespace
}  // namespace korvel::toolkit::async
