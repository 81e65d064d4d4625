#include "app/services/local_stores/route_presets/app_route_preset_store.h"

#include <gtest/gtest.h>

#include "app/services/local_stores/tests/local_store_test.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

class AppRoutePresetStoreTest : public testing::LocalStoreTest {
 protected:
  AppRoutePresetStoreTest() { accountKey = "owner-1"; }
  std::optional<std::string> stored() { return prefs()->getString("app_route_presets.v1.owner-1"); }
  void store(const std::string& text) { await(prefs()->setString("app_route_presets.v1.owner-1", text)); }

  AppRoutePresetStore presets;
};

TEST_F(AppRoutePresetStoreTest, SignedOutLoadsNothingAndSavesNothing) {
  accountKey.reset();
  EXPECT_TRUE(await(presets.load()).empty());
  EXPECT_FALSE(await(presets.save({AppRoutePreset("a", "A", {"x.exe"}, "vpn", {})})));
  EXPECT_EQ(storage->writeCount, 0);
  accountKey = "";  // an empty claim is no account either
  EXPECT_FALSE(await(presets.save({AppRoutePreset("a", "A", {"x.exe"}, "vpn", {})})));
}

TEST_F(AppRoutePresetStoreTest, WritingAndReadingFilterDifferently) {
  const std::vector<AppRoutePreset> input = {
      AppRoutePreset("a", "Kept", {"x.exe"}, "direct", {{"tag", "t"}}),
      AppRoutePreset("", "No id", {"y.exe"}, "vpn", {}),      // written, not read back
      AppRoutePreset("c", "No packages", {"  "}, "vpn", {}),  // never written
      AppRoutePreset("d", "No destination", {"z.exe"}, "", {}),
  };
  EXPECT_TRUE(await(presets.save(input)));
  json::Json written = json::parse(*stored()).value();
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0], input[0].toJson());
  EXPECT_EQ(written[1]["name"], "No id");

  std::vector<AppRoutePreset> loaded = await(presets.load());
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0], input[0]);
  EXPECT_EQ(await(presets.migrateLegacy()), loaded);
}

TEST_F(AppRoutePresetStoreTest, PresetsBelongToTheAccountSignedInAtTheCall) {
  EXPECT_TRUE(await(presets.save({AppRoutePreset("a", "A", {"x.exe"}, "vpn", {})})));
  accountKey = "owner-2";
  EXPECT_TRUE(await(presets.load()).empty());
}

TEST_F(AppRoutePresetStoreTest, UnreadableValuesLoadAsEmptyWithALogLine) {
  store("[]");
  EXPECT_TRUE(await(presets.load()).empty());
  EXPECT_FALSE(logs.containsFragment("[APP ROUTES]"));
  for (const char* text : {R"({"id": "a"})", "[1", "[1, 2]", R"([{"id": 5, "packages": ["a.exe"]}])"}) {
    logs.clear();
    store(text);
    EXPECT_TRUE(await(presets.load()).empty()) << text;
    EXPECT_TRUE(logs.containsFragment("[APP ROUTES] \u26A0\uFE0F unreadable store: ")) << text;
    EXPECT_EQ(logs.count("APP ROUTES"), 1u) << text;
  }
}

TEST_F(AppRoutePresetStoreTest, AStoreThatDoesNotKeepTheWriteAnswersFalseOrFails) {
  storage->writes = testing::ScriptedPreferencesStorage::Writes::refuse;
  EXPECT_FALSE(await(presets.save({AppRoutePreset("a", "A", {"x.exe"}, "vpn", {})})));
  storage->writes = testing::ScriptedPreferencesStorage::Writes::fail;
  toolkit::async::Future<bool> failed = settle(presets.save({AppRoutePreset("a", "A", {"x.exe"}, "vpn", {})}));
  EXPECT_TRUE(failed.hasError());
  failed.ignore();
}

}  // namespace
}  // namespace korvel::app
