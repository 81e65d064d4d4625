#pragma once

// The location source over the real live engine on a running single-route trial (the engine's
// own running world): Berlin, Frankfurt and Warsaw as the start answer's singles, Berlin the
// exit in use, and a page in a widget tester on the same clock for the calls that need one.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/engine/engine/tests/running_engine_world.h"
#include "app/features/nopay/settings/engine_source/nopay_engine_location_source.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app::engine_source_testing {

namespace ui = toolkit::ui;
namespace async = toolkit::async;

inline std::shared_ptr<const Candidate> single(std::string cid, std::string country, std::string countryName,
                                               std::string city, std::string region, std::int64_t rttMs) {
  auto c = std::make_shared<Candidate>();
  c->cid = std::move(cid);
  c->country = std::move(country);
  c->countryName = std::move(countryName);
  c->cityName = std::move(city);
  c->region = std::move(region);
  c->rttHintMs = rttMs;
  c->host = "127.0.0.1";
  if (!c->region.empty()) c->probeUrl = "https://127.0.0.1:9/" + c->cid;
  return c;
}

class EngineSourceTest : public engine_testing::RunningEngineTest {
 protected:
  // Runs the trial with `switchesLeft` switches and Berlin in use.
  void runTrialOn(std::int64_t switchesLeft = 2, bool unlimited = false) {
    NopayStart answer = startAnswer();
    answer.trialSecret = engine_testing::kIssuedSecret;
    answer.singles = singles;
    NopayPickResult picked = won();
    picked.confirm->status.exit = std::make_shared<const NopayRouteNode>(NopayRouteNode{.cid = "c-ber"});
    picked.confirm->status.switchesLeft = switchesLeft;
    picked.confirm->status.switchesUnlimited = unlimited;
    TrialStatus later = picked.confirm->status;

    native->state.connected = true;
    feed->onStart(answer);
    feed->onConnect(engine_testing::connectWith("conn-1"));
    api->starts.value(answer);
    picker->results.value(picked);
    const NopayStartResult started = await(engine->start("att-1", false));
    ASSERT_EQ(started.kind, NopayStartResultKind::connected) << nameOf(started.kind);
    api->statuses.always(later);
    ASSERT_EQ(engine->view().stage, NopayHomeStage::running) << nameOf(engine->view().stage);
  }

  // A mounted element to apply from.
  ui::BuildContext& page() {
    if (!_shown) {
      tester.pumpWidget(ui::SizedBox::create({.key = ui::ValueKey<std::string>::make("page")}));
      _shown = true;
    }
    return tester.element(ui::find::byKey(ui::ValueKey<std::string>::make("page")));
  }
  void removePage() { tester.pumpWidget(ui::SizedBox::create({})); }

  // Berlin (fastest), Frankfurt, Warsaw; in that order as options.
  std::vector<std::shared_ptr<const Candidate>> singles = {
      single("c-ber", "DE", "Germany", "Berlin", "ber-1", 20), single("c-fra", "DE", "Germany", "Frankfurt", "fra-1", 30),
      single("c-waw", "PL", "Poland", "Warsaw", "waw-1", 40)};
  std::shared_ptr<NopayEngineLocationSource> source = NopayEngineLocationSource::create({.engine = engine});
  ui::WidgetTester tester{clock, ui::WidgetTesterOptions{}};

 private:
  bool _shown = false;
};

}  // namespace korvel::app::engine_source_testing
