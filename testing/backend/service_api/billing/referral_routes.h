#pragma once

// ReferralRoutes: the referral programme of the test account, with state, so that a payout
// asked for lowers the balance the next summary shows and appears in the payout list.
//
//   POST   /referral/deferred {"platform","install_id"}  no token: {"matched": true, ...} with what
//          matchInstall set ("code", "promo", "plan") for that install id, else
//          {"matched": false, "reason": "no_match"}
//   GET    /referral                 the summary {"code","link","tier","rate_bps","first_payment_rate_bps",
//                                    "next_tier","next_tier_at","next_tier_rate","tiers","hold_days",
//                                    "min_payout","balance","pending","earned","paid_out","invited","active",
//                                    "paying","invitee_promo" {"enabled","code","percent","available"},
//                                    "invite_plan","invite_plans" [{"plan","available"}]}
//   POST   /referral/attach {"code","source","install_id"?}  200 for a known invite code (kInviteCode,
//          kLinkCode); 403 the
//          account's own code; 409 once a code is attached; 422 "too_late" after setTooLate; 404
//          for an unknown code
//   GET    /referral/payouts          {"items": payouts}, newest first
//   GET    /referral/rewards?limit&offset, /referral/people?limit&offset   {"items": ...} as set
//   DELETE /referral/payouts/{id}     cancels a requested payout (status "canceled") and gives its amount
//                                    back; 404 unknown
//   PUT    /referral/settings {"invitee_promo"} | {"invite_plan"}  the summary (the promo's "enabled" set);
//          400 "invite_tariff_invalid"
//          for a plan outside "invite_plans", 409 "invite_tariff_unavailable" for a plan made unavailable
//   POST   /referral/payouts {"amount","method","destination"}  a payout {"id","amount","method",
//          "destination","status": "requested","note","requested_at"}; 409 "referral_payout_no_balance"
//          above the balance, 400 "payout_too_small" below the minimum, 400 "invalid_payout" for a body
//          without a number amount or text method and destination
//
// Every route but the deferred match wants a bearer token (401 otherwise).

#include <mutex>
#include <optional>
#include <string>

#include "lib/json/json.h"
#include "testing/backend/service_api/route_script.h"
#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class ReferralRoutes final : public ServiceApiModule {
 public:
  static constexpr const char* kOwnCode = "KORVEL-OWN";
  static constexpr const char* kInviteCode = "FRIEND-10";
  // An invite code of the shape invitation links carry; attached like kInviteCode.
  static constexpr const char* kLinkCode = "KRVL2346";

  ReferralRoutes();

  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // Test controls. Members of the summary, set over the current ones ({"balance": 4.5}).
  void updateSummary(const json::Json& members);
  json::Json summary();
  // The rewards or people answered ("rewards" or "people"), replacing the earlier ones.
  void setItems(const std::string& list, json::Json items);
  // Payouts in the list as they stand (items that the client may refuse to read included).
  void setPayouts(json::Json payouts);
  json::Json payouts();
  // The install id that the deferred match matches, with what it answers.
  void matchInstall(std::string installId, json::Json match);
  // The account can no longer take a referrer.
  void setTooLate(bool tooLate);
  // A plan the settings refuse as unavailable.
  void setUnavailablePlan(std::string plan);
  // The next referral request is answered with this instead (in the order queued).
  void queueAnswer(BackendAnswer answer);
  // The code attached, none before.
  std::optional<std::string> attachedCode();

 private:
  BackendAnswer route(const ReceivedRequest& request);
  BackendAnswer deferred(const ReceivedRequest& request);
  BackendAnswer attach(const ReceivedRequest& request);
  BackendAnswer requestPayout(const ReceivedRequest& request);
  BackendAnswer cancelPayout(const std::string& id);
  BackendAnswer settings(const ReceivedRequest& request);

  std::mutex _mutex;
  json::Json _summary;
  json::Json _payouts = json::Json::array();
  json::Json _rewards = json::Json::array();
  json::Json _people = json::Json::array();
  std::string _matchInstall;
  json::Json _match;
  bool _tooLate = false;
  std::string _unavailablePlan;
  std::optional<std::string> _attached;
  // The queued answers come before any referral route's own: they are kept under one action.
  RouteScript _script;
  long long _nextPayout = 1;
};

}  // namespace korvel::testing::backend
