#pragma once

// BestLocationPage: the screen on which the user measures the catalogue's locations and
// takes the best one, either one location (single mode) or a route of an entry and exits
// (pair mode). It drives the opener's BestLocationController and shows a view per phase:
// intro, measuring (or the download progress), done (the preparing view until a setup is
// accepted, then the single-mode or pair view) and failed.
//
//   auto page = BestLocationPage::create({
//       .controller = controller,                  // the opener's; outlives the page
//       .setup = prepareSetup(), .home = loadHome(),
//       .reloadHome = [&] { return loadHome(); }, .prepareSetup = [&] { return prepareSetup(); },
//       .onPickNew = pickNew, .onUseOwned = useOwned, .onPair = takeRoute});
//   navigator.pushToRight(page, "Best Location Page");
//
// The page orders nothing and never closes itself: it hands the choice to one of the three
// callbacks and the opener closes it; the top bar's back control closes it without a choice.
// What must survive a closed page (the mode, the leg choices, the custom exit rows, the
// results) lives in the controller. While the page is open the automatic speed test stays
// off (SpeedTestGate); closing it while measuring cancels the test.
//
// A rebuild with a different controller starts afresh with the new setup and home
// operations; with the same controller new operations are not looked at.

#include <functional>
#include <memory>
#include <optional>

#include "app/features/best_location/controller/best_location_controller.h"
#include "app/features/best_location/setup/best_location_setup.h"
#include "app/models/vpn_package_model.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct BestLocationPageProps {
  toolkit::ui::KeyRef key;
  std::shared_ptr<BestLocationController> controller;
  // What the opener prepares; a failure shows the setup line with its retry.
  toolkit::async::Future<BestLocationSetup> setup;
  // The user's home country; none when unknown. A failure leaves it unknown.
  toolkit::async::Future<std::optional<DirectCountry>> home;
  // New operations like `home` and `setup`, for the retry of the preparation. A function that
  // throws counts as a failed operation.
  std::function<toolkit::async::Future<std::optional<DirectCountry>>()> reloadHome;
  std::function<toolkit::async::Future<BestLocationSetup>()> prepareSetup;
  BestLocationPickCallback onPickNew;
  BestLocationPickCallback onUseOwned;
  BestLocationPairCallback onPair;
};

class BestLocationPage final
    : public toolkit::ui::PropsWidget<BestLocationPage, toolkit::ui::StatefulWidget, BestLocationPageProps> {
 public:
  // Route name under which the opener pushes the page.
  static constexpr const char* kRouteName = "Best Location Page";

  static constexpr const char* kStartKey = "best-location-start";
  static constexpr const char* kRetryKey = "best-location-retry";
  static constexpr const char* kModeSingleKey = "best-location-mode-single";
  static constexpr const char* kModePairKey = "best-location-mode-pair";
  static constexpr const char* kFullSpeedKey = "best-location-full-speed";
  static constexpr const char* kEarlierKey = "best-location-earlier";
  static constexpr const char* kEarlierRowKeyPrefix = "best-location-earlier-";
  static constexpr const char* kBenefitsKey = "best-location-benefits";
  static constexpr const char* kPreparingKey = "best-location-preparing";
  static constexpr const char* kSetupRetryKey = "best-location-setup-retry";
  static constexpr const char* kHomeDirectKey = "best-location-home-direct";
  static constexpr const char* kHomeDirectSwitchKey = "best-location-home-direct-switch";
  static constexpr const char* kHomeDirectNoteKey = "best-location-home-direct-note";
  static constexpr const char* kHomeDirectNoteSwitchKey = "best-location-home-direct-note-switch";
  static constexpr const char* kProgressKey = "best-location-progress";
  static constexpr const char* kCancelSpeedKey = "best-location-cancel-speed";
  static constexpr const char* kOwnedFitKey = "best-location-owned-fit";
  static constexpr const char* kUseOwnedKey = "best-location-use-owned";
  static constexpr const char* kChoiceKeyPrefix = "best-location-choice-";
  static constexpr const char* kSwitchToPairKey = "best-location-switch-to-pair";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
