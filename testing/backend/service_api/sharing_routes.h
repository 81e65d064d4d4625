#pragma once

// SharingRoutes: sharing services with other people, the load of a shared service and the
// shared VPN capacity, kept in the shared state (module "sharing") so that what one call
// changed is what the next sees. The test account plays both sides: a claimed invitation
// becomes a share it gives ("shares") and one it receives ("incoming").
//
//   POST   /shares/invites {"scope","service_id"?,"email"?}  a pending invitation: {"invite_id","url"}
//                                       with the url ".../s/<token>" (inviteToken: 40 characters);
//                                       409 "share_limit" past the maximum (shares and pending
//                                       invitations), 409 "service_inactive" for a service the
//                                       account does not have, 400 for a bad scope
//   DELETE /shares/invites/{id}         the invitation is revoked for good; 404 unless pending
//   GET    /shares/preview?token=       the invitation's preview; 404 unknown or revoked, 409
//                                       "already_claimed", 410 "invite_expired"
//   POST   /shares/claim {"token"}      claims it: {"share_id","scope","service_ids"}; refusals as
//                                       for the preview
//   GET    /shares                      {"shares","invites" (pending only),"max"}: a share with
//                                       "grantee_email_masked" and "last_used_at" (null until
//                                       markShareUsed), an invitation with "invited_email_masked"
//   GET    /shares/incoming             {"shares"}: what the account receives
//   DELETE /shares/{id}                 ends a share given: {"rekey_recommended": true}; 404 unknown
//   DELETE /shares/incoming/{id}        leaves a share received; 404 unknown
//   GET    /services/{id}/load          {"status":"success","data":{"service_id","guests","seats_used",
//                                       "seats_total"}} from the shares of the service; 404 unknown
//   GET    /shared-vpn/capacity?pricing_id=   the capacity of the price (setCapacity); 400 without id
//   GET    /shared-vpn/capacity-requests/{id} a capacity request (addCapacityRequest); one made by
//                                       prepareCapacity answers its starting record for the first
//                                       polls, then the finished one; 404 unknown
//   DELETE /shared-vpn/capacity-requests/{id} cancels it for good; 404 unknown (and for later polls)
//
// Accounts: a caller with a session the account directory issued is that account; it lists
// only the shares it gives and the shares it receives, and its own invitation is refused
// with 409 "own_invite". A bearer the directory never issued (tests that make up tokens)
// stands for the test account playing both sides: it claims its own invitations and sees
// what such callers give and receive.
//
// Every route wants a bearer token (401 otherwise).

#include <cstdint>
#include <optional>
#include <string>

#include <functional>

#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class SharingRoutes final : public ServiceApiModule {
 public:
  static constexpr const char* kModule = "sharing";
  static constexpr int kDefaultMaxShares = 5;

  // The calling account: the client id of the session the directory issued for the
  // request's bearer, "" for any other bearer.
  using CallerLookup = std::function<std::string(const ReceivedRequest&, ServiceApiState&, const ServiceApiState::Lock&)>;

  explicit SharingRoutes(CallerLookup callerOf) : _callerOf(std::move(callerOf)) {}

  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // Test controls, on the shared state.
  // A share the account receives ({"id", "scope", "owner_email_masked", "services", "speed_limit",
  // "speed_limits"}); an absent "id" gets the next one. Answers the id.
  static std::int64_t addIncomingShare(ServiceApiState& state, json::Json share);
  // The guest of the share with this id used it at `at`: its "last_used_at" from then on.
  static void markShareUsed(ServiceApiState& state, std::int64_t shareId, time::WallTime at);
  // The most shares and pending invitations the account may have.
  static void setMaxShares(ServiceApiState& state, int max);
  // The token of the invitation with this id, as its link carries it.
  static std::string inviteToken(long long inviteId);
  // The invitation with this token has run out.
  static void expireInvite(ServiceApiState& state, const std::string& token);
  // The capacity answered for a price (the "data" object).
  static void setCapacity(ServiceApiState& state, const std::string& pricingId, json::Json capacity);
  // A capacity request ({"state", "ready", ...}); answers its id.
  static std::int64_t addCapacityRequest(ServiceApiState& state, json::Json request);
  // A seat preparation that progresses while it is polled.
  struct CapacityPreparation {
    // Polls answered with `waiting` before `done` is answered.
    int pollsUntilDone = 1;
    json::Json waiting = json::Json{{"state", "waiting"}, {"ready", false}, {"eta_minutes", 5}};
    json::Json done = json::Json{{"state", "waiting"}, {"ready", true}, {"available_now", 1}, {"max_available", 1}};
  };
  static std::int64_t prepareCapacity(ServiceApiState& state, CapacityPreparation preparation);
  // The polls a capacity request received, and whether it was cancelled.
  static int capacityPolls(ServiceApiState& state, std::int64_t id);
  static bool capacityCancelled(ServiceApiState& state, std::int64_t id);
  // The 409 "shared_capacity_preparing" refusal of an order that names the request.
  static BackendAnswer preparingRefusal(std::int64_t id);
  // The record of the module: {"invites", "shares", "incoming", ...}.
  static json::Json snapshot(ServiceApiState& state);

 private:
  CallerLookup _callerOf;
};

}  // namespace korvel::testing::backend
