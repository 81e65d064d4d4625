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

#include <QCoreApplication>
#include <QEventLoop>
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
#include "app/utils/navigation/my_navigator.h"
#include "app/utils/testing/app_screenshots.h"
#include "lib/json/json.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "testing/backend/service_api/billing/trial_routes.h"
#include "testing/backend/service_api/entry_city_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app::pair_entry_testing {

namespace ui = toolkit::ui;
namespace find = toolkit::ui::find;

inline ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

inline constexpr ui::Size kNarrow{400, 720};
inline constexpr ui::Size kWide{1280, 900};

// The options of the exit 501 as the backend's envelope carries them.
inline EntryOptions optionsOf(json::Json data) {
  data["exit_service_id"] = 501;
  if (!data.contains("enabled")) data["enabled"] = true;
  return *EntryOptions::fromJson(json::Json{{"status", "success"}, {"data", std::move(data)}});
}

class PairEntryChoiceWorld {
 public:
  explicit PairEntryChoiceWorld(const screen_testing::ScreenLook& look = {"en", 1}, ui::Size size = kNarrow)
      : _size(size), _screen(std::make_unique<screen_testing::AppScreen>(look, size)) {
    _screen->showBare(ui::Navigator::create(
        {.key = navigatorKey, .routes = {{"/", [](ui::BuildContext&) { return ui::SizedBox::expand(); }}}}));
  }
  ~PairEntryChoiceWorld() {
    _screen->showBare(ui::SizedBox::create({}));
    tester().idle();
    settle([&] { return _opened.expired(); });
  }
  PairEntryChoiceWorld(const PairEntryChoiceWorld&) = delete;
  PairEntryChoiceWorld& operator=(const PairEntryChoiceWorld&) = delete;

  // Pushes the page as its openers do; `closed` completes with what it closed with.
  void open(EntryOptions options, bool storeInstall = false) {
    closed = navigator().push(MyNavigator::rightRoute(
        PairEntryChoicePage::kRouteName,
        PairEntryChoicePage::create({.options = std::move(options), .storeInstall = storeInstall})));
    tester().pump();
    // The slide-in ends (virtual time) before the first tap.
    advance(std::chrono::milliseconds(400));
    if (isOpen()) _opened = page().weak_from_this();
  }

  ui::WidgetTester& tester() { return _screen->tester(); }
  ui::NavigatorState& navigator() { return *navigatorKey->currentState<ui::NavigatorState>(); }
  bool isOpen() { return find::byType<PairEntryChoicePage>().count() > 0; }
  PairEntryChoiceState& page() { return tester().state<PairEntryChoiceState>(find::byType<PairEntryChoicePage>()); }
  bool shows(const std::string& k) { return find::byKey(key(k)).count() > 0; }
  // The shipped text of `k` in the world's language.
  std::string tr(const std::string& k, const toolkit::l10n::Args& args = {}) { return _screen->texts()->tr(k, args); }
  bool showsText(const std::string& text) { return find::text(text).count() > 0; }

  // Runs frames and the network together until done (a safety bound, not a timing).
  bool settle(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
      tester().pump();
      tester().idle();
      if (done()) {
        for (int i = 0; i < 3; ++i) tester().pump();
        return true;
      }
      if (std::chrono::steady_clock::now() >= end) return false;
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
  }
  void advance(std::chrono::milliseconds by) {
    constexpr std::chrono::milliseconds kStep{100};
    for (std::chrono::milliseconds done{0}; done < by; done += kStep) tester().pump(std::min(kStep, by - done));
    tester().idle();
  }
  void tap(const std::string& k) {
    tester().tap(find::byKey(key(k)));
    tester().pump();
  }

  std::filesystem::path screenshot(const std::string& name) {
    advance(std::chrono::seconds(1));
    _screen->waitForImages();
    return _screen->screenshot(name + (_size.width > kNarrow.width ? "_wide" : "_narrow"));
  }

  ui::GlobalKeyRef navigatorKey = ui::GlobalKey::make("navigator");
  toolkit::async::Future<std::any> closed;

 private:
  ui::Size _size;
  std::unique_ptr<screen_testing::AppScreen> _screen;
  std::weak_ptr<ui::StateBase> _opened;
};

// The signed-in backend with the exit 501 and its pair entry 601, a fresh watch, and a world
// (English, phone-sized) made in SetUp; the world goes before the backend.
class PairEntryChoiceTlsTest : public app::testing::SignedInTlsTest {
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
    _world = std::make_unique<PairEntryChoiceWorld>();
  }
  void TearDown() override {
    if (active) {
      _world.reset();
      PairEntryWatch::instance().reset();
    }
    SignedInTlsTest::TearDown();
  }

  PairEntryChoiceWorld& world() { return *_world; }
  PairEntryChoiceWorld& useWorld(const screen_testing::ScreenLook& look, ui::Size size = kNarrow) {
    _world.reset();
    _world = std::make_unique<PairEntryChoiceWorld>(look, size);
    return *_world;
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

 private:
  std::unique_ptr<PairEntryChoiceWorld> _world;
};

}  // namespace korvel::app::pair_entry_testing
