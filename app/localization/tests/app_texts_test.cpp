// The app's texts below the screens: a key stands for itself until the wiring sets the
// lookup, and a hook table's member sets and reads that one lookup.

#include "app/localization/app_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace korvel::app {
namespace {

std::string bracketed(std::string_view key) { return "<" + std::string(key) + ">"; }

class AppTextsTest : public ::testing::Test {
 protected:
  void TearDown() override { setAppTexts(nullptr); }
};

TEST_F(AppTextsTest, AKeyIsItselfUntilTheLookupIsSetAndAgainWhenItIsUnset) {
  EXPECT_FALSE(appTextsSet());
  EXPECT_EQ(appText("no_name"), "no_name");
  setAppTexts(bracketed);
  EXPECT_TRUE(appTextsSet());
  EXPECT_EQ(appText("no_name"), "<no_name>");
  setAppTexts(nullptr);
  EXPECT_EQ(appText("no_name"), "no_name");
}

TEST_F(AppTextsTest, AHookTableMemberSetsTheOneLookupAndCopiesHoldNone) {
  struct Table {
    AppTextsHook translate;
  } table;
  table.translate = bracketed;
  EXPECT_EQ(appText("ok"), "<ok>");
  EXPECT_TRUE(static_cast<bool>(table.translate));
  EXPECT_EQ(table.translate("ok"), "<ok>");
  // Resetting a table by assignment leaves the lookup; only clearing the member unsets it.
  table = Table{};
  EXPECT_EQ(appText("ok"), "<ok>");
  table.translate = nullptr;
  EXPECT_FALSE(appTextsSet());
  EXPECT_EQ(table.translate("ok"), "ok");
}

}  // namespace
}  // namespace korvel::app
