// The split exits of a service (the lines of its scheme and what a badge row makes of them),
// the destinations whose exit the account no longer has, and the down exits of the account.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/split_exits/split_exit_dismissals.h"
#include "app/services/split_exits/split_exits.h"
#include "app/services/split_exits/split_missing_exits.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

ActiveServicePtr service(const std::string& json) { return ActiveService::fromJson(json::parse(json).value()); }

LocationSplitConfig config(const std::string& json) { return LocationSplitConfig::fromJson(json::parse(json).value()); }

// Turns exits into their identity texts, so a whole row can be compared at once, order included.
std::vector<std::string> identities(const std::vector<SplitExit>& exits) {
  std::vector<std::string> out;
  for (const SplitExit& exit : exits) out.push_back(exit.identity());
  return out;
}

class SplitExitsTest : public ::testing::Test {
 protected:
  // The flags are chosen for their spelling: " fr " and "FR" both come out as "fr", whereas
  // "Europe" gives no flag code, so that service is known by its id.
  const ActiveServicePtr entry = service(R"({"id":"10","flag":"NL","location":"Amsterdam"})");
  const ActiveServicePtr paris = service(R"({"id":"11","flag":" fr ","location":"Paris"})");
  const ActiveServicePtr lyon = service(R"({"id":"12","flag":"FR","location":"Lyon"})");
  const ActiveServicePtr noFlag = service(R"({"id":"13","flag":"Europe","location":"Somewhere"})");
  // Must stay below the four services, as members are initialised in the order of their
  // declaration.
  const ActiveServiceList all{entry, paris, lyon, noFlag};
};

TEST_F(SplitExitsTest, TheEntrysConfigurationGivesARuleLinePerResolvedRuleThenTheRest) {
  // Five rules give two lines. "direct" and "11" resolve; "block", the unknown "999" and the empty
  // destination give none. The line for the rest follows, which makes three.
  const std::optional<SplitExits> exits = splitExitsOf(
      *entry, all,
      config(R"({"entry_service_id":"10","others":"10","rules":[
        {"preset_id":"video","destination":"direct"},{"preset_id":"news","destination":"11"},
        {"preset_id":"ads","destination":"block"},{"preset_id":"gone","destination":"999"},
        {"preset_id":"none","destination":""}]})"));
  ASSERT_TRUE(exits);
  // The lines are indexed below, so a wrong size has to end the test here.
  ASSERT_EQ(exits->lines.size(), 3u);
  EXPECT_EQ(exits->lines[0].kind, SplitLineKind::rule);
  EXPECT_TRUE(exits->lines[0].direct);
  EXPECT_EQ(exits->lines[0].presetId, "video");
  EXPECT_EQ(exits->lines[1].exit, paris);
  EXPECT_EQ(exits->lines[1].presetId, "news");
  EXPECT_EQ(exits->lines[2].kind, SplitLineKind::rest);
  EXPECT_EQ(exits->lines[2].exit, entry) << "the entry's own id leaves through the entry";
  // The row follows the order of the lines: the direct rule, Paris, then the entry for the rest.
  EXPECT_EQ(identities(exits->exits()), (std::vector<std::string>{"direct", "fr", "nl"}));
  EXPECT_FALSE(exits->isPair());
  EXPECT_TRUE(exits->hasDirect());
  EXPECT_FALSE(exits->singleCountry()) << "two exits besides the direct one";
}

TEST_F(SplitExitsTest, ExitsOfOneFlagCountOnceAndAServiceWithoutAFlagByItsId) {
  // Paris and Lyon are both "fr" and the rest leaves through "13", so three lines shrink to two
  // exits, "fr" and "id:13". The rules come before the rest, which is why Paris stands for the
  // flag.
  const std::optional<SplitExits> exits = splitExitsOf(
      *entry, all,
      config(R"({"entry_service_id":"10","others":"13","rules":[
        {"preset_id":"a","destination":"11"},{"preset_id":"b","destination":"12"}]})"));
  ASSERT_TRUE(exits);
  const std::vector<SplitExit> row = exits->rowExits();
  ASSERT_EQ(row.size(), 2u);
  EXPECT_EQ(row[0].service, paris) << "the first exit of an identity is kept";
  EXPECT_EQ(row[0].flagCode(), "fr");
  EXPECT_EQ(row[1].identity(), "id:13");
  EXPECT_EQ(row[1].flagCode(), std::nullopt);
  EXPECT_FALSE(exits->hasDirect());
}

TEST_F(SplitExitsTest, OneCountryBesidesTheDirectExitIsASingleCountry) {
  // The exits are "direct" and "fr". The direct one is not counted as a country, so one remains
  // and Paris is returned.
  const std::optional<SplitExits> exits = splitExitsOf(
      *entry, all, config(R"({"entry_service_id":"10","others":"direct","rules":[{"preset_id":"a","destination":"11"}]})"));
  ASSERT_TRUE(exits);
  ASSERT_TRUE(exits->singleCountry());
  EXPECT_EQ(exits->singleCountry()->service, paris);
  EXPECT_TRUE(exits->hasDirect());
}

TEST_F(SplitExitsTest, AnotherEntryOrNoLineGivesNone) {
  // Three ways to have no split: the configuration belongs to another entry, its one destination
  // is "block" and so gives no line, or there is no configuration at all.
  EXPECT_FALSE(splitExitsOf(*entry, all, config(R"({"entry_service_id":"11","others":"direct"})")));
  EXPECT_FALSE(splitExitsOf(*entry, all, config(R"({"entry_service_id":"10","others":"block"})")));
  EXPECT_FALSE(splitExitsOf(*entry, all, std::nullopt));
}

TEST_F(SplitExitsTest, AnAutomaticRussianPairEntryShowsItsPairedExitAlone) {
  // The paired exit is given as the number 11 while services carry their ids as texts; it still
  // has to match the service "11". No configuration is needed, as the lines come from the service
  // itself.
  const ActiveServicePtr pair = service(R"({"id":"20","flag":"ru","is_ru_auto_pair_entry":true,"paired_exit_service_id":11})");
  const ActiveServiceList services{pair, paris};
  const std::optional<SplitExits> exits = splitExitsOf(*pair, services, std::nullopt);
  ASSERT_TRUE(exits);
  ASSERT_EQ(exits->lines.size(), 2u);
  EXPECT_EQ(exits->lines[0].kind, SplitLineKind::ruSites);
  EXPECT_EQ(exits->lines[0].exit, pair);
  EXPECT_TRUE(exits->isPair());
  // The entry has a line of its own, yet the row leaves it out for a pair. With Paris alone in the
  // row, it is also the single country.
  ASSERT_EQ(exits->rowExits().size(), 1u);
  EXPECT_EQ(exits->rowExits()[0].service, paris);
  ASSERT_TRUE(exits->singleCountry());
  EXPECT_EQ(exits->singleCountry()->service, paris);

  // The list lacks "11", so no line for the paired exit can be made. The entry's own line stays,
  // and one line is not a pair.
  const std::optional<SplitExits> unpaired = splitExitsOf(*pair, {pair}, std::nullopt);
  ASSERT_TRUE(unpaired) << "without its exit listed: the Russian sites alone";
  EXPECT_EQ(unpaired->lines.size(), 1u);
  EXPECT_FALSE(unpaired->isPair());
}

// One configuration and the ids expected to be missing from it; the name is printed with a
// failure, so the case can be told apart.
struct MissingCase {
  const char* name;
  const char* config;
  std::vector<std::string> missing;
};

TEST(SplitMissingDestinations, ServiceIdsTheAccountCannotReachAreMissing) {
  // "12" is a guest seat and can be reached, "13" is corporate and cannot. "14" says guest but
  // also carries an organisation id, and that outweighs the access, so it cannot be reached
  // either.
  const ActiveServiceList services{
      ActiveService::fromJson(json::parse(R"({"id":"10"})").value()),
      ActiveService::fromJson(json::parse(R"({"id":"11"})").value()),
      ActiveService::fromJson(json::parse(R"({"id":"12","access":"guest"})").value()),
      ActiveService::fromJson(json::parse(R"({"id":"13","access":"corporate"})").value()),
      ActiveService::fromJson(json::parse(R"({"id":"14","access":"guest","corporate_organization_id":7})").value()),
  };
  // App presets count as well as rules. No service has the id "9", so it is missing in each case
  // below that has an entry; "vpn" is not a service id and does not count.
  const std::vector<AppRoutePreset> presets{AppRoutePreset("p1", "Games", {"game.exe"}, "9", {}),
                                            AppRoutePreset("p2", "Mail", {"mail.exe"}, "vpn", {})};
  // In the third case "100" is named twice but reported once, and the text order puts "100" before
  // "20" before "9". In the last case the missing entry settles it: neither "77" nor the preset's
  // "9" is reported.
  const std::vector<MissingCase> cases = {
      {"a shared seat is reachable, a company seat is not", R"({"entry_service_id":"10","others":"12",
         "rules":[{"preset_id":"a","destination":"13"},{"preset_id":"b","destination":"14"}]})",
       {"13", "14", "9"}},
      {"the entry, direct, block and listed services never count", R"({"entry_service_id":"10","others":"direct",
         "rules":[{"preset_id":"a","destination":"10"},{"preset_id":"b","destination":"block"},
                  {"preset_id":"c","destination":"11"}]})",
       {"9"}},
      {"each once, sorted as texts", R"({"entry_service_id":"10","others":"100",
         "rules":[{"preset_id":"a","destination":"100"},{"preset_id":"b","destination":"20"}]})",
       {"100", "20", "9"}},
      {"no entry: nothing is missing", R"({"entry_service_id":null,"others":"77"})", {}},
  };
  for (const MissingCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(splitMissingDestinations(LocationSplitConfig::fromJson(json::parse(c.config).value()), services, presets),
              c.missing);
  }
}

TEST(DownSplitExits, LeavesOutSharedAndCompanySeats) {
  // The same fragment goes into the first three services, so they differ in id and access alone.
  // "12" and "13" are therefore left out for their access, and "14" because it is not down.
  const char* down = R"("split_exit":{"state":"down","entry":"10"})";
  const ActiveServiceList services{
      ActiveService::fromJson(json::parse(std::string(R"({"id":"11",)") + down + "}").value()),
      ActiveService::fromJson(json::parse(std::string(R"({"id":"12","access":"guest",)") + down + "}").value()),
      ActiveService::fromJson(json::parse(std::string(R"({"id":"13","access":"corporate",)") + down + "}").value()),
      ActiveService::fromJson(json::parse(R"({"id":"14"})").value()),
  };
  const ActiveServiceList shown = downSplitExits(services);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->id(), "11");
}

}  // namespace
}  // namespace korvel::app
