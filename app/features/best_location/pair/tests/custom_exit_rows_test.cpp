// Editing the custom exit rows and the items their pickers offer.

#include "app/features/best_location/pair/custom_exit_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/features/best_location/pair/location_texts.h"
#include "app/features/best_location/pair/tests/pair_samples.h"
#include "app/widgets/tests/widget_test_support.h"

namespace korvel::app {
namespace {

using pair_samples::at;
using Keys = std::vector<std::string>;

// Tests the functions that edit a list of custom exit rows and build pick sheet items from it, on
// plain values and without showing a widget. Rows are changed in place by the add and remove
// functions, while the item builders take the rows or a measured result and return a new list.
// keysOf reduces such a list to its keys in order, so a comparison fails on a wrong order as well
// as on a missing or extra item.
Keys keysOf(const std::vector<PickSheetItem>& items) {
  Keys keys;
  for (const PickSheetItem& item : items) keys.push_back(item.key);
  return keys;
}

// The country tests expect their items back in this order, with the countries that are not offered
// simply missing.
const std::vector<RuleCountry> kRuleCountries = {
    {.code = "AT", .name = "Austria"}, {.code = "DE", .name = "Germany"}, {.code = "US", .name = "United States"}};

TEST(CustomExitRowsTest, ANewRowTakesTheLargestIdPlusOneAndOneWithoutRows) {
  // The gap between 1 and 4 tells the rule apart from its neighbours: the row count plus one would
  // give 3 and the first free id 2, but the largest id plus one gives 5.
  std::vector<CustomExitRow> rows = {{.id = 1}, {.id = 4}};
  EXPECT_EQ(addCustomExitRow(rows, "de1"), 5);
  EXPECT_EQ(rows.back(), (CustomExitRow{.id = 5, .countryCode = std::nullopt, .exitPackageId = "de1"}));
  removeCustomExitRow(rows, 1);
  removeCustomExitRow(rows, 4);
  removeCustomExitRow(rows, 5);
  ASSERT_TRUE(rows.empty());
  // Numbering starts again at 1 although 5 was handed out before, so an id can come back once its
  // row is gone.
  EXPECT_EQ(addCustomExitRow(rows, std::nullopt), 1);
}

TEST(CustomExitRowsTest, RemovingAnIdRemovesEveryRowWithIt) {
  // The row to keep stands between the two with id 2, so a removal that stopped at the first match
  // would leave two rows.
  std::vector<CustomExitRow> rows = {{.id = 2, .countryCode = "AT"}, {.id = 3}, {.id = 2, .countryCode = "DE"}};
  removeCustomExitRow(rows, 2);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].id, 3);
  EXPECT_EQ(findCustomExitRow(rows, 2), nullptr);
  // Addresses are compared here: the result points into the vector itself, so it must not be kept
  // across an add or a remove.
  EXPECT_EQ(findCustomExitRow(rows, 3), &rows[0]);
}

TEST(CustomExitRowsTest, ACountryChosenInOneRowIsNotOfferedToTheOthersButStaysInItsOwn) {
  const std::vector<CustomExitRow> rows = {{.id = 1, .countryCode = "DE"}, {.id = 2}};
  EXPECT_EQ(keysOf(ruleCountryItems(rows, 2, kRuleCountries, std::nullopt)), (Keys{"AT", "US"}));
  EXPECT_EQ(keysOf(ruleCountryItems(rows, 1, kRuleCountries, std::nullopt)), (Keys{"AT", "DE", "US"}));
  const std::vector<PickSheetItem> items = ruleCountryItems(rows, 1, kRuleCountries, std::nullopt);
  EXPECT_EQ(items[1].flag, "DE");
  EXPECT_EQ(items[1].label, "Germany");
}

TEST(CustomExitRowsTest, TheHomeCountryIsLeftOutWhileItGoesDirect) {
  const std::vector<CustomExitRow> rows = {{.id = 1}};
  EXPECT_EQ(keysOf(ruleCountryItems(rows, 1, kRuleCountries, "DE")), (Keys{"AT", "US"}));
  EXPECT_EQ(keysOf(ruleCountryItems(rows, 1, kRuleCountries, std::nullopt)), (Keys{"AT", "DE", "US"}));
}

TEST(CustomExitRowsTest, TheExitPickerListsEveryLocationWithTheEntryAndOwnedOnesNoted) {
  const BestLocationResult outcome{.entries = {at("ru", "home", 12), at("de", "de1", 95), at("nl", "nl1", std::nullopt)},
                                   .clientCountryId = "ru"};
  const auto texts = widget_testing::texts({{"best_location_custom_is_entry", "Your entry"},
                                            {"best_location_already_yours", "Already yours"},
                                            {"best_location_ms", "{ms} ms"},
                                            {"best_location_no_answer", "No answer"}});
  // "home" is both the entry and owned, which forces the choice between the two notes; "de1" is
  // owned only.
  const std::vector<PickSheetItem> items = exitLocationItems(outcome, "home", {"home", "de1"}, *texts, "en");
  ASSERT_EQ(keysOf(items), (Keys{"home", "de1", "nl1"}));
  EXPECT_EQ(items[0].note, "Your entry") << "the entry's note wins over owned";
  EXPECT_EQ(items[1].note, "Already yours");
  EXPECT_EQ(items[2].note, std::nullopt);
  EXPECT_EQ(items[0].right, "12 ms");
  EXPECT_EQ(items[1].rightColor, kLatencyAmber);
  EXPECT_EQ(items[2].right, "No answer");
  EXPECT_EQ(items[2].rightColor, kLatencyMutedBlue);
  EXPECT_EQ(items[1].label, "Country de · City de1");
}

TEST(CustomExitRowsTest, TheLatencyColourChangesAfter60And150Ms) {
  // Both limits are tested on each side: 60 is still green and 61 amber, 150 still amber and 151
  // muted blue. No answer shares the colour of a slow one.
  const std::pair<std::optional<int>, toolkit::ui::Color> cases[] = {
      {0, kLatencyGreen},      {60, kLatencyGreen},         {61, kLatencyAmber},
      {150, kLatencyAmber},    {151, kLatencyMutedBlue},    {std::nullopt, kLatencyMutedBlue}};
  for (const auto& [ms, colour] : cases) EXPECT_EQ(latencyColour(at("de", "x", ms)), colour) << ms.value_or(-1);
}

}  // namespace
}  // namespace korvel::app
