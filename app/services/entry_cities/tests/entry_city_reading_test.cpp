// What the entry city calls read from answers: the cooldown's seconds, the result of a
// change and the paired entry options.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/models/change_entry_city_result.h"
#include "app/models/entry_options.h"
#include "app/services/entry_cities/entry_city_calls.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

using json::Json;

Json parsed(const char* text) { return json::parse(text).value(); }

TEST(EntryCityCooldown, TheBodyThenTheHeaderThenTheMessageNameTheWait) {
  struct Case {
    const char* name;
    std::optional<std::string> header;
    std::string message;
    const char* retryAfterSeconds;  // JSON; "null": absent
    std::optional<std::int64_t> seconds;
  };
  const std::vector<Case> cases = {
      {"a number", std::nullopt, "", "90.9", 90},
      {"a numeric text", "10", "", R"(" 75 ")", 75},
      {"zero in the body gives way to the header", "45", "", "0", 45},
      {"a trimmed header", " 45 ", "", "null", 45},
      {"the message's seconds", std::nullopt, "Try again in 30 seconds", "null", 30},
      {"the message's seconds without a blank", "0", "wait 12second", "null", 12},
      {"no number before second", std::nullopt, "Try again in a second", "null", std::nullopt},
      {"zero seconds in the message", std::nullopt, "0 seconds", "null", std::nullopt},
      {"the pattern is case-sensitive", std::nullopt, "30 Seconds", "null", std::nullopt},
      {"nothing", std::nullopt, "", "null", std::nullopt},
      {"a negative body value", "5", "", "-3", 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(entryCityCooldownSeconds(c.header, c.message, parsed(c.retryAfterSeconds)), c.seconds) << c.name;
  }
}

TEST(ChangeEntryCityResultReading, KeysAreNormalisedAndPairedIsFalseOnlyForFalse) {
  const ChangeEntryCityResult full = ChangeEntryCityResult::fromJson(parsed(
      R"({"paired":false,"entry_service_id":77,"exit_service_id":"42","current_city":" LED ","selected_mode":" Led"})"));
  EXPECT_FALSE(full.paired);
  EXPECT_EQ(full.entryServiceId, "77");
  EXPECT_EQ(full.exitServiceId, "42");
  EXPECT_EQ(full.currentCity, "led");
  EXPECT_EQ(full.selectedMode, "led");

  for (const char* data : {R"([])", R"({"paired":"false","selected_mode":"  "})", R"({"paired":0})"}) {
    const ChangeEntryCityResult empty = ChangeEntryCityResult::fromJson(parsed(data));
    EXPECT_TRUE(empty.paired) << data;
    EXPECT_EQ(empty.selectedMode, "auto") << data;
    EXPECT_EQ(empty.currentCity, "") << data;
  }
}

TEST(EntryOptionsReading, OptionsComeFromTheBodyOrItsData) {
  std::optional<EntryOptions> own = EntryOptions::fromJson(
      parsed(R"({"options":[{"kind":"free"}],"enabled":true,"data":{"options":[],"enabled":false}})"));
  ASSERT_TRUE(own);
  EXPECT_TRUE(own->enabled) << "the body's own options win over its data";
  EXPECT_EQ(own->options.size(), 1u);
  EXPECT_EQ(own->defaultKind, EntryKind::personal);
  EXPECT_EQ(own->orderContract, 1);

  std::optional<EntryOptions> nested = EntryOptions::fromJson(parsed(
      R"({"status":"success","data":{"exit_service_id":"42","enabled":true,"default_kind":"shared","order_contract":2,
          "options":[{"kind":"shared"},{"kind":"personal"}],"switch":{"switch_id":7}}})"));
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested->exitServiceId, 42);
  EXPECT_TRUE(nested->enabled);
  EXPECT_EQ(nested->defaultKind, EntryKind::shared);
  EXPECT_EQ(nested->orderContract, 2);
  EXPECT_EQ(nested->options.size(), 2u);
  ASSERT_TRUE(nested->entrySwitch);
  EXPECT_EQ(nested->entrySwitch->switchId, 7);

  std::optional<EntryOptions> loose = EntryOptions::fromJson(parsed(R"({"enabled":"true","order_contract":"x"})"));
  ASSERT_TRUE(loose);
  EXPECT_FALSE(loose->enabled) << "only the literal true";
  EXPECT_EQ(loose->orderContract, 1);
  EXPECT_FALSE(EntryOptions::fromJson(parsed(R"([1])")));
}

}  // namespace
}  // namespace korvel::app
