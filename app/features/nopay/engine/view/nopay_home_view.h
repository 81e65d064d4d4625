#pragma once

// NopayHomeView: the one immutable record through which the home screen, its hooks, the
// keep-and-buy flow and the test drive's screens see the test drive: its stage on the home
// screen, how the power ring looks, the route's places, the time left, the switches allowed,
// the check chips, the prices and how it ended. The engine builds a new one after every
// change; a view never changes.
//
//   NopayHomeView v = engine.view();
//   if (v.stage == NopayHomeStage::running && v.isPair()) showPair(v.exit, *v.entry);
//   NopayHomeView::hidden();   // the view of an engine without a test drive

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/features/nopay/checkout/cart/nopay_place.h"
#include "app/features/nopay/checks/nopay_check_category.h"
#include "app/features/nopay/events/feed/nopay_chip_state.h"
#include "app/features/nopay/events/feed/nopay_pick_view.h"
#include "app/features/nopay/models/enums/nopay_reply_words.h"
#include "app/features/nopay/models/replies/nopay_trial_status.h"
#include "app/features/nopay/price/nopay_price_strings.h"
#include "lib/time/clock.h"

namespace korvel::app {

// In this order.
enum class NopayHomeStage { hidden, offer, picking, running, vpnOff, failed, offline, apiDown, returnWindow };
enum class NopayTunnelLook { idle, connecting, connected, disconnecting };
// A system-extension problem of the last start or tunnel start, on platforms whose tunnel
// runs in one.
enum class NopaySysextIssue { approval, location };

std::string_view nameOf(NopayHomeStage stage);
std::string_view nameOf(NopayTunnelLook look);
// "sysext_approval", "sysext_location".
std::string_view wireName(NopaySysextIssue issue);
// The issue a tunnel outcome's error code stands for, else none.
std::optional<NopaySysextIssue> nopaySysextIssueFor(std::optional<std::string_view> errorCode);

struct NopayChip {
  NopayCheckCategory category = NopayCheckCategory::foreign;
  NopayChipState state = NopayChipState::pending;

  friend bool operator==(const NopayChip&, const NopayChip&) = default;
};

struct NopayPairSwitchView {
  std::string entryCountry;
  std::string entryCountryName;
  // The entry lies in the user's own country.
  bool home = false;

  friend bool operator==(const NopayPairSwitchView&, const NopayPairSwitchView&) = default;
};

struct NopayEndInfo {
  // "expired", "stopped", "traffic_cap" or "revoked".
  std::string reason;
  bool unseen = false;
  std::optional<time::WallTime> endedAt;
  std::int64_t usedSeconds = 0;

  friend bool operator==(const NopayEndInfo&, const NopayEndInfo&) = default;
};

// The view of flows B and C belongs to their screens; the home view only carries it.
struct NopayBcView;

struct NopayHomeView {
  bool permissionDenied = false;
  std::optional<std::string> sysextIssue;
  bool entryHome = false;
  std::optional<NopayPairSwitchView> pairSwitch;
  NopayFlow flow = NopayFlow::a;
  std::shared_ptr<const NopayBcView> bcView;
  NopayHomeStage stage = NopayHomeStage::hidden;
  bool signedIn = false;
  NopayTunnelLook look = NopayTunnelLook::idle;
  std::optional<std::int64_t> remainingSeconds;
  std::optional<time::WallTime> endsAt;
  NopayPlace exit;
  std::optional<NopayPlace> entry;
  bool localDirect = false;
  std::optional<NopayIpv6State> ipv6;
  bool ipv6Pending = false;
  std::string homeCountryName;
  std::string homeCountryCode;
  std::vector<NopayChip> chips;
  NopayPickView pick;
  std::optional<NopayPlace> switchingTo;
  bool pairTried = false;
  int singlesProbed = 0;
  std::optional<std::int64_t> usedSeconds;
  bool bonusAvailable = false;
  bool bonusGranted = false;
  std::int64_t switchesLeft = 2;
  bool switchesUnlimited = false;
  std::optional<std::int64_t> switchWaitSeconds;
  std::optional<NopayPriceStrings> prices;
  std::int64_t minutes = 10;
  std::optional<NopayEndInfo> endInfo;

  // The constant view of an engine without a test drive.
  static const NopayHomeView& hidden();

  // The entry place exists and names a country or a city.
  bool isPair() const;
  std::optional<NopayChip> firstFailed() const;
  // Chips in state ok or applied.
  int chipsOk() const;
  // Chips no longer pending.
  int chipsDone() const;
};

}  // namespace korvel::app
