#pragma once

// The state of BestLocationPage, shared by the page's views (intro, measuring, results,
// home-direct card and note), which are free functions reading and changing it.
//
//   ui::WidgetPtr measuringView(detail::BestLocationPageState& page, const toolkit::l10n::Localizations& texts);
//   page.setMode(BestLocationMode::single);        // also remembered by the controller
//   page.setHomeDirect(false);                     // rebuilds
//   page.pickNew(latency);                         // the opener's callback, with homeDirectOn()
//
// The setup and the home country arrive as asynchronous operations; each acceptance has its
// own generation and is dropped unless it is the latest, the page is mounted, the controller
// is the same and still current.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/features/best_location/controller/best_location_controller.h"
#include "app/features/best_location/page/best_location_page.h"
#include "app/features/best_location/setup/best_location_setup.h"
#include "app/models/vpn_package_model.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app::detail {

class BestLocationPageState final : public toolkit::ui::State<BestLocationPage> {
 public:
  void initState() override;
  void didUpdateWidget(const BestLocationPage& oldWidget) override;
  void dispose() override;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) override;

  BestLocationController& controller() const { return *widget().props.controller; }
  const std::shared_ptr<BestLocationController>& controllerPtr() const { return widget().props.controller; }

  // The selected mode: at first use the controller's remembered one, else pair mode.
  BestLocationMode mode();
  // Sets the mode here and in the controller, and rebuilds.
  void setMode(BestLocationMode mode);

  bool homeDirect() const { return _homeDirect; }
  void setHomeDirect(bool on);

  const std::optional<BestLocationSetup>& setup() const { return _setup; }
  // No setup accepted yet.
  bool preparing() const { return !_setup.has_value(); }
  bool setupFailed() const { return _setupFailed; }
  int setupGeneration() const { return _setupGeneration; }
  // The try-again control of the setup line: new home and setup operations from the opener.
  void retrySetup();

  bool ignoreOwned() const { return _ignoreOwned; }
  void toggleIgnoreOwned();
  const std::set<std::string>& pickedExtras() const { return _pickedExtras; }
  void toggleExtra(const std::string& locationText);

  // The owned package ids as the views count them: none while ignoreOwned, else the setup's.
  std::set<std::string> owned() const;
  bool isOwned(const LocationLatency& location) const;
  // The home country, named as the catalogue names it when a catalogue country has its code;
  // none unless the controller is current.
  std::optional<DirectCountry> home() const;
  // What every callback receives: the switch is on and the home country is known.
  bool homeDirectOn() const { return _homeDirect && home().has_value(); }
  std::vector<RuleCountry> ruleCountries() const;

  // The opener's callbacks, with the home-direct flag as it is now.
  void pickNew(const LocationLatency& location);
  void useOwned(const LocationLatency& location);
  void takePair(BestLocationPairChoice choice);

  // The controller's start: `reuse` false for every re-measure link.
  void start(bool reuse);
  // Whether the page is still shown with this controller (for asynchronous work and
  // notices that outlive a build).
  bool showsController(const BestLocationController* controller) const;

  // The UI language of the last build (for catalogue names).
  const std::string& language() const { return _language; }

  // Rebuilds (after the controller's rows or leg choices changed in place).
  void changed();

 private:
  void subscribe();
  void unsubscribe();
  void onChange();
  void acceptSetup(toolkit::async::Future<BestLocationSetup> operation);
  void acceptHome(toolkit::async::Future<std::optional<DirectCountry>> operation);

  std::optional<BestLocationMode> _mode;
  bool _homeDirect = true;
  std::optional<BestLocationSetup> _setup;
  std::optional<DirectCountry> _acceptedHome;
  bool _setupFailed = false;
  int _setupGeneration = 0;
  int _homeGeneration = 0;
  bool _ignoreOwned = false;
  std::set<std::string> _pickedExtras;
  std::string _language = "en";

  toolkit::async::ListenerHandle _controllerListener;
  toolkit::async::ListenerHandle _cacheListener;
  // The controller the subscription was made on.
  std::shared_ptr<BestLocationController> _subscribed;
};

}  // namespace korvel::app::detail
