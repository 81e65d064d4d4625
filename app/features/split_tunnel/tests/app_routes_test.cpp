// Application routes as the tunnel core takes them: presets to routes, exits still on the
// account, and program keys of this platform.

#include "app/features/split_tunnel/app_routes.h"

#include <gtest/gtest.h>

#include "lib/json/reader.h"

namespace korvel::app {
namespace {

// Fixes the id and name, so the cases below differ only in programs and destination.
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
  // The first preset gives game.exe "1002", then the second replaces it with "direct". The last
  // preset's "1003" does not replace the "1002" that mail.exe already has, and browser.exe, named
  // only for "vpn", gets no entry.
  const AppRouteMap routes = appRouteCoreRoutes(presets);
  EXPECT_EQ(routes, (AppRouteMap{{R"(C:\Apps\game.exe)", "direct"}, {R"(C:\Apps\mail.exe)", "1002"}}))
      << "the first exit named for a program stays; a later one does not replace it";
}

TEST(AppRoutesTest, OnlyExitsStillOnTheAccountAreKept) {
  const AppRouteMap routes = {{R"(C:\a.exe)", "direct"}, {R"(C:\b.exe)", "1002"}, {R"(C:\c.exe)", "1003"}};
  struct Case {
    const char* name;
    std::optional<std::set<std::string>> known;
    AppRouteMap expected;
  };
  // No set and an empty set mean different things: std::nullopt turns the filter off, while an
  // empty set removes every exit route and leaves the direct ones.
  const Case cases[] = {
      {"no list yet: everything stays", std::nullopt, routes},
      {"an exit that left the account loses its route", std::set<std::string>{"1002"},
       {{R"(C:\a.exe)", "direct"}, {R"(C:\b.exe)", "1002"}}},
      {"direct routes stay with no exit known", std::set<std::string>{}, {{R"(C:\a.exe)", "direct"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(appRoutesToKnownExits(routes, c.known), c.expected) << c.name;
}

TEST(AppRoutesTest, ProgramKeysOfOtherPlatformsAreDroppedAndCounted) {
  const std::string longKey = "C:\\" + std::string(1022, 'a');  // 1025 bytes
  // Each rejected key breaks one rule. The explicit length 9 keeps the NUL inside its key; a plain
  // literal would end at "C:\x".
  const AppRouteMap routes = {
      {R"(C:\Program Files\App\app.exe)", "direct"},
      {"/usr/bin/firefox", "direct"},          // Linux
      {"org.telegram.messenger", "1002"},      // Android
      {R"(C:\a,b.exe)", "direct"},             // a comma
      {std::string("C:\\x\0.exe", 9), "direct"},  // a NUL
      {"/C:\\odd.exe", "direct"},              // a leading slash
      {longKey, "direct"},
  };
  // The optional tells a callback that never ran from one that reported a count.
  std::optional<std::size_t> dropped;
  const AppRouteMap kept = appRoutesForPlatform(routes, [&](std::size_t n) { dropped = n; });
  EXPECT_EQ(kept, (AppRouteMap{{R"(C:\Program Files\App\app.exe)", "direct"}}));
  // Seven keys go in and one stays.
  EXPECT_EQ(dropped, 6u);

  // Without the reset the 6 from the first call would still be here, and the last check could not
  // show that the callback stayed silent.
  dropped.reset();
  const AppRouteMap windowsOnly = {{R"(C:\a.exe)", "1002"}};
  EXPECT_EQ(appRoutesForPlatform(windowsOnly, [&](std::size_t n) { dropped = n; }), windowsOnly);
  EXPECT_FALSE(dropped) << "nothing dropped, nothing reported";
}

TEST(AppRoutesTest, SharedPresetsAreReadFromTheService) {
  const auto service = ActiveService::fromJson(json::parse(R"({"id":"7","shared_app_presets":[
      {"id":"a","packages":["C:\\x.exe"],"destination":"direct"}, 5, {"id":"b","packages":["C:\\y.exe"],"destination":"1002"}]})")
                                                   .value());
  // The bare 5 between the two objects is passed over, so "b" moves up to index 1.
  const std::vector<AppRoutePreset> presets = sharedAppPresetsOf(*service);
  ASSERT_EQ(presets.size(), 2u) << "a member that is no object is skipped";
  EXPECT_EQ(presets[1].destination(), "1002");
  // A text in place of the array reads as an empty list, not as an error.
  const auto none = ActiveService::fromJson(json::parse(R"({"id":"8","shared_app_presets":"x"})").value());
  EXPECT_TRUE(sharedAppPresetsOf(*none).empty());
}

}  // namespace
}  // namespace korvel::app
