// The pair selection migration: which pairs a services list holds, when a selection on an
// automatic entry moves to its exit (once per exit, after the cut-off), how a remembered
// entry id is redirected, and what is kept in the preferences across a restart.

#include "app/services/startup/pair_selection_migration.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/services/preferences/preferences.h"
#include "app/services/startup/pair_selection_settings.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

constexpr std::int64_t kCutOff = PairSelectionSettings::kFoldedRowSinceMs;

ActiveServicePtr plain(const std::string& id, bool split = false) {
  json::Json v{{"id", id}};
  if (split) v["split_tunneling"] = true;
  return ActiveService::fromJson(v);
}
ActiveServicePtr entryOf(const std::string& id, std::int64_t exit, bool split = false) {
  json::Json v{{"id", id}, {"is_ru_auto_pair_entry", true}, {"paired_exit_service_id", exit}};
  if (split) v["split_tunneling"] = true;
  return ActiveService::fromJson(v);
}

class PairSelectionMigrationTest : public testing::AppLoopTest {
 protected:
  PairSelectionMigrationTest() {
    PairSelectionMigration::reset();
    PairSelectionSettings::reset();
  }
  ~PairSelectionMigrationTest() override {
    executor.runUntilIdle();
    PairSelectionMigration::reset();
    PairSelectionSettings::reset();
  }

  PairSelectionMigration::ConnectedAtMs times() const {
    return [this](const std::string& id) -> std::optional<std::int64_t> {
      auto it = connectedAt.find(id);
      return it == connectedAt.end() ? std::nullopt : std::optional<std::int64_t>(it->second);
    };
  }
  void load() { await(PairSelectionMigration::load()); }
  std::optional<json::Json> stored(const char* key) {
    executor.runUntilIdle();
    const std::optional<std::string> text = await(Preferences::getInstance())->getString(key);
    if (!text) return std::nullopt;
    return json::parse(*text).value();
  }
  ActiveServicePtr migrate(const ActiveServiceList& services, const std::string& selected) {
    return PairSelectionMigration::migrate(services, selected, times());
  }

  std::map<std::string, std::int64_t> connectedAt;
};

TEST(FindServicePairs, TheFirstEntryOfAnExitWins) {
  const ActiveServiceList services = {entryOf("1", 10), plain("10"), entryOf("2", 10), entryOf("3", 99),
                                      entryOf("4", 4),  plain("20"), entryOf("5", 20)};
  const ServicePairs pairs = findServicePairs(services);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].first, "10");
  EXPECT_EQ(pairs[0].second.entry->id(), "1");
  EXPECT_EQ(pairs[0].second.exit->id(), "10");
  EXPECT_EQ(pairs[1].first, "20");
  EXPECT_EQ(pairs[1].second.entry->id(), "5");
  // A later service of the same id stands for the id.
  const ActiveServicePtr later = plain("10", true);
  EXPECT_EQ(findServicePairs({entryOf("1", 10), plain("10"), later})[0].second.exit, later);
}

TEST_F(PairSelectionMigrationTest, NothingMovesBeforeTheLoad) {
  connectedAt = {{"10", kCutOff + 1}, {"1", kCutOff + 2}};
  EXPECT_FALSE(migrate({entryOf("1", 10), plain("10")}, "1"));
  EXPECT_FALSE(stored(PairSelectionMigration::kMigratedKey));
  load();
  EXPECT_TRUE(migrate({entryOf("1", 10), plain("10")}, "1")) << "the pair was not spent before the load";
}

TEST_F(PairSelectionMigrationTest, WhenASelectedEntryMovesToItsExit) {
  struct Case {
    std::string name;
    std::optional<std::int64_t> exitAt;
    std::optional<std::int64_t> entryAt;
    bool entrySplit = false;
    bool exitSplit = false;
    bool moved;
  };
  const std::vector<Case> cases = {
      {"entry_after_exit_after_the_cut_off", kCutOff + 10, kCutOff + 20, false, false, true},
      {"entry_at_the_cut_off", 5, kCutOff, false, false, true},
      {"entry_before_the_cut_off", kCutOff - 20, kCutOff - 10, false, false, false},
      {"exit_connected_later", kCutOff + 30, kCutOff + 20, false, false, false},
      {"exit_never_connected", std::nullopt, kCutOff + 20, false, false, false},
      {"exit_with_the_placeholder", 1, kCutOff + 20, false, false, true},
      {"entry_only_with_the_placeholder", std::nullopt, 1, false, false, false},
      {"split_entry_plain_exit", kCutOff + 10, kCutOff + 20, true, false, false},
      {"split_entry_split_exit", kCutOff + 10, kCutOff + 20, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    executor.runUntilIdle();
    Preferences::setStorage(nullptr);  // a fresh device
    PairSelectionMigration::reset();
    load();
    connectedAt.clear();
    if (c.exitAt) connectedAt["10"] = *c.exitAt;
    if (c.entryAt) connectedAt["1"] = *c.entryAt;
    const ActiveServiceList services = {entryOf("1", 10, c.entrySplit), plain("10", c.exitSplit)};
    const ActiveServicePtr exit = migrate(services, "1");
    EXPECT_EQ(exit != nullptr, c.moved);
    if (exit) {
      EXPECT_EQ(exit->id(), "10");
    }
    EXPECT_EQ(PairSelectionMigration::redirect(std::string("1"), times()), c.moved ? "10" : "1");
    // Looked at once, moved or not: it never moves later, however the times change.
    connectedAt["10"] = kCutOff + 100;
    connectedAt["1"] = kCutOff + 200;
    EXPECT_FALSE(migrate(services, "1"));
  }
}

TEST_F(PairSelectionMigrationTest, AMoveIsKeptAndRedirectsUntilTheEntryIsConnectedAgain) {
  load();
  connectedAt = {{"10", kCutOff + 10}, {"1", kCutOff + 20}, {"20", kCutOff + 30}, {"2", kCutOff + 40}};
  const ActiveServiceList services = {entryOf("1", 10), plain("10"), entryOf("2", 20), plain("20")};
  // The selection is another service: the pairs are still moved, nothing is returned.
  EXPECT_FALSE(migrate(services, "10"));
  EXPECT_EQ(stored(PairSelectionMigration::kMigratedKey), json::parse(R"(["10","20"])").value());
  EXPECT_EQ(stored(PairSelectionMigration::kMovedKey),
            json::parse(R"({"1":{"exit":"10","entry_at":)" + std::to_string(kCutOff + 20) + R"(},"2":{"exit":"20","entry_at":)" +
                        std::to_string(kCutOff + 40) + "}}")
                .value());

  EXPECT_EQ(PairSelectionMigration::redirect(std::string("1"), times()), "10");
  EXPECT_EQ(PairSelectionMigration::redirect(std::string("10"), times()), "10");
  EXPECT_EQ(PairSelectionMigration::redirect(std::nullopt, times()), std::nullopt);
  connectedAt["1"] = kCutOff + 50;
  EXPECT_EQ(PairSelectionMigration::redirect(std::string("1"), times()), "1") << "connected again after the move";

  // A restart reads both back.
  PairSelectionMigration::reset();
  load();
  connectedAt["1"] = kCutOff + 20;
  EXPECT_EQ(PairSelectionMigration::redirect(std::string("2"), times()), "20");
  EXPECT_EQ(PairSelectionMigration::redirect(std::string("1"), times()), "10");
  connectedAt["10"] = 5;
  EXPECT_FALSE(migrate(services, "1")) << "the exit was looked at before the restart";
}

TEST_F(PairSelectionMigrationTest, MalformedStoredStateIsSkipped) {
  const std::shared_ptr<Preferences> prefs = await(Preferences::getInstance());
  ASSERT_TRUE(await(prefs->setString(PairSelectionMigration::kMigratedKey, R"(["10","",7,"10","30"])")));
  ASSERT_TRUE(await(prefs->setString(PairSelectionMigration::kMovedKey,
                                     R"({"1":{"exit":"10","entry_at":99},"2":{"exit":20,"entry_at":1},"3":"x",
                                         "4":{"exit":"40","entry_at":"5"}})")));
  load();
  EXPECT_EQ(PairSelectionMigration::redirect(std::string("1"), times()), "10");
  EXPECT_EQ(PairSelectionMigration::redirect(std::string("2"), times()), "2");
  EXPECT_EQ(PairSelectionMigration::redirect(std::string("4"), times()), "4");
  connectedAt = {{"30", kCutOff + 10}, {"3", kCutOff + 20}};
  EXPECT_FALSE(migrate({entryOf("3", 30), plain("30")}, "3")) << "30 was looked at already";

  PairSelectionMigration::reset();
  ASSERT_TRUE(await(prefs->setString(PairSelectionMigration::kMigratedKey, "not json")));
  load();
  EXPECT_TRUE(PairSelectionMigration::loaded());
}

TEST_F(PairSelectionMigrationTest, TheCutOffIsASetting) {
  EXPECT_EQ(PairSelectionSettings::current().foldedRowSinceMs(), kCutOff);
  EXPECT_EQ(kCutOff, 1794730705000) << "2026-11-15 08:18:25 UTC";
  PairSelectionSettings::configure({.foldedRowSince = time::fromUnixMillis(1000)});
  load();
  connectedAt = {{"10", 500}, {"1", 1000}};
  EXPECT_TRUE(migrate({entryOf("1", 10), plain("10")}, "1"));
}

}  // namespace
}  // namespace korvel::app
