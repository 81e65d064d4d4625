#pragma once

// PairView: the best-location page's pair mode: the proposed route of an entry
// ("best-location-entry"), an exit ("best-location-exit"), up to three more exits to pick
// ("best-location-extra-<location>"), the custom exits (CustomExitsSection), the owned
// toggle ("best-location-owned-toggle"), the home-direct note, the take button
// ("best-location-take-pair", "best_location_buy_n" for the count to buy) or the use
// button ("best-location-use-owned-pair", when everything is owned), the switch to single
// mode ("best-location-switch-to-single") and the re-measure link.
//
//   PairView::create({.controller = controller, .setup = *setup, .home = home,
//                     .homeDirectOn = homeDirectOn, .ignoreOwned = ignoreOwned,
//                     .pickedExtras = pickedExtras, .speedSummary = summary,
//                     .homeDirectNote = note, .retryLink = retry,
//                     .onPair = onPair, .onToggleOwned = flipOwned, .onToggleExtra = flipExtra,
//                     .onSetMode = setMode, .onChanged = rebuild})
//
// The route is computed on every build from the controller's outcome (pair_route.h). A leg's
// change pill ("best-location-change-<title>") opens the pick sheet; the pick is stored in
// the controller (pairEntryId / pairExitId), so it survives a new test and a new opening.
// The view keeps no route state of its own: the page owns the owned toggle, the picked
// extras and the home-direct switch and rebuilds the view after each callback.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/features/best_location/controller/best_location_controller.h"
#include "app/features/best_location/controller/location_latency.h"
#include "app/features/best_location/setup/best_location_setup.h"
#include "app/models/vpn_package_model.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct PairViewProps {
  toolkit::ui::KeyRef key;
  std::shared_ptr<BestLocationController> controller;
  // The accepted setup: owned package ids and rule countries.
  BestLocationSetup setup;
  // The home country as the page knows it; none when unknown.
  std::optional<DirectCountry> home;
  // The home-direct switch is on and the home country is known: what onPair receives, and
  // whether the country pickers leave the home country out.
  bool homeDirectOn = false;
  // Treat no location as owned.
  bool ignoreOwned = false;
  // The extra exits picked, by location text.
  std::set<std::string> pickedExtras;
  // Parts the page draws: the download-speed summary (null: none), the home-direct note and
  // the re-measure link.
  toolkit::ui::WidgetPtr speedSummary;
  toolkit::ui::WidgetPtr homeDirectNote;
  toolkit::ui::WidgetPtr retryLink;
  // The take and use buttons.
  BestLocationPairCallback onPair;
  std::function<void()> onToggleOwned;
  std::function<void(const std::string& locationText)> onToggleExtra;
  std::function<void(BestLocationMode)> onSetMode;
  // The controller's rows or leg choices changed.
  std::function<void()> onChanged;
};

class PairView final : public toolkit::ui::PropsWidget<PairView, toolkit::ui::StatefulWidget, PairViewProps> {
 public:
  static constexpr const char* kEntryKey = "best-location-entry";
  static constexpr const char* kExitKey = "best-location-exit";
  static constexpr const char* kExtraKeyPrefix = "best-location-extra-";
  static constexpr const char* kChangeKeyPrefix = "best-location-change-";
  static constexpr const char* kOwnedToggleKey = "best-location-owned-toggle";
  static constexpr const char* kTakeKey = "best-location-take-pair";
  static constexpr const char* kUseOwnedKey = "best-location-use-owned-pair";
  static constexpr const char* kSwitchToSingleKey = "best-location-switch-to-single";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;

  // The owned package ids the view counts: none while ignoreOwned, else the setup's.
  std::set<std::string> owned() const;
};

// The take button's label for n locations to buy: "best_location_buy_n.<category>" by the
// UI language's plural rules, where 1 is always "one" and the zero category takes "other"
// (a language without the form, English "two" say, takes its "other" form); {count} is n.
std::string buyLabel(const toolkit::l10n::Localizations& texts, int n);

}  // namespace korvel::app
