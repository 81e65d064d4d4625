#pragma once

// What the engine hands the controller to start a test drive, and what the start answers.
//
//   NopayStartOutcome out = co_await controller->startTrial({.offer = offer, .attemptId = id});
//   if (out.kind == NopayStartOutcomeKind::connected) ...   // out.pickResult holds the route

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/features/nopay/api/client/nopay_error.h"
#include "app/features/nopay/models/requests/nopay_start_request.h"
#include "app/features/nopay/offer/records/nopay_offer.h"
#include "app/features/nopay/pick/picker/nopay_pick_input.h"
#include "app/features/nopay/pick/picker/nopay_pick_result.h"
#include "app/models/other_vpn_detection.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

struct NopayStartParams {
  // Its offer id, flow and arm are used.
  std::shared_ptr<const NopayOffer> offer;
  NopayPriceShown priceShown;
  // The engine's id of this attempt; the outbox's current attempt id when it is a repeat.
  std::string attemptId;
  // The user already accepted a warning about another VPN for this attempt.
  bool otherVpnAccepted = false;
  NopayPickPlanner planner;
  // A fresh offer, asked for once when the server calls the offer stale.
  std::function<toolkit::async::Future<std::shared_ptr<const NopayOffer>>()> refreshOffer;
};

// In this order: the route runs; the server refused; (another VPN: never answered by the
// controller); no route; no API base answered; a start, pick or stop already runs.
enum class NopayStartOutcomeKind { connected, refused, otherVpn, pickFailed, unreachable, busy };

struct NopayStartOutcome {
  NopayStartOutcomeKind kind = NopayStartOutcomeKind::busy;
  std::optional<NopayError> error;
  std::optional<NopayPickResult> pickResult;
  std::optional<OtherVpnDetection> otherVpn;
};

}  // namespace korvel::app
