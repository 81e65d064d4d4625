// Application routes as the tunnel core takes them: presets to routes, exits still on the
// account, and program keys of this platform.

#include "app/services/split_tunnel/app_routes.h"

#include <gtest/gtest.h>

#include "lib/json/reader.h"

namespace korvel::app {
namespace {

// Every preset from this helper has the same id and name, so the results can differ only through
// the programs, the destination and the position in the list.
AppRoutePreset preset(std::vector<std::string> programs, std::string destination) {
  return AppRoutePreset("p", "preset", std::move(programs), std::move(destination), {});
}

TEST(AppRoutesTest, DirectWinsOverAnExitAndVpnPresetsGiveNoRoute) {
  const std::vector<AppRoutePreset> presets = {
      preset({R"(C:\Apps\game.exe)", R"(C:\Apps\mail.exe)"}, "1002"),
      preset({R"(C:\Apps\game.exe)"}, "direct"),
      preset({R"(C:\Apps\browser.exe)"}, "vpn"),
      preset({R"(C:\Apps\mail.exe)"}, "1003"),
  };
  // game.exe is first sent to 1002, then named by the direct preset, and ends up direct. mail.exe
  // meets 1002 before 1003 and keeps 1002. browser.exe appears only under "vpn", so it has no
  // entry at all rather than an entry saying "vpn".
  const AppRouteMap routes = appRouteCoreRoutes(presets);
  EXPECT_EQ(routes, (AppRouteMap{{R"(C:\Apps\game.exe)", "direct"}, {R"(C:\Apps\mail.exe)", "1002"}}))
      << "the first exit named for a program stays; a later one does not replace it";
}

TEST(AppRoutesTest, OnlyExitsStillOnTheAccountAreKept) {
  const AppRouteMap routes = {{R"(C:\a.exe)", "direct"}, {R"(C:\b.exe)", "1002"}, {R"(C:\c.exe)", "1003"}};
  struct Case {
    const char* name;
    // Absent and empty mean different things here: with no value the exits are not known yet and
    // no route is removed, while an empty set means there are none and every route to an exit
    // goes.
    std::optional<std::set<std::string>> known;
    AppRouteMap expected;
  };
  const Case cases[] = {
      {"no list yet: everything stays", std::nullopt, routes},
      {"an exit that left the account loses its route", std::set<std::string>{"1002"},
       {{R"(C:\a.exe)", "direct"}, {R"(C:\b.exe)", "1002"}}},
      {"direct routes stay with no exit known", std::set<std::string>{}, {{R"(C:\a.exe)", "direct"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(appRoutesToKnownExits(routes, c.known), c.expected) << c.name;
}

TEST(AppRoutesTest, ProgramKeysThisDeviceDoesNotMatchAreDroppedAndCounted) {
  // Apart from its length this is a well-formed Windows path: three bytes of prefix and 1022
  // letters. Only the length can be the reason it is dropped.
  const std::string longKey = "C:\\" + std::string(1022, 'a');  // 1025 bytes
  // Seven keys go in, and each rejected one breaks a different rule. The NUL key needs its
  // explicit length of 9, because a string built from the bare literal would end at the NUL and
  // become an ordinary short path.
  const AppRouteMap routes = {
      {R"(C:\Program Files\App\app.exe)", "direct"},
      {"/usr/bin/firefox", "direct"},             // an absolute program path, as the Linux runner lists them
      {"org.telegram.messenger", "1002"},         // Android
      {"flatpak:org.example.App", "1002"},        // names no executable
      {R"(C:\a,b.exe)", "direct"},                // a comma
      {std::string("C:\\x\0.exe", 9), "direct"},  // a NUL
      {longKey, "direct"},
  };
  // Being optional, this tells a callback that never ran from one that ran with zero.
  std::optional<std::size_t> dropped;
  const AppRouteMap kept = appRoutesForPlatform(routes, [&](std::size_t n) { dropped = n; });
  EXPECT_EQ(kept, (AppRouteMap{{R"(C:\Program Files\App\app.exe)", "direct"}, {"/usr/bin/firefox", "direct"}}));
  EXPECT_EQ(dropped, 5u);

  // Without this reset the 5 from the first call would still be there, and the check that nothing
  // is reported could not pass.
  dropped.reset();
  const AppRouteMap allFit = {{R"(C:\a.exe)", "1002"}, {"/opt/tool/bin/tool", "direct"}};
  EXPECT_EQ(appRoutesForPlatform(allFit, [&](std::size_t n) { dropped = n; }), allFit);
  EXPECT_FALSE(dropped) << "nothing dropped, nothing reported";
}

TEST(AppRoutesTest, DirectKeysComeFirstThenTheFirstExitOfEachKey) {
  // Key y is direct in "a" and has an exit in "b"; z has two exits; v is only "vpn"; x is direct
  // twice. Each of these overlaps settles one of the expectations below.
  const std::vector<AppRoutePreset> presets = {
      AppRoutePreset("a", "A", {"x", "y"}, "direct"),
      AppRoutePreset("b", "B", {"y", "z"}, "123"),
      AppRoutePreset("c", "C", {"z", "w"}, "456"),
      AppRoutePreset("d", "D", {"v"}, "vpn"),
      AppRoutePreset("e", "E", {"u", "x"}, "direct"),
  };
  // The order is that of first appearance over all presets: x and y from "a", then u from "e",
  // whose second x adds nothing.
  EXPECT_EQ(appRouteExcludedPackages(presets), (std::vector<std::string>{"x", "y", "u"}));
  // y is missing although "b" gives it an exit, because a direct preset claims it. z keeps 123,
  // the first exit named for it.
  EXPECT_EQ(appRouteExits(presets), (AppRouteMap{{"z", "123"}, {"w", "456"}}));
  // The core routes are the two results above put together: each excluded key as "direct", each
  // remaining key with its exit. A change to one of the three functions has to keep them in
  // agreement.
  const AppRouteMap routes = appRouteCoreRoutes(presets);
  EXPECT_EQ(routes, (AppRouteMap{{"x", "direct"}, {"y", "direct"}, {"u", "direct"}, {"z", "123"}, {"w", "456"}}));
  EXPECT_EQ(appRoutesToKnownExits(routes, std::set<std::string>{"123"}),
            (AppRouteMap{{"x", "direct"}, {"y", "direct"}, {"u", "direct"}, {"z", "123"}}));
}

TEST(AppRoutesTest, DestinationsAreTheOtherServicesOnce) {
  // All four presets name the same key, which as a route could only be direct. The destinations
  // are therefore gathered from the presets themselves and not from the resolved routes.
  const std::vector<AppRoutePreset> presets = {
      AppRoutePreset("a", "", {"k"}, "123"), AppRoutePreset("b", "", {"k"}, "456"),
      AppRoutePreset("c", "", {"k"}, "123"), AppRoutePreset("d", "", {"k"}, "direct")};
  // The second argument is the service to leave out. The empty id matches no destination and
  // leaves out nothing, and "direct" is not listed in either case.
  EXPECT_EQ(appRouteDestinations(presets, "456"), (std::vector<std::string>{"123"}));
  EXPECT_EQ(appRouteDestinations(presets, ""), (std::vector<std::string>{"123", "456"}));
}

TEST(AppRoutesTest, PresetsSplitIntoThisPlatformsPartAndTheOthers) {
  const std::vector<AppRoutePreset> presets = {
      AppRoutePreset("mixed", "M", {R"(c:\a.exe)", "com.example.tool"}, "123",
                     {{R"(c:\a.exe)", "A"}, {"com.example.tool", "Tool"}}, "bypass"),
      AppRoutePreset("linux", "L", {"/usr/bin/firefox"}, "direct"),
  };
  using P = AppRoutePlatform;
  // The split works on keys inside a preset: the mixed one keeps its id, destination and mode, and
  // its display names are cut down to the keys that stay.
  const std::vector<AppRoutePreset> windows = appRoutePresetsForPlatform(presets, P::windows);
  ASSERT_EQ(windows.size(), 1u) << "a preset with only Linux keys has no Windows part";
  EXPECT_EQ(windows[0], AppRoutePreset("mixed", "M", {R"(c:\a.exe)"}, "123", {{R"(c:\a.exe)", "A"}}, "bypass"));
  const std::vector<AppRoutePreset> others = appRoutePresetsForOtherPlatforms(presets, P::windows);
  ASSERT_EQ(others.size(), 2u);
  EXPECT_EQ(others[0],
            AppRoutePreset("mixed", "M", {"com.example.tool"}, "123", {{"com.example.tool", "Tool"}}, "bypass"));
  EXPECT_EQ(others[1], presets[1]);

  // On an unsupported platform no key belongs here, so this half is empty and the other half holds
  // every preset in full.
  EXPECT_TRUE(appRoutePresetsForPlatform(presets, P::unsupported).empty());
  const std::vector<AppRoutePreset> copies = appRoutePresetsForOtherPlatforms(presets, P::unsupported);
  ASSERT_EQ(copies.size(), 2u);
  // The copy loses the selected mode, while the split for a supported platform above keeps
  // "bypass". Code that needs the mode cannot rely on these copies.
  EXPECT_FALSE(copies[0].selectedMode()) << "copied through the JSON form";
  EXPECT_EQ(copies[0].packages(), presets[0].packages());

  // This device matches Windows keys and absolute program paths: both stay, the Android key is set aside.
  const std::vector<AppRoutePreset> here = appRoutePresetsForThisDevice(presets);
  ASSERT_EQ(here.size(), 2u);
  EXPECT_EQ(here[0].packages(), (std::vector<std::string>{R"(c:\a.exe)"}));
  EXPECT_EQ(here[1], presets[1]);
  // The Linux preset has no key left over once the device has taken its program path, so it
  // disappears from this half instead of staying as an empty preset.
  const std::vector<AppRoutePreset> elsewhere = appRoutePresetsForOtherDevices(presets);
  ASSERT_EQ(elsewhere.size(), 1u);
  EXPECT_EQ(elsewhere[0].packages(), (std::vector<std::string>{"com.example.tool"}));
}

TEST(AppRoutesTest, SharedPresetsAreReadFromTheService) {
  const auto service = ActiveService::fromJson(json::parse(R"({"id":"7","shared_app_presets":[
      {"id":"a","packages":["C:\\x.exe"],"destination":"direct"}, 5, {"id":"b","packages":["C:\\y.exe"],"destination":"1002"}]})")
                                                   .value());
  const std::vector<AppRoutePreset> presets = sharedAppPresetsOf(*service);
  ASSERT_EQ(presets.size(), 2u) << "a member that is no object is skipped";
  // Both members are objects here, unlike the 5 above, so the failure comes from reading a preset.
  // It must not take the other preset down with it.
  const auto unreadable = ActiveService::fromJson(
      json::parse(R"({"id":"9","shared_app_presets":[{"id":5},{"id":"b","packages":["C:\\y.exe"]}]})").value());
  EXPECT_EQ(sharedAppPresetsOf(*unreadable).size(), 1u) << "a preset that cannot be read is passed over";
  EXPECT_EQ(presets[1].destination(), "1002");
  // A string where the array should be gives an empty list, not an error.
  const auto none = ActiveService::fromJson(json::parse(R"({"id":"8","shared_app_presets":"x"})").value());
  EXPECT_TRUE(sharedAppPresetsOf(*none).empty());
}

}  // namespace
}  // namespace korvel::app
