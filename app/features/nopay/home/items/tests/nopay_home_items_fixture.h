#pragma once

// What the home items' tests share: a home view of a test drive in a given stage and flow,
// and a scripted engine whose views a small card host draws, as the home page draws its card
// anew for each view the engine publishes.

#include <functional>
#include <memory>
#include <string>

#include "app/features/nopay/engine/engine/tests/scripted_engine.h"
#include "app/features/nopay/flow_bc/live/nopay_bc_view.h"
#include "app/features/nopay/home/items/nopay_trial_card.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app::home_items_testing {

inline NopayHomeView viewAt(NopayHomeStage stage, bool signedIn = false) {
  NopayHomeView v;
  v.stage = stage;
  v.signedIn = signedIn;
  v.minutes = 15;
  v.look = NopayTunnelLook::connected;
  v.remainingSeconds = 754;
  v.exit = NopayPlace{.country = "FI", .countryName = "Finland", .cityName = "Helsinki"};
  v.homeCountryName = "Kazakhstan";
  return v;
}

inline NopayHomeView withBc(NopayHomeView v, NopayFlow flow, NopayBcView bc = {}) {
  bc.flow = flow;
  v.flow = flow;
  v.bcView = std::make_shared<const NopayBcView>(bc);
  return v;
}

inline toolkit::ui::KeyRef key(const char* name) { return toolkit::ui::ValueKey<std::string>::make(name); }

// The taps the card hands on.
struct CardTaps {
  int action = 0;
  int link = 0;
  int card = 0;
};

struct EngineCardProps {
  toolkit::ui::KeyRef key;
  engine_testing::ScriptedNopayEngine* engine = nullptr;
  CardTaps* taps = nullptr;
};

// The trial card of the engine's current view, redrawn whenever the engine tells a change.
class EngineCard final
    : public toolkit::ui::PropsWidget<EngineCard, toolkit::ui::StatefulWidget, EngineCardProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

class EngineCardState final : public toolkit::ui::State<EngineCard> {
 public:
  void initState() override {
    _listener = widget().props.engine->addListener([this] { setState(); });
  }
  void dispose() override { widget().props.engine->removeListener(_listener); }
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext&) override {
    CardTaps* taps = widget().props.taps;
    return NopayTrialCard::create({.view = widget().props.engine->view(),
                                   .onAction = [taps] { ++taps->action; },
                                   .onChangePlace = [taps] { ++taps->link; },
                                   .onPlace = [taps] { ++taps->card; }});
  }

 private:
  toolkit::async::ChangeNotifier::ListenerId _listener = 0;
};

inline std::shared_ptr<toolkit::ui::StateBase> EngineCard::createState() const {
  return std::make_shared<EngineCardState>();
}

}  // namespace korvel::app::home_items_testing
