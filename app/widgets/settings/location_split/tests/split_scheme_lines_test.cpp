// The scheme lines under the location split's switch: a table of configurations and the
// lines each gives (the scheme computed by splitExitsOf, then drawn), and the configuration's
// reading and writing that the split's openers and its editor rely on.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/split_exits/split_exits.h"
#include "app/widgets/settings/location_split/location_split_section.h"
#include "app/widgets/split_exit/badges/vpn_split_exit_mark.h"
#include "lib/json/reader.h"
#include "platform/toolkit/l10n/translations.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;

// Builds a service through the app's own JSON reading, so the table below depends on the same
// field names as the app.
ActiveServicePtr serviceOf(const std::string& text) { return ActiveService::fromJson(json::parse(text).value()); }

// Built once and shared by the tests. s3 names its paired exit by the number 2, which has to match
// the service whose id is the string "2".
const ActiveServiceList& services() {
  static const ActiveServiceList list = {
      serviceOf(R"({"id":"s1","location":"Berlin, DE"})"),
      serviceOf(R"({"id":"s2","location":"Paris, FR"})"),
      serviceOf(R"({"id":"s3","location":"Moscow, RU","is_ru_auto_pair_entry":true,"paired_exit_service_id":2})"),
      serviceOf(R"({"id":"2","location":"Riga, LV"})"),
  };
  return list;
}

// The tests dereference the answer at once, so the id has to be one of the list above.
ActiveServicePtr listed(const std::string& id) { return splitExitService(services(), id); }

LocationSplitConfig configOf(const std::string& text) { return LocationSplitConfig::fromJson(json::parse(text).value()); }

// One preset whose German name differs from its plain one; a rule with another preset id has to
// fall back to its number.
std::vector<TrafficPreset> presets() {
  return {TrafficPreset::fromJson(json::parse(R"({"id":"media","name":"Media","names":{"de":"Medien"}})").value())};
}

// The texts of the drawn lines, heading first.
std::vector<std::string> drawnLines(const SplitExits& scheme, const std::string& language) {
  // The same short texts serve the asked language and the fallback. In "de" the sentences
  // therefore stay English and the preset's name alone changes: "Medien — Paris, FR", then "Rest
  // via direct".
  const toolkit::l10n::Translations texts = toolkit::l10n::Translations::parse(R"({
    "split_exit_connect": "Via {}", "split_exit_ru_sites": "RU sites via {}", "split_exit_rule_n": "Rule {}",
    "split_exit_rest_full": "Rest via {}", "split_exit_direct": "direct"})");
  ui::WidgetTester tester;
  tester.pumpWidget(ui::Localizations::create(
      {.localizations = std::make_shared<const toolkit::l10n::Localizations>(
           toolkit::l10n::Locale(language), texts, toolkit::l10n::Locale("en"), texts),
       .child = SplitSchemeLines::create({.scheme = scheme, .presets = presets()})}));
  std::vector<std::string> lines;
  // Finds the texts inside the marks as well, since these lie under the same column; the loop
  // below leaves them out.
  const ui::Finder all = find::descendant(find::byKey(ui::ValueKey<std::string>::make(SplitSchemeLines::kLinesKey)),
                                            find::byType<ui::Text>());
  // The marks' own letters and glyphs are not lines.
  const std::vector<ui::Element*> marks =
      tester.elements(find::descendant(find::byType<VpnSplitExitMark>(), find::byType<ui::Text>()));
  // Comparing element pointers works because both searches run on the same tree, with no frame
  // pumped between them.
  for (ui::Element* element : tester.elements(all)) {
    if (std::find(marks.begin(), marks.end(), element) != marks.end()) continue;
    // The cast holds because the search matched widgets of type Text. The string is copied, so the
    // lines outlive the tester.
    lines.push_back(static_cast<const ui::Text&>(*element->widget()).props.data);
  }
  return lines;
}

// One row of the table: the entry service, its configuration as JSON, or none, and the lines
// expected in the given language.
struct SchemeCase {
  std::string name;
  std::string service;
  std::optional<std::string> config;
  std::string language = "en";
  // Empty: no scheme at all.
  std::vector<std::string> lines;
};

// Runs the calculation and the drawing together, so a row fails when either of them changes its
// mind about a line.
TEST(SplitSchemeLinesTest, EachConfigurationGivesItsLines) {
  // Rules with the destinations "vpn" and "block" give no line and take no number: of x, y, media
  // and z, the last is "Rule 3". The same holds for the rest: "block" or an unknown service drops
  // its line, while a configuration without "others" gives "Rest via direct".
  const SchemeCase cases[] = {
      {"no configuration", "s1", std::nullopt, "en", {}},
      {"another entry", "s1", R"({"entry_service_id":"s2","rules":[{"preset_id":"media","destination":"s1"}]})", "en", {}},
      {"a named rule and the rest through another service", "s1",
       R"({"entry_service_id":"s1","others":"s2","rules":[{"preset_id":"media","destination":"direct"}]})", "en",
       {"Via Berlin, DE", "Media — direct", "Rest via Paris, FR"}},
      {"the preset's name in the language", "s1",
       R"({"entry_service_id":"s1","rules":[{"preset_id":"media","destination":"s2"}]})", "de",
       {"Via Berlin, DE", "Medien — Paris, FR", "Rest via direct"}},
      {"rules without a known preset are numbered among the rule lines", "s1",
       R"({"entry_service_id":"s1","others":"block","rules":[{"preset_id":"x","destination":"s2"},
           {"preset_id":"y","destination":"vpn"},{"preset_id":"media","destination":"s1"},
           {"preset_id":"z","destination":"direct"}]})",
       "en", {"Via Berlin, DE", "Rule 1 — Paris, FR", "Media — Berlin, DE", "Rule 3 — direct"}},
      {"nothing resolves", "s1", R"({"entry_service_id":"s1","others":"gone","rules":[{"preset_id":"a","destination":"block"}]})", "en",
       {}},
      {"an automatic Russian pair entry without a split", "s3", std::nullopt, "en",
       {"Via Moscow, RU", "RU sites via Moscow, RU", "Rest via Riga, LV"}},
  };
  for (const SchemeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<LocationSplitConfig> config;
    if (c.config) config = configOf(*c.config);
    const std::optional<SplitExits> scheme = splitExitsOf(*listed(c.service), services(), config);
    // No expected lines means that splitExitsOf must answer none, not a scheme with an empty list;
    // there is nothing to draw then.
    if (c.lines.empty()) {
      EXPECT_FALSE(scheme);
      continue;
    }
    // Ends the whole test when a scheme is absent, since the next line dereferences it; differing
    // lines let the remaining rows run.
    ASSERT_TRUE(scheme);
    EXPECT_EQ(drawnLines(*scheme, c.language), c.lines);
  }
}

// The pair entry serves Russian sites itself, so its line must not count as an exit, with or
// without the paired service in the list.
TEST(SplitSchemeLinesTest, TheRussianPairEntrysOwnLineIsNoExitAndAMissingPairedExitLeavesItAlone) {
  const std::optional<SplitExits> paired = splitExitsOf(*listed("s3"), services(), std::nullopt);
  ASSERT_TRUE(paired);
  // Two lines but one exit service: the line for Russian sites leaves through s3 itself, the rest
  // through "2".
  ASSERT_EQ(paired->exitServices().size(), 1u);
  EXPECT_EQ(paired->exitServices().front()->id(), "2");

  // Without service "2" the pair cannot be resolved: the line for the rest disappears and the
  // entry's own line stays.
  const ActiveServiceList alone = {listed("s3")};
  const std::optional<SplitExits> single = splitExitsOf(*listed("s3"), alone, std::nullopt);
  ASSERT_TRUE(single);
  ASSERT_EQ(single->lines.size(), 1u);
  EXPECT_EQ(single->lines.front().kind, SplitExitLine::Kind::ruSites);
  EXPECT_TRUE(single->exitServices().empty());
}

}  // namespace
}  // namespace korvel::app
