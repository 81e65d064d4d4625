#pragma once

// What the choice page's tests over real TLS share: the signed-in local backend with the
// exit 501 and its automatic pair entry 601, the page pushed onto a navigator in the
// program's look (fonts, theme, shipped texts) as its openers push it, and a loop that runs
// the page's frames and the network together.
//
//   class MyTest : public pair_entry_testing::PairEntryChoiceTlsTest {};
//   TEST_F(MyTest, ...) {
//     world().open(optionsWith({freeOption()}));
//     world().tap("pair-entry-choice-pay");
//     ASSERT_TRUE(world().settle([&] { return world().closed.isReady(); }));
//   }

#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/pages/pair_entry/pair_entry_choice_page.h"
#include "app/pages/pair_entry/state/pair_entry_choice_state.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/renewal/pair_entry_watch.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/page_world_driver.h"
#include "lib/json/json.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "testing/backend/service_api/billing/trial_routes.h"
#include "testing/backend/service_api/entry_city_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app::pair_entry_testing {

using namespace screen_testing::page_world_names;

// The options of the exit 501 as the backend's envelope carries them.
inline EntryOptions optionsOf(json::Json data) {
  data["exit_service_id"] = 501;
  if (!data.contains("enabled")) data["enabled"] = true;
  return *EntryOptions::fromJson(json::Json{{"status", "success"}, {"data", std::move(data)}});
}

// The slide-in ends (virtual time) as the page opens, before the first tap; a tap does not
// scroll, and settling draws three frames once done.
inline screen_testing::PageWorldOptions pairEntryChoiceOptions() {
  return {.settledFrames = 3,
          .slideIn = std::chrono::milliseconds(400),
          .slideInOnOpen = true,
          .tapScrollsIntoView = false};
}

class PairEntryChoiceWorld : public screen_testing::PageWorldDriver<PairEntryChoicePage, PairEntryChoiceState> {
 public:
  explicit PairEntryChoiceWorld(const screen_testing::ScreenLook& look = {"en", 1}, ui::Size size = kNarrow)
      : PageWorldDriver(look, size, pairEntryChoiceOptions()) {}

  // Pushes the page as its openers do; `closed` completes with what it closed with.
  void open(EntryOptions options, bool storeInstall = false) {
    openWidget(PairEntryChoicePage::create({.options = std::move(options), .storeInstall = storeInstall}));
  }
};

// The signed-in backend with the exit 501 and its pair entry 601, a fresh watch, and a world
// (English, phone-sized) made in SetUp; the world goes before the backend.
class PairEntryChoiceTlsTest : public app::testing::SignedInTlsTest,
                               protected screen_testing::PageWorldSlot<PairEntryChoiceWorld> {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    PairEntryWatch::instance().reset();
    auto& state = server->serviceApi().state();
    {
      auto lock = korvel::testing::backend::lockState(state);
      state.services(lock).push_back(json::Json{{"id", "501"}, {"location", "Oslo, NO"}});
      state.services(lock).push_back(
          json::Json{{"id", "601"}, {"is_ru_auto_pair_entry", true}, {"paired_exit_service_id", 501}});
    }
    makeWorld();
  }
  void TearDown() override {
    if (active) {
      dropWorld();
      PairEntryWatch::instance().reset();
    }
    SignedInTlsTest::TearDown();
  }

  korvel::testing::backend::EntryCityRoutes& entries() {
    return server->serviceApi().module<korvel::testing::backend::EntryCityRoutes>();
  }
  korvel::testing::backend::TrialRoutes& trials() {
    return server->serviceApi().module<korvel::testing::backend::TrialRoutes>();
  }
  // The bodies of the free-entry orders the backend received.
  std::vector<json::Json> freeOrders() {
    std::vector<json::Json> bodies;
    for (const json::Json& order : trials().entryOrders()) bodies.push_back(order["body"]);
    return bodies;
  }
};

}  // namespace korvel::app::pair_entry_testing
