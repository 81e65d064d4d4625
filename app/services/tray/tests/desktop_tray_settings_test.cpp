#include "app/services/tray/desktop_tray_settings.h"

#include <gtest/gtest.h>

#include "app/services/preferences/memory_preferences_storage.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

struct Flags {
  bool icon, close, minimize, autostart, startHidden;
};

void expectFlags(const DesktopTraySettings& s, Flags f) {
  EXPECT_EQ(s.icon(), f.icon);
  EXPECT_EQ(s.close(), f.close);
  EXPECT_EQ(s.minimize(), f.minimize);
  EXPECT_EQ(s.autostart(), f.autostart);
  EXPECT_EQ(s.startHidden(), f.startHidden);
}

TEST(DesktopTraySettingsTest, FromJsonTakesBooleansOnlyAndAppliesTheInvariant) {
  struct Case {
    const char* json;
    Flags expected;
  };
  const Case cases[] = {
      {R"({"icon": false, "close": true, "startHidden": true, "autostart": true})", {false, false, false, true, false}},
      {R"({"close": "true", "minimize": 1})", {true, true, false, false, false}},
      {R"({"icon": true, "autostart": false, "startHidden": true, "minimize": true})", {true, true, true, false, false}},
      {R"({"autostart": true, "startHidden": true, "close": false})", {true, false, false, true, true}},
      {R"([])", {true, true, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    expectFlags(DesktopTraySettings::fromJson(json::Json::parse(c.json)), c.expected);
  }
}

TEST(DesktopTraySettingsTest, CopyWithDropsDependentValuesWhoseConditionFails) {
  const DesktopTraySettings on = DesktopTraySettings().copyWith({.minimize = true, .autostart = true, .startHidden = true});
  expectFlags(on, {true, true, true, true, true});
  expectFlags(on.copyWith({.icon = false}), {false, false, false, true, false});
  expectFlags(on.copyWith({.autostart = false}), {true, true, true, false, false});
  // Switching the icon back on does not bring back what the invariant dropped.
  expectFlags(on.copyWith({.icon = false}).copyWith({.icon = true}), {true, false, false, true, false});
  expectFlags(DesktopTraySettings().copyWith({.icon = false, .close = true}), {false, false, false, false, false});
}

TEST(DesktopTraySettingsTest, ToJsonHasExactlyTheFiveKeys) {
  EXPECT_EQ(DesktopTraySettings().toJson().dump(),
            R"({"icon":true,"close":true,"minimize":false,"autostart":false,"startHidden":false})");
}

class DesktopTraySettingsStoreTest : public testing::AppLoopTest {
 protected:
  DesktopTraySettingsStoreTest() { Preferences::setStorage(storage); }
  std::shared_ptr<MemoryPreferencesStorage> storage = std::make_shared<MemoryPreferencesStorage>();
};

TEST_F(DesktopTraySettingsStoreTest, SavedSettingsLoadBack) {
  const DesktopTraySettings s = DesktopTraySettings().copyWith({.close = false, .minimize = true, .autostart = true});
  EXPECT_TRUE(await(DesktopTraySettings::save(s)));
  EXPECT_EQ(storage->entries()["setting.desktop.tray.v1"].get<std::string>(), s.toJson().dump());
  EXPECT_EQ(await(DesktopTraySettings::load()), s);
}

TEST_F(DesktopTraySettingsStoreTest, AbsentOrUnreadableTextLoadsTheDefaults) {
  for (const char* text : {"", "not json", "[true]", "\"icon\""}) {
    SCOPED_TRACE(text);
    auto prefs = await(Preferences::getInstance());
    await(prefs->setString("desktop.tray.v1", text));
    EXPECT_EQ(await(DesktopTraySettings::load()), DesktopTraySettings());
  }
  auto prefs = await(Preferences::getInstance());
  await(prefs->setInt("desktop.tray.v1", 3));
  EXPECT_EQ(await(DesktopTraySettings::load()), DesktopTraySettings());
}

}  // namespace
}  // namespace korvel::app
