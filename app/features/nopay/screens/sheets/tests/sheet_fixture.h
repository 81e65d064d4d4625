#pragma once

// What the test drive's sheet and dialog tests share: an engine whose view the test sets and
// whose event sink keeps every event, a navigator with an empty home route shown under the
// test's texts (or under the app's theme, for screenshots), and finding, tapping and
// dismissing by key on virtual time.
//
//   SheetFixture f(tester, texts);
//   f.showHome();
//   auto answer = showNopayNotifyAsk(f.home()); f.settle();
//   f.tapKey(NopayNotifyAskBody::kAllowKey);
//   EXPECT_TRUE(answer.value());

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "app/features/nopay/engine/engine/tests/scripted_engine.h"
#include "app/main/root/app_route_table.h"
#include "app/services/site/site_endpoint.h"
#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/global_key.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app::nopay_sheet_testing {

namespace ui = toolkit::ui;
namespace async = toolkit::async;
using namespace std::chrono_literals;

using engine_testing::Event;

class SheetEngine final : public engine_testing::ScriptedNopayEngine {
 public:
  // The closed sheet's action, with open_ms checked and taken out.
  json::Json closed(std::size_t index = 0) const {
    const std::vector<Event> all = named("nopay_sheet_closed");
    if (index >= all.size()) return json::Json();
    json::Json props = all[index].props;
    EXPECT_TRUE(props.contains("open_ms")) << props.dump();
    props.erase("open_ms");
    return props;
  }
};

inline ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

class SheetFixture {
 public:
  SheetFixture(ui::WidgetTester& tester, std::shared_ptr<const toolkit::l10n::Localizations> texts)
      : _tester(tester), _texts(std::move(texts)) {
    // The test drive's screens open the app's pages by name, as in the app.
    defineAppRoutes();
    // The web origin a site link opens on is chosen on the tester's loop; its probes answer
    // nothing, so no address outside this test is ever contacted.
    async::VirtualExecutor* loop = &tester.executor();
    SiteEndpoint::setContext({.executor = loop, .makeProbeTransport = [loop](async::Executor&) {
                                return std::shared_ptr<toolkit::http::HttpClientAdapter>(
                                    toolkit::http::FakeHttpAdapter::create(*loop));
                              }});
  }
  ~SheetFixture() {
    _tester.pumpWidget(ui::SizedBox::create({}));
    _tester.idle();
    SiteEndpoint::setContext({});
  }
  SheetFixture(const SheetFixture&) = delete;
  SheetFixture& operator=(const SheetFixture&) = delete;

  void showHome() {
    ui::WidgetPtr root = ui::Navigator::create(
        {.key = navigatorKey, .routes = {{"/", [](ui::BuildContext&) { return ui::SizedBox::expand(); }}}});
    if (showRoot) {
      showRoot(root);
    } else {
      _tester.pumpWidget(ui::Localizations::create({.localizations = _texts, .child = root}));
    }
  }
  ui::BuildContext& home() { return *navigatorKey->currentContext(); }
  const toolkit::l10n::Localizations& texts() const { return *_texts; }

  // Lets the sheet's and dialog's transitions end.
  void settle() {
    _tester.idle();
    for (int i = 0; i < 5; ++i) _tester.pump(100ms);
  }
  bool shows(const std::string& name) const { return !_tester.elements(ui::find::byKey(key(name))).empty(); }
  bool showsText(const std::string& text) const { return !_tester.elements(ui::find::text(text)).empty(); }
  void tapKey(const std::string& name) {
    ASSERT_TRUE(shows(name)) << name;
    _tester.tap(ui::find::byKey(key(name)));
    settle();
  }
  // A tap on the dimmed page above the sheet or around the dialog.
  void tapOutside() {
    _tester.tapAt({20, 20});
    settle();
  }
  // Runs virtual time until `done` holds (at most a minute).
  template <class F>
  void runUntil(F done) {
    _tester.executor().advanceUntil(done, std::chrono::minutes(1));
    settle();
  }
  void escape() {
    _tester.sendKeyEvent(ui::LogicalKey::escape);
    settle();
  }

  std::shared_ptr<SheetEngine> engine = std::make_shared<SheetEngine>();
  ui::GlobalKeyRef navigatorKey = ui::GlobalKey::make("navigator");
  std::function<void(ui::WidgetPtr)> showRoot;

 private:
  ui::WidgetTester& _tester;
  std::shared_ptr<const toolkit::l10n::Localizations> _texts;
};

using SheetOpener = std::function<void(SheetFixture&)>;

// Opens a sheet or dialog over the home route on a screen of its own (after `before` has set
// the engine up) and saves its PNG as `name`, "_wide" above 500 px, checking that everything
// drawn found its asset and text.
inline void takeSheetShot(const screen_testing::ScreenLook& look, ui::Size size, const std::string& name,
                          const SheetOpener& open, const SheetOpener& before = {}) {
  screen_testing::AppScreen screen(look, size);
  {
    SheetFixture f(screen.tester(), screen.texts());
    f.showRoot = [&screen](ui::WidgetPtr root) { screen.showBare(std::move(root)); };
    if (before) before(f);
    f.showHome();
    open(f);
    f.settle();
    screen.waitForImages();
    screen.screenshot(name + (size.width > 500 ? "_wide" : ""));
    screen.expectCleanAssets();
  }
}

}  // namespace korvel::app::nopay_sheet_testing
