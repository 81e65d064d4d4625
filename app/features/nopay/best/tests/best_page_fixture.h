#pragma once

// What the test drive's best-location page tests share: a small catalogue of test-drive
// options, a scripted engine (view, options, recorded events), a scripted location source,
// a bypass function answering latencies by URL, and the page opened through
// NopayBestLocationPage::open from a home route (over what any best-location page test
// needs: PageHarness).
//
//   BestPageFixture f(tester, texts);
//   f.latencies = {{"de1", 40}};
//   f.open();                       // as the change-location page opens it
//   f.tapKey(NopayBestLocationPage::kStartKey); f.runToEnd();

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/best_location/controller/best_location_controller.h"
#include "app/features/best_location/page/tests/page_harness.h"
#include "app/features/nopay/best/nopay_best_location_page.h"
#include "app/features/nopay/best/nopay_best_page_state.h"
#include "app/features/nopay/engine/engine/tests/scripted_engine.h"
#include "app/utils/navigation/my_navigator.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/testing/widget_tester.h"

namespace korvel::app::nopay_best_testing {

namespace ui = toolkit::ui;
namespace async = toolkit::async;
using namespace std::chrono_literals;
using page_testing::country;
using page_testing::key;
using page_testing::PageHarness;

using engine_testing::Event;
using ScriptedEngine = engine_testing::ScriptedNopayEngine;

class ScriptedSource final : public NopayLocationSource {
 public:
  std::vector<VpnCountry> countries() const override { return catalogue; }
  std::optional<std::string> currentId() const override { return current; }
  bool canFindBest() const override { return true; }
  std::optional<std::string> hint(const toolkit::l10n::Localizations&) const override { return switchesHint; }
  async::Task<bool> apply(std::string optionId, ui::BuildContext&) override { return answer(this, std::move(optionId)); }
  std::string failureMessage(const toolkit::l10n::Localizations&) const override { return failure; }
  async::Task<bool> openBestLocation(ui::BuildContext&) override { return answer(this, ""); }
  ui::WidgetPtr latencyLabel(const VpnCountry&, const VpnCity*) const override { return nullptr; }
  LocationProbeFactory probeFactory() const override { return {}; }

  std::vector<VpnCountry> catalogue;
  std::optional<std::string> current;
  std::optional<std::string> switchesHint;
  std::string failure = "Could not switch";
  // Answers of apply in order; true once they run out.
  std::vector<bool> answers;
  std::vector<std::string> applied;

 private:
  static async::Task<bool> answer(ScriptedSource* self, std::string id) {
    self->applied.push_back(id);
    co_await async::delay(1s);
    if (self->answers.empty()) co_return true;
    const bool ok = self->answers.front();
    self->answers.erase(self->answers.begin());
    co_return ok;
  }
};

inline VpnPackage option(std::string id, std::string location, std::string cityId, std::string city) {
  VpnPackage p;
  p.id = std::move(id);
  p.location = std::move(location);
  p.rawCityId = std::move(cityId);
  p.cityNames = {{.lang = "en", .name = std::move(city)}};
  p.ready = 1;
  p.probeUrl = "https://127.0.0.1:9/" + p.id;
  p.pricing = {Pricing{.id = "m1", .price = "0", .currency = "USD", .term = "1", .period = "month", .pricingId = "t"}};
  return p;
}

// Germany with two options in Frankfurt and one in Berlin, the Netherlands, France, Finland.
inline std::vector<VpnCountry> testDriveCatalogue() {
  return {country("de", "Germany",
                  {option("de1", "fra-1", "fra", "Frankfurt"), option("de2", "fra-2", "fra", "Frankfurt"),
                   option("de3", "ber-1", "ber", "Berlin")}),
          country("nl", "Netherlands", {option("nl1", "ams-1", "ams", "Amsterdam")}),
          country("fr", "France", {option("fr1", "par-1", "par", "Paris")}),
          country("fi", "Finland", {option("fi1", "hel-1", "hel", "Helsinki")})};
}

class BestPageFixture : public PageHarness {
 public:
  BestPageFixture(ui::WidgetTester& tester, std::shared_ptr<const toolkit::l10n::Localizations> texts)
      : PageHarness(tester, std::move(texts), {.fingerprint = "eth0", .controllerConnected = true}) {
    source->catalogue = testDriveCatalogue();
    engine->shown.switchesLeft = 1;
  }
  // The page goes, and its last work runs, while the engine and source it was given are held.
  ~BestPageFixture() {
    clearScreen();
    _tester.idle();
  }

  // Latencies the bypass answers by package id; a package without one gets status 0.
  NopayBypassFunction bypass() {
    return [this](std::vector<std::string> urls, time::Duration) {
      json::Json reply = json::Json::array();
      for (const std::string& url : urls) {
        const std::string id = url.substr(url.rfind('/') + 1);
        const auto found = latencies.find(id);
        reply.push_back(json::Json{{"url", url},
                                   {"status", found == latencies.end() ? 0 : 200},
                                   {"ms", found == latencies.end() ? 0 : found->second}});
      }
      return answerAfter(bypassDelay, std::move(reply)).future();
    };
  }
  static async::Task<std::optional<json::Json>> answerAfter(time::Duration wait, json::Json reply) {
    if (wait > time::Duration::zero()) co_await async::delay(wait);
    co_return std::optional<json::Json>(std::move(reply));
  }

  // The home route, then the page opened from it. `scripted`: the bypass answers
  // `latencies`; otherwise the page is opened as the change-location page opens it.
  void open(bool scripted = true) {
    showHome();
    ui::BuildContext& home = this->home();
    if (scripted) {
      probe = std::make_shared<NopayBypassProbe>(NopayBypassProbeArgs{.channel = bypass()});
      controller = std::make_shared<BestLocationController>(
          source->countries(), std::make_shared<HttpsDownloadProbe>(), probe,
          BestLocationControllerArgs{.rttSource = NopayBestLocationPage::kRttSource});
      result = MyNavigator::pushToRight<bool>(
          home, NopayBestLocationPage::kRouteName,
          NopayBestLocationPage::create(
              {.source = source, .engine = engine, .controller = controller, .probe = probe}));
    } else {
      opening = NopayBestLocationPage::open(home, source, engine).future();
    }
    settle();
  }

  // Ends as the page's opener does: the controller goes with the page.
  void close() {
    navigator().pop();
    settle();
    if (controller) controller->dispose();
  }

  BestLocationController& runningController() { return page().controller(); }
  void runToEnd() {
    PageHarness::runToEnd([this] { return runningController().running(); });
  }
  detail::NopayBestPageState& page() {
    return _tester.state<detail::NopayBestPageState>(ui::find::byType<NopayBestLocationPage>());
  }
  bool pageShown() const { return _tester.elements(ui::find::byType<NopayBestLocationPage>()).size() == 1; }

  std::map<std::string, int> latencies = {{"de1", 40}, {"de2", 30}, {"de3", 55}, {"nl1", 70}, {"fr1", 60}};
  // How long the bypass takes to answer one request.
  time::Duration bypassDelay = time::Duration::zero();
  std::shared_ptr<ScriptedEngine> engine = std::make_shared<ScriptedEngine>();
  std::shared_ptr<ScriptedSource> source = std::make_shared<ScriptedSource>();
  std::shared_ptr<NopayBypassProbe> probe;
  std::shared_ptr<BestLocationController> controller;
  // The page's answer: pushed directly, or through open.
  std::optional<async::Future<std::optional<bool>>> result;
  std::optional<async::Future<bool>> opening;
};

}  // namespace korvel::app::nopay_best_testing
