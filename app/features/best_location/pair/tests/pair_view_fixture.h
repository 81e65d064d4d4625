/*
 * Provides a measured controller, a host widget for the view and helpers that find and tap widgets
 * by key. A test calls measure first, which creates the controller and pumps its run to the end,
 * and then showPair, which mounts the host around that controller. Callbacks from the view either
 * change the host's state and rebuild it or append to a record that the fixture shares, where the
 * test reads them. Preferences, latency cache and vantage sources are static state, so they are
 * set both before and after each test.
 */
#pragma once

// PairViewFixture: the pair view as the best-location page shows it, over a real
// BestLocationController that measured a small catalogue through a scripted latency probe on
// the tester's virtual time. A host widget keeps what the page keeps (the owned toggle, the
// picked extras, the home-direct switch), rebuilds on the view's callbacks and records every
// route handed to onPair.
//
//   measure({{"home", 12}, {"de1", 30}});      // package id -> latency (absent: no answer)
//   showPair({.setup = {.ownedPackageIds = {"de1"}}});
//   tester.tap(find::byKey(key(PairView::kTakeKey)));

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/features/best_location/controller/best_location_controller.h"
#include "app/features/best_location/pair/pair_view.h"
#include "app/features/best_location/pair/tests/pair_samples.h"
#include "app/features/best_location/probes/https_download_probe.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/locations/location_probe.h"
#include "app/services/locations/location_rtt_cache.h"
#include "app/services/locations/rtt_vantage.h"
#include "app/services/preferences/preferences.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"

namespace korvel::app::pair_testing {

namespace ui = toolkit::ui;

inline ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Answers each package's latency after 50 ms of virtual time; none for a package without one.
class LatencyScript final : public LocationProbe {
 public:
  // Hands over only the id, which is all the script needs to find its answer.
  toolkit::async::Task<std::optional<time::Duration>> measure(VpnPackage package) override { return run(this, package.id); }
  void close() override {}
  // Milliseconds by package id. A missing id means no answer, whereas 0 would be a real latency of
  // 0 ms.
  std::map<std::string, int> ms;

 private:
  // Static, with the id by value, because a coroutine keeps copies of its parameters: the string
  // outlives the call to measure. The probe itself is held by a bare pointer and has to live until
  // the task ends.
  static toolkit::async::Task<std::optional<time::Duration>> run(LatencyScript* self, std::string id) {
    co_await toolkit::async::delay(std::chrono::milliseconds(50));
    // The lookup follows the delay, so a change to the map during those 50 ms still affects the
    // answer.
    const auto found = self->ms.find(id);
    if (found == self->ms.end()) co_return std::nullopt;
    co_return std::chrono::milliseconds(found->second);
  }
};

struct HostArgs {
  BestLocationSetup setup;
  std::optional<DirectCountry> home;
  // Counts only together with a home country; without one the view gets the switch as off,
  // whatever this says.
  bool homeDirect = true;
};

// What the page would hand the view, and what came back.
struct HostRecord {
  // Grows in call order and is not emptied by the host, so the latest route is at the back.
  std::vector<BestLocationPairChoice> pairs;
  std::vector<BestLocationMode> modes;
};

struct PairHostProps {
  ui::KeyRef key;
  std::shared_ptr<BestLocationController> controller;
  HostArgs args;
  // Must be set: the callbacks write through it without a check.
  std::shared_ptr<HostRecord> record;
};

class PairHost final : public ui::PropsWidget<PairHost, ui::StatefulWidget, PairHostProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<ui::StateBase> createState() const override;
};

// Its fields are public so that a test can preset or inspect them through the fixture. After a
// direct change, setState is needed for the view to see it.
class PairHostState final : public ui::State<PairHost> {
 public:
  bool ignoreOwned = false;
  // Location texts such as "loc-fr1", not package ids.
  std::set<std::string> picked;

  ui::WidgetPtr build(ui::BuildContext&) override {
    const PairHostProps& p = widget().props;
    // The callbacks capture this copy of the pointer, which keeps the record alive without relying
    // on the props reference, valid only as long as its widget.
    std::shared_ptr<HostRecord> record = p.record;
    return ui::SingleChildScrollView::create({
        .child = ui::Padding::create({
            .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(16)),
            .child = PairView::create({
                .controller = p.controller,
                .setup = p.args.setup,
                .home = p.args.home,
                .homeDirectOn = p.args.homeDirect && p.args.home.has_value(),
                .ignoreOwned = ignoreOwned,
                .pickedExtras = picked,
                .onPair = [record](const BestLocationPairChoice& route) { record->pairs.push_back(route); },
                .onToggleOwned = [this] { setState([this] { ignoreOwned = !ignoreOwned; }); },
                .onToggleExtra =
                    [this](const std::string& text) {
                      // The text is captured by value, so the inner function does not depend on
                      // the string the view passed by reference.
                      setState([this, text] {
                        // erase returns how many entries it removed, which makes this a toggle:
                        // "loc-fr1" in the set gives 1 and is gone; on the next tap it gives 0 and
                        // is inserted again.
                        if (!picked.erase(text)) picked.insert(text);
                      });
                    },
                .onSetMode = [record](BestLocationMode mode) { record->modes.push_back(mode); },
                .onChanged = [this] { setState([] {}); },
            }),
        }),
    });
  }
};

// Defined down here because make_shared needs the complete PairHostState, which in turn derives
// from a template over PairHost; inline because several tests may include this header.
inline std::shared_ptr<ui::StateBase> PairHost::createState() const { return std::make_shared<PairHostState>(); }

class PairViewFixture : public ::testing::Test {
 protected:
  PairViewFixture() {
    Preferences::setStorage(nullptr);
    LocationRttCache::reset();
    RttVantage::setSources({.fingerprint = [] { return toolkit::async::makeReadyFuture(std::optional<std::string>("eth0")); },
                            .controllerConnected = [] { return false; },
                            .interfaceNames = [] {
                              return toolkit::async::makeReadyFuture(std::vector<std::string>{"eth0"});
                            }});
  }
  // The order matters: the tree goes first so that the view releases the controller, then the
  // controller is disposed and dropped, and the tester gets to finish remaining work before the
  // static sources and the cache are replaced.
  ~PairViewFixture() override {
    tester.pumpWidget(ui::SizedBox::create({}));
    // Null when the test never called measure.
    if (controller) controller->dispose();
    controller.reset();
    tester.idle();
    RttVantage::setSources({});
    LocationRttCache::reset();
    Preferences::setStorage(nullptr);
  }

  // The client's country "ru" with "home"; abroad de (de1, de2), nl, fr, pl, se, one package
  // each unless named; then a run measured with `ms`.
  void measure(std::map<std::string, int> ms, std::vector<VpnCountry> countries = {}) {
    // An empty list stands for the default catalogue, so a run over no countries cannot be asked
    // for this way.
    if (countries.empty()) countries = defaultCatalogue();
    probe->ms = std::move(ms);
    controller = std::make_shared<BestLocationController>(
        countries,
        std::make_shared<HttpsDownloadProbe>(
            HttpsDownloadProbeArgs{.accountScope = captureAccountRequestScope(MyApiAccountClient::instance())}),
        probe, BestLocationControllerArgs{.clientCountryId = "ru"});
    controller->setMode(BestLocationMode::entryAndExit);
    toolkit::async::Future<void> run = controller->start();
    // Up to 200 steps of 100 ms, or 20 seconds of virtual time, ending early once the run is
    // ready. A run that hangs is caught by the check that follows.
    for (int i = 0; i < 200 && !run.isReady(); ++i) tester.pump(std::chrono::milliseconds(100));
    // A failed ASSERT leaves only this helper; the calling test goes on unless it checks for the
    // failure itself.
    ASSERT_TRUE(run.isReady());
    ASSERT_EQ(controller->phase(), BestLocationPhase::done);
  }

  static std::vector<VpnCountry> defaultCatalogue() {
    std::vector<VpnCountry> countries;
    auto add = [&](const std::string& id, std::vector<std::string> packages, bool recommended = false) {
      VpnCountry c = pair_samples::country(id, recommended);
      for (const std::string& p : packages) c.packages.push_back(pair_samples::package(p));
      // The first package named becomes the default, de1 for "de", so the list passed in must not
      // be empty.
      c.defaultPackageId = c.packages.front().id;
      countries.push_back(std::move(c));
    };
    add("ru", {"home"});
    add("de", {"de1", "de2"});
    add("nl", {"nl1"});
    add("fr", {"fr1"});
    add("pl", {"pl1"});
    add("se", {"se1"});
    return countries;
  }

  // Needs a controller from measure. Every call passes the same record, so routes from an earlier
  // showing stay in it.
  void showPair(HostArgs args, std::shared_ptr<const toolkit::l10n::Localizations> texts) {
    tester.pumpWidget(widget_testing::app(
        PairHost::create({.controller = controller, .args = std::move(args), .record = record}), std::move(texts)));
    tester.pumpAndSettle();
  }

  bool shows(const std::string& name) { return !tester.elements(ui::find::byKey(key(name))).empty(); }
  // Checks for the key first, so that a missing widget is reported by name, and settles afterwards
  // so that the effects of the tap are in the tree when it returns.
  void tapKey(const std::string& name) {
    ASSERT_TRUE(shows(name)) << name;
    tester.tap(ui::find::byKey(key(name)));
    tester.pumpAndSettle();
  }
  // The reference is good only while the host stays mounted; fetch it again after the tree was
  // replaced.
  PairHostState& host() { return tester.state<PairHostState>(ui::find::byType<PairHost>()); }

  // Members are destroyed in reverse order, so the tester must stay first: the scope below refers
  // to its executor and has to end before it.
  ui::WidgetTester tester{ui::WidgetTesterOptions{.size = {400, 2400}}};
  toolkit::async::Executor::Scope scope{tester.executor()};
  // Shared with the controller, so the latencies that measure writes here are the ones its run
  // reads.
  std::shared_ptr<LatencyScript> probe = std::make_shared<LatencyScript>();
  std::shared_ptr<BestLocationController> controller;
  std::shared_ptr<HostRecord> record = std::make_shared<HostRecord>();
};

}  // namespace korvel::app::pair_testing
