// The settings line of an automatic pair entry, from the entry options of its exit.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/services/renewal/pair_entry_line.h"

namespace korvel::app {
namespace {

// The cases start from JSON text, so they cover the reading of the options as well as the choice
// of the line.
std::optional<EntryOptions> optionsOf(const std::string& text) { return EntryOptions::fromJson(json::Json::parse(text)); }

TEST(PairEntryLineTest, TheLineFollowsTheKindAndStateOfTheEntry) {
  // The fragment opens with a comma because it is spliced in after the state, inside
  // current_entry; the rows that use it then close both objects with "}}".
  constexpr const char* kTrial = R"(,"trial":{"until":"2025-03-01T10:00:00Z"})";
  struct Case {
    const char* name;
    std::string json;
    std::optional<PairEntrySettingsLine> line;
  };
  // Several rows fix which check wins. A preparing switch gives its line although nothing says
  // enabled, the legacy kind wins over the state "stopped", and free_forever turns what would be
  // the free line into legacyFree.
  const Case cases[] = {
      {"a switch being prepared, switched off and without an entry", R"({"switch":{"state":"preparing"}})",
       PairEntrySettingsLine::switching},
      {"a ready switch is no line", R"({"enabled":true,"switch":{"state":"ready"}})", std::nullopt},
      {"switched off", R"({"enabled":false,"current_entry":{"kind":"free","state":"free_entry"}})", std::nullopt},
      {"legacy in any state", R"({"enabled":true,"current_entry":{"kind":"legacy_free","state":"stopped"}})",
       PairEntrySettingsLine::legacyFree},
      {"an active free entry free forever", R"({"enabled":true,"current_entry":{"kind":"free","state":"active","free_forever":true}})",
       PairEntrySettingsLine::legacyFree},
      {"a trial", std::string(R"({"enabled":true,"current_entry":{"kind":"personal","state":"trial")") + kTrial + "}}",
       PairEntrySettingsLine::trial},
      {"awaiting payment with a trial",
       std::string(R"({"enabled":true,"current_entry":{"state":"awaiting_payment")") + kTrial + "}}",
       PairEntrySettingsLine::trial},
      {"a trial without its record", R"({"enabled":true,"current_entry":{"state":"trial_pending"}})", std::nullopt},
      {"moving to the free entry", R"({"enabled":true,"current_entry":{"state":"free_switching"}})",
       PairEntrySettingsLine::free},
      {"an active free entry", R"({"enabled":true,"current_entry":{"kind":"free","state":"active"}})",
       PairEntrySettingsLine::free},
      {"an active shared entry", R"({"enabled":true,"current_entry":{"kind":"shared","state":"paid_shared"}})",
       PairEntrySettingsLine::paid},
      {"an active entry of no known kind", R"({"enabled":true,"current_entry":{"state":"active"}})", std::nullopt},
      {"grace", R"({"enabled":true,"current_entry":{"kind":"personal","state":"grace"}})", std::nullopt},
  };
  for (const Case& c : cases) {
    // All rows share one expectation, so the name is what tells a failing row apart.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pairEntrySettingsLineFor(optionsOf(c.json)), c.line);
  }
  // No options at all must give no line, just as options without a fitting entry do.
  EXPECT_FALSE(pairEntrySettingsLineFor(std::nullopt));
}

TEST(PairEntryLineTest, TheCurrentEntrysFactsComeFromItsRecord) {
  // The two dates differ in form: paid_until has a blank and no zone, so it depends on the local
  // zone, while the trial's is UTC. They lie a month apart, so their order below holds in every
  // zone.
  const PairEntryCurrent current = PairEntryCurrent::of(*optionsOf(
      R"({"current_entry":{"kind":"shared","paid_until":"2025-05-01 00:00:00","speed_limit_mbps":8,
          "trial":{"until":"2025-04-01T00:00:00Z"}}})"));
  EXPECT_TRUE(current.shared());
  // These two stop the test before the comparison dereferences an empty optional.
  ASSERT_TRUE(current.paidUntil);
  ASSERT_TRUE(current.trialUntil);
  EXPECT_LT(*current.trialUntil, *current.paidUntil);
  EXPECT_EQ(current.speedLimitMbps, 8);
  // Default options carry no current entry; the facts must then come out empty.
  const PairEntryCurrent none = PairEntryCurrent::of(EntryOptions{});
  EXPECT_FALSE(none.shared());
  EXPECT_FALSE(none.paidUntil);
}

}  // namespace
}  // namespace korvel::app
