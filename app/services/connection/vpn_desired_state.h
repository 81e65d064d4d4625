#pragma once

// VpnDesiredState: the service and protocol whose tunnel the customer wants up, in memory
// and in the preferences "vpn.desired.service_id", "vpn.desired.protocol" (the kind's
// stored name) and "vpn.desired.since_ms" (wall-clock milliseconds). A successful connect
// remembers it; a stop by the customer, sign-out, an account switch or deletion, an expired
// session, a raw or split connect forget it; a tunnel that went down otherwise leaves it, so
// the app can bring the tunnel back.
//
//   VpnDesiredState::remember("svc-1", VPNProtocolType::wireguard, [=] { return current(); });
//   bool had = co_await VpnDesiredState::forget("disconnect_user");
//   std::optional<VpnWish> w = co_await VpnDesiredState::restoreTarget();   // at launch
//
// The memory copy changes at once; every preference read and write runs in one serial
// chain, so a forget issued after a remember always lands after it. The memory copy is not
// loaded at start: it comes back only through the connect a restore starts. Preference
// failures never escape: each operation logs a line and answers its neutral value.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/services/protocols/vpn_protocol_type.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

struct VpnWish {
  VPNProtocolType protocol;
  std::string serviceId;
  friend bool operator==(const VpnWish&, const VpnWish&) = default;
};

class VpnDesiredState {
 public:
  static constexpr const char* kServiceIdKey = "vpn.desired.service_id";
  static constexpr const char* kProtocolKey = "vpn.desired.protocol";
  static constexpr const char* kSinceKey = "vpn.desired.since_ms";

  // Nothing for an empty id; otherwise, in the chain and while `stillCurrent` (when given)
  // answers true, sets the memory copy, clears the resume mark and writes the three keys.
  static toolkit::async::Future<void> remember(std::string serviceId, VPNProtocolType protocol,
                                               std::function<bool()> stillCurrent = nullptr);
  // Clears the memory copy at once, then removes the stored wish; true when one was stored.
  static toolkit::async::Future<bool> forget(std::string reason);
  // Drops a wish whose service is not among the account's ids; true when the stored one went.
  static toolkit::async::Future<bool> forgetUnlessListed(std::vector<std::string> serviceIds);
  // The stored wish, when its service id is set and its kind's name is known; a stored name
  // no kind carries removes the wish.
  static toolkit::async::Future<std::optional<VpnWish>> restoreTarget();

  // The memory copy, when both parts are set.
  static std::optional<VpnWish> sessionWish();
  static bool wanted() { return sessionWish().has_value(); }
  static bool sessionResumeEligible() { return _resumeEligible; }
  // Marks the session resumable by the app, only while a wished service is in memory.
  static void markSessionResumeEligible();
  static toolkit::async::Future<bool> sessionWishSurvivesOutsideStops() {
    return toolkit::async::makeReadyFuture(_wishServiceId.has_value());
  }
  static bool persists() { return true; }

  static std::optional<std::string> _wishServiceId;
  static std::optional<VPNProtocolType> _wishProtocol;
  static bool _resumeEligible;

  // A fresh process's state; writes still queued are dropped (tests).
  static void reset();
};

}  // namespace korvel::app
