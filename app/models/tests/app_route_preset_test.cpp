// Application route presets: their JSON forms, and the program keys of each platform.

#include "app/models/app_route_preset.h"

#include <gtest/gtest.h>

#include "lib/json/reader.h"

namespace korvel::app {
namespace {

json::Json parsed(const std::string& text) { return json::parse(text).value(); }

TEST(AppRoutePresetTest, ReadsOnlyKnownDestinations) {
  // Besides the two words, a destination may be a service id in text form: up to 18 digits without
  // a leading zero. The 19-digit text and "0123" fail that, and the number 123 fails because it is
  // not text. A refused destination reads as empty and does not throw.
  const std::pair<json::Json, std::string> destinations[] = {
      {"direct", "direct"}, {"vpn", "vpn"}, {"123", "123"}, {"123456789012345678", "123456789012345678"},
      {"1234567890123456789", ""}, {"0123", ""}, {"elsewhere", ""}, {"VPN", ""}, {123, ""}, {nullptr, ""}};
  for (const auto& [raw, read] : destinations) {
    json::Json object{{"id", "p"}, {"destination", raw}};
    EXPECT_EQ(AppRoutePreset::fromJson(object).destination(), read) << raw.dump();
  }
  EXPECT_EQ(AppRoutePreset::fromJson(parsed(R"({})")).destination(), "");
}

TEST(AppRoutePresetTest, CleansPackagesAndWritesItsMembersInOrder) {
  const AppRoutePreset preset = AppRoutePreset::fromJson(parsed(
      R"({"labels":{"a.exe":"A","n":1},"destination":"direct","packages":[" a.exe ","","a.exe","b.exe",3],
          "name":null,"id":"p"})"));
  // " a.exe " is trimmed and then equals the later "a.exe", so one copy stays at the first
  // position. The empty text is dropped and the number 3 becomes "3".
  EXPECT_EQ(preset.packages(), (std::vector<std::string>{"a.exe", "b.exe", "3"}));
  EXPECT_EQ(preset.labels().at("n"), "1");
  EXPECT_EQ(preset.name(), "");
  // Comparing the dumped text brings the key order into the check. The input has labels first and
  // id last, so the order must come from toJson.
  EXPECT_EQ(preset.toJson().dump(),
            parsed(R"({"id":"p","name":"","packages":["a.exe","b.exe","3"],"destination":"direct",
                       "labels":{"a.exe":"A","n":"1"}})")
                .dump());
  EXPECT_EQ(AppRoutePreset::fromJson(preset.toJson()), preset);

  const AppRoutePreset made("q", "Q", {"x", " x", "y "}, "vpn", {}, "bypass");
  // The constructor cleans the packages just as reading does: "x" and " x" fall together.
  EXPECT_EQ(made.packages(), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(made.selectedMode(), std::optional<std::string>("bypass"));
  // The selected mode lives in memory alone. Neither spelling of the key is written, so a preset
  // read back from JSON has lost it.
  EXPECT_FALSE(made.toJson().contains("selectedMode"));
  EXPECT_FALSE(made.toJson().contains("selected_mode"));
}

TEST(AppRoutePresetTest, AWronglyTypedMemberFailsTheReading) {
  // The type of the member itself is strict: packages must be a list and labels a map, and a
  // numeric id is refused. Numbers inside packages or labels are accepted, as is a null name.
  for (const char* text : {"5", "[]", R"({"id":7})", R"({"name":["n"]})", R"({"packages":"a.exe"})",
                           R"({"packages":{}})", R"({"labels":[]})"}) {
    EXPECT_THROW(AppRoutePreset::fromJson(parsed(text)), AppRoutePresetFormatException) << text;
  }
}

TEST(AppRoutePresetTest, TheExitIsADestinationThatNamesAService) {
  EXPECT_EQ(AppRoutePreset("p", "", {}, "123").exitServiceId(), std::optional<std::string>("123"));
  // The two words and the empty destination name no service, and "0123" is no valid id because of
  // its leading zero.
  for (const char* destination : {"direct", "vpn", "", "0123"}) {
    EXPECT_FALSE(AppRoutePreset("p", "", {}, destination).exitServiceId()) << destination;
  }
}

TEST(AppRouteKeysTest, EachKeyFitsItsPlatforms) {
  using P = AppRoutePlatform;
  struct Case {
    std::string key;
    // The column here is the answer of appRouteKeyFitsThisDevice. It is true for the rows with a
    // valid Windows or Linux path and false for package names and for flatpak and snap ids.
    bool android, windows, linux, here;
  };
  // Three characters of drive prefix plus 1021 make 1024, the longest key accepted. The row with
  // one more "a" is refused.
  const std::string windows1024 = "c:\\" + std::string(1021, 'a');
  // Commas, line breaks and NUL are refused even inside an otherwise good path. The NUL row passes
  // its length of 9, because a plain literal would end at the NUL and test "C:\x" instead. A path
  // that starts with a slash counts as Linux even with a backslash in it. A package name needs at
  // least two parts and may not start with a digit.
  const Case cases[] = {
      {R"(C:\Program Files\App\app.exe)", false, true, false, true},
      {"/usr/bin/firefox", false, false, true, true},
      {"com.example.tool", true, false, false, false},
      {"flatpak:org.example.App", false, false, true, false},
      {"snap:", false, false, false, false},
      {"snap:tool_1-2.x", false, false, true, false},
      {"flatpak:bad/id", false, false, false, false},
      {"/C:\\odd.exe", false, false, true, true},
      {windows1024, false, true, false, true},
      {windows1024 + "a", false, false, false, false},
      {R"(C:\a,b.exe)", false, false, false, false},
      {"/usr/bin/a,b", false, false, false, false},
      {std::string("C:\\x\0.exe", 9), false, false, false, false},
      {"c:\\x\n.exe", false, false, false, false},
      {"", false, false, false, false},
      {"tool.exe", true, false, false, false},  // a dotted name: an Android package as far as the form goes
      {"com", false, false, false, false},
      {"1com.example", false, false, false, false},
      {"com.example." + std::string(250, 'a'), false, false, false, false},
  };
  for (const Case& c : cases) {
    // Cuts the key in failure messages, as some rows are hundreds of characters long.
    const std::string shown = c.key.substr(0, 40);
    EXPECT_EQ(appRouteKeyFits(c.key, P::android), c.android) << shown;
    EXPECT_EQ(appRouteKeyFits(c.key, P::windows), c.windows) << shown;
    EXPECT_EQ(appRouteKeyFits(c.key, P::linux), c.linux) << shown;
    EXPECT_FALSE(appRouteKeyFits(c.key, P::unsupported)) << shown;
    EXPECT_EQ(appRouteKeyFitsThisDevice(c.key), c.here) << shown;
  }
}

TEST(AppRouteKeysTest, WindowsKeysOutliveVersionFolders) {
  // Keys are lower-cased and use backslashes. A folder of two to four dotted numbers becomes *,
  // also after a prefix as in app-1.2.3, so the key still matches after an update moves the
  // program to a new folder. A single number, five numbers and v1.2 stay as they are. The last
  // part is the program itself and is kept even when it looks like a version.
  const std::pair<const char*, const char*> cases[] = {
      {"C:/Users/A/AppData/Local/Tool/app-1.2.3/Tool.exe", R"(c:\users\a\appdata\local\tool\app-*\tool.exe)"},
      {R"(C:\Apps\12.0\run.exe)", R"(c:\apps\*\run.exe)"},
      {R"(C:\Apps\1\run.exe)", R"(c:\apps\1\run.exe)"},
      {R"(C:\Apps\1.2.3.4.5\run.exe)", R"(c:\apps\1.2.3.4.5\run.exe)"},
      {R"(C:\Apps\1.2.3.4\run.exe)", R"(c:\apps\*\run.exe)"},
      {R"(C:\Apps\v1.2\run.exe)", R"(c:\apps\v1.2\run.exe)"},
      {R"(C:\Apps\Tool\1.2)", R"(c:\apps\tool\1.2)"},
  };
  for (const auto& [path, key] : cases) EXPECT_EQ(windowsProgramKey(path), key) << path;
}

TEST(AppRouteKeysTest, AKeyIsShownInItsOwnSystemsPathForm) {
  // One leading backslash marks a Linux path whose slashes were turned, and they are turned back.
  // A drive letter or a double backslash marks a real Windows path, which is left alone.
  const std::pair<const char*, const char*> cases[] = {
      {R"(\usr\bin\vim)", "/usr/bin/vim"},
      {R"(c:\apps\*\run.exe)", R"(c:\apps\*\run.exe)"},
      {R"(\\server\share\run.exe)", R"(\\server\share\run.exe)"},
      {"/usr/bin/firefox", "/usr/bin/firefox"},
      {"flatpak:org.example.App", "flatpak:org.example.App"},
  };
  for (const auto& [key, shown] : cases) EXPECT_EQ(programKeyShown(key), shown) << key;
  // Runs both functions in a row: windowsProgramKey turns the slashes of a Linux path, and
  // programKeyShown has to undo that.
  EXPECT_EQ(programKeyShown(windowsProgramKey("/usr/bin/vim")), "/usr/bin/vim") << "a listed program as its path";
}

}  // namespace
}  // namespace korvel::app
