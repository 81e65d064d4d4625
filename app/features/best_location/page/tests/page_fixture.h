#pragma once

// What the best-location page's tests share: a small catalogue, a latency probe and a
// download probe that answer from scripts on the tester's virtual time, a real
// BestLocationController over them, and the page pushed onto a navigator inside a host that
// can hand it new arguments (what any best-location page test needs: PageHarness). Setup and
// home operations are completers the test holds.
//
//   PageFixture f;   (as a base class)
//   latencies = {{"de1", 40}, {"fr1", 60}};
//   open();                                  // pushes the page; nothing accepted yet
//   completeSetup({.ownedPackageIds = {"nl1"}});
//   tapKey(BestLocationPage::kStartKey); runToEnd();

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/features/best_location/controller/best_location_controller.h"
#include "app/features/best_location/page/best_location_page.h"
#include "app/features/best_location/page/best_location_page_state.h"
#include "app/features/best_location/page/tests/page_harness.h"
#include "app/features/best_location/probes/https_download_probe.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/locations/location_probe.h"
#include "app/services/quality/speed/speed_test_gate.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/navigation/page_route.h"

namespace korvel::app::page_testing {

inline const char* kNetwork = "eth0=10.0.0.2";

// Latencies by package id after `delay`; none for a package without one.
class LatencyScript final : public LocationProbe {
 public:
  async::Task<std::optional<time::Duration>> measure(VpnPackage package) override { return run(this, package.id); }
  void close() override {}

  std::map<std::string, int> ms;
  time::Duration delay = 2s;
  std::vector<std::string> measured;

 private:
  static async::Task<std::optional<time::Duration>> run(LatencyScript* self, std::string id) {
    self->measured.push_back(id);
    co_await async::delay(self->delay);
    const auto found = self->ms.find(id);
    if (found == self->ms.end()) co_return std::nullopt;
    co_return std::chrono::milliseconds(found->second);
  }
};

// Each measurement reports the stage `stage` (and `bytes` after `elapsed` while
// downloading), then waits `delay` and answers `result`; cancel ends the one in progress.
class DownloadScript final : public HttpsDownloadProbe {
 public:
  DownloadScript()
      : HttpsDownloadProbe({.accountScope = captureAccountRequestScope(MyApiAccountClient::instance())}) {}

  async::Task<DownloadMeasurement> measure(VpnPackage package, DownloadProgress progress) override {
    measured.push_back(package.id);
    _cancelled = false;
    return run(this, std::move(progress));
  }
  void cancel() override {
    ++cancels;
    _cancelled = true;
  }

  DownloadStage stage = DownloadStage::downloading;
  std::int64_t bytes = 33'554'432;
  time::Duration elapsed = 4'500'000us;
  time::Duration delay = 5s;
  DownloadMeasurement result{20'000'000, 10s, std::nullopt};
  std::vector<std::string> measured;
  int cancels = 0;

 private:
  static async::Task<DownloadMeasurement> run(DownloadScript* self, DownloadProgress progress) {
    if (progress) progress(self->stage, self->bytes, self->elapsed);
    for (time::Duration waited{}; waited < self->delay; waited += 100ms) {
      co_await async::delay(100ms);
      if (self->_cancelled) co_return DownloadMeasurement{0, {}, std::string("cancelled")};
    }
    co_return self->result;
  }
  bool _cancelled = false;
};

inline VpnPackage package(std::string id, std::string location, std::string cityId) {
  VpnPackage p;
  p.id = std::move(id);
  p.location = std::move(location);
  p.rawCityId = std::move(cityId);
  p.cityNames = {{.lang = "en", .name = p.rawCityId.value()}};
  p.ready = 1;
  p.probeUrl = "https://127.0.0.1:9/probe";
  return p;
}

// The client's country "ru" and five countries abroad.
inline std::vector<VpnCountry> catalogue() {
  return {country("ru", "Russia", {package("ru1", "mow-1", "Moscow")}, true),
          country("de", "Germany", {package("de1", "fra-1", "Frankfurt"), package("de2", "ber-1", "Berlin")}),
          country("nl", "Netherlands", {package("nl1", "ams-1", "Amsterdam")}),
          country("fr", "France", {package("fr1", "par-1", "Paris")}),
          country("us", "United States", {package("us1", "nyc-1", "New York")}),
          country("fi", "Finland", {package("fi1", "hel-1", "Helsinki")})};
}

// What the page handed back.
struct Taken {
  std::string callback;
  std::string packageId;
  bool homeDirect = false;
};

struct HostProps {
  ui::KeyRef key;
  BestLocationPageProps page;
};

class Host final : public ui::PropsWidget<Host, ui::StatefulWidget, HostProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<ui::StateBase> createState() const override;
};

class HostState final : public ui::State<Host> {
 public:
  void initState() override { props = widget().props.page; }
  ui::WidgetPtr build(ui::BuildContext&) override { return BestLocationPage::create(props); }
  BestLocationPageProps props;
};

inline std::shared_ptr<ui::StateBase> Host::createState() const { return std::make_shared<HostState>(); }

class PageFixture : public PageHarness {
 public:
  PageFixture(ui::WidgetTester& tester, std::shared_ptr<const toolkit::l10n::Localizations> texts)
      : PageHarness(tester, std::move(texts), {.fingerprint = kNetwork, .controllerConnected = false}) {
    SpeedTestGate::reset();
  }
  // The controller ends after its page is gone, and its last work before the gate is emptied.
  ~PageFixture() {
    clearScreen();
    if (controller) controller->dispose();
    controller.reset();
    _tester.idle();
    SpeedTestGate::reset();
  }

  std::shared_ptr<BestLocationController> makeController(std::vector<VpnCountry> countries = catalogue()) {
    probe->ms = latencies;
    return std::make_shared<BestLocationController>(
        std::move(countries), downloads, probe,
        BestLocationControllerArgs{.clientCountryId = "ru", .isCurrent = [this] { return current; }});
  }

  BestLocationPageProps props() {
    return {.controller = controller,
            .setup = setupDone.future(),
            .home = homeDone.future(),
            .reloadHome = [this] {
              ++homeReloads;
              homeDone = async::Completer<std::optional<DirectCountry>>(_tester.executor());
              return homeDone.future();
            },
            .prepareSetup = [this] {
              ++setupRetries;
              setupDone = async::Completer<BestLocationSetup>(_tester.executor());
              return setupDone.future();
            },
            .onPickNew = [this](const LocationLatency& l, bool direct) { taken.push_back({"pickNew", l.package.id, direct}); },
            .onUseOwned = [this](const LocationLatency& l, bool direct) { taken.push_back({"useOwned", l.package.id, direct}); },
            .onPair = [this](const BestLocationPairChoice& c) { taken.push_back({"pair", c.entry.package.id, c.homeDirect}); }};
  }

  // The page pushed over a home route, with a new controller unless one is there.
  void open() {
    if (!controller) controller = makeController();
    showHome();
    HostProps hostProps{.page = props()};
    navigator().push(ui::PageRoute::make({.settings = {.name = BestLocationPage::kRouteName},
                                          .builder = [hostProps](ui::BuildContext&) { return Host::create(hostProps); }}));
    settle();
  }

  void completeSetup(BestLocationSetup setup = {}) {
    setupDone.complete(std::move(setup));
    settle();
  }
  void completeHome(std::optional<DirectCountry> home) {
    homeDone.complete(std::move(home));
    settle();
  }

  // Runs virtual time until the controller's run has ended.
  void runToEnd() {
    PageHarness::runToEnd([this] { return controller->running(); });
  }

  detail::BestLocationPageState& page() {
    return _tester.state<detail::BestLocationPageState>(ui::find::byType<BestLocationPage>());
  }
  HostState& host() { return _tester.state<HostState>(ui::find::byType<Host>()); }
  bool pageShown() const { return _tester.elements(ui::find::byType<BestLocationPage>()).size() == 1; }

  std::map<std::string, int> latencies = {{"ru1", 10}, {"de1", 40}, {"de2", 45}, {"fr1", 60},
                                          {"us1", 65}, {"nl1", 70}, {"fi1", 150}};
  std::shared_ptr<LatencyScript> probe = std::make_shared<LatencyScript>();
  std::shared_ptr<DownloadScript> downloads = std::make_shared<DownloadScript>();
  std::shared_ptr<BestLocationController> controller;
  async::Completer<BestLocationSetup> setupDone;
  async::Completer<std::optional<DirectCountry>> homeDone;
  // The controller's creator test.
  bool current = true;
  int setupRetries = 0;
  int homeReloads = 0;
  std::vector<Taken> taken;
};

}  // namespace korvel::app::page_testing
