#pragma once

// NopayViewInputs: everything a home view is built from, as one value: the controller's
// state, what the feed holds of the current pick, the held offer and the engine's own flags.
// The engine fills it; the builder (buildNopayHomeView) reads nothing else.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/features/nopay/engine/view/nopay_home_view.h"
#include "app/features/nopay/events/feed/nopay_chip_state.h"
#include "app/features/nopay/models/replies/nopay_connect.h"
#include "app/features/nopay/models/replies/nopay_start.h"
#include "app/features/nopay/offer/nopay_offer_state.h"
#include "app/features/nopay/state/machine/nopay_busy.h"
#include "app/features/nopay/state/machine/nopay_state.h"

namespace korvel::app {

struct NopayViewInputs {
  // The controller.
  NopayState state;
  NopayBusy busy = NopayBusy::none;
  std::optional<std::int64_t> remainingSeconds;
  // The controller's keep card is open and the end is not suppressed.
  bool keepCardDue = false;
  bool endSuppressed = false;

  // The feed (pointers into it, valid while the view is built).
  const NopayStart* start = nullptr;
  const NopayConnect* connect = nullptr;
  std::map<NopayCheckCategory, NopayChipState> checkResults;
  // The feed's pick view for the user's country code and name.
  std::function<NopayPickView(std::string code, std::string name)> pickView;
  // The route checks know where to check home-direct access.
  bool localDirectTarget = false;

  // The held offer, already checked against the offer service's current scope.
  const NopayOfferState* offer = nullptr;
  // The platform's store word (empty here) and the UI language ("en" when empty).
  std::string store;
  std::string language;

  // The engine's flags.
  bool signedIn = false;
  // The account's own VPN services, as the home page last counted them.
  int ownVpns = 0;
  bool handedOver = false;
  bool tunnelOff = false;
  bool turningOff = false;
  bool applying = false;
  std::optional<NopayPlace> pendingPlace;
  std::optional<NopayHomeStage> stageOverride;
  bool permissionDenied = false;
  std::optional<NopaySysextIssue> sysextIssue;
  bool pairTried = false;
  int singlesProbed = 0;
  std::optional<std::string> endShownMark;
  std::optional<NopayIpv6State> ipv6;
  std::optional<bool> ipv6Profile;
  std::optional<time::WallTime> endsAt;
  std::optional<std::int64_t> switchWaitSeconds;
  // The view of flows B and C for the flow and the minutes; empty: none.
  std::function<std::shared_ptr<const NopayBcView>(NopayFlow, std::optional<std::int64_t>)> bcView;
};

NopayHomeView buildNopayHomeView(const NopayViewInputs& in);

}  // namespace korvel::app
