/*
 * Plays the referral programme for one test account from JSON members in memory, read and written
 * under one mutex; the shared state argument is not used. A request must first match a known route
 * and method, then a queued answer wins over everything, the token check included. Otherwise route
 * picks a handler, and the handlers take the mutex themselves, so route must not hold it while
 * calling one. The summary is the hub: payouts take from and give back to its balance, settings
 * write into it, and attaching compares the code with it.
 */
#include "testing/backend/service_api/billing/referral_routes.h"

#include <chrono>
#include <cmath>
#include <utility>

#include "lib/time/rfc3339.h"

namespace korvel::testing::backend {

namespace {

// The one action the queued answers are kept under: they answer whichever referral route comes next.
constexpr const char* kAnyRoute = "any";

// Whether the plan is one of the summary's plan options ({"plan", "available"}).
bool isIn(const json::Json& list, const std::string& text) {
  for (const json::Json& item : list) {
    if (item.is_object() && item.value("plan", "") == text) return true;
  }
  return false;
}

double cents(double amount) { return std::round(amount * 100.0) / 100.0; }

std::string now() {
  return time::formatRfc3339(std::chrono::time_point_cast<time::Duration>(std::chrono::system_clock::now()));
}

}  // namespace

// "next_tier_at" and "next_tier_rate" repeat the second entry of "tiers" by hand, so change them
// together. With a balance of 25.0 and a minimum of 10.0, two payouts of 10 pass and a third is
// refused, as 5 is left.
ReferralRoutes::ReferralRoutes()
    : _summary(json::Json{{"code", kOwnCode},
                          {"link", "https://korvel.test/r/KORVEL-OWN"},
                          {"tier", 1},
                          {"rate_bps", 500},
                          {"hold_days", 30},
                          {"min_payout", 10.0},
                          {"balance", 25.0},
                          {"can_spend", true},
                          {"pending", 3.5},
                          {"earned", 40.0},
                          {"paid_out", 11.5},
                          {"invited", 4},
                          {"active", 3},
                          {"paying", 2},
                          {"first_payment_rate_bps", 1000},
                          {"next_tier", 2},
                          {"next_tier_at", 10},
                          {"next_tier_rate", 700},
                          {"tiers", json::Json::array({{{"level", 1}, {"min_count", 0}, {"rate_bps", 500}},
                                                       {{"level", 2}, {"min_count", 10}, {"rate_bps", 700}}})},
                          {"invitee_promo", {{"enabled", false}, {"code", "FRIEND10"}, {"percent", 10}, {"available", true}}},
                          {"invite_plan", "personal"},
                          {"invite_plans", json::Json::array({{{"plan", "personal"}, {"available", true}},
                                                              {{"plan", "shared"}, {"available", true}}})}}) {}

std::optional<BackendAnswer> ReferralRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  (void)state;
  const std::string& r = request.route;
  const std::string& m = request.method;
  // Checked before the queue, so a request for another module does not use up a queued answer.
  const bool known = (r == "/referral/deferred" && m == "POST") || (r == "/referral" && m == "GET") ||
                     (r == "/referral/attach" && m == "POST") || (r == "/referral/payouts" && (m == "GET" || m == "POST")) ||
                     ((r == "/referral/rewards" || r == "/referral/people") && m == "GET") ||
                     (r == "/referral/settings" && m == "PUT") || (matchRoute("/referral/payouts/{}", r) && m == "DELETE");
  if (!known) return std::nullopt;
  {
    std::lock_guard lock(_mutex);
    if (std::optional<BackendAnswer> queued = _script.take(kAnyRoute)) return *queued;
  }
  return route(request);
}

BackendAnswer ReferralRoutes::route(const ReceivedRequest& request) {
  const std::string& r = request.route;
  const std::string& m = request.method;
  if (r == "/referral/deferred") return deferred(request);
  if (auto refused = refuseWithoutBearer(request)) return *refused;
  if (r == "/referral/attach") return attach(request);
  if (r == "/referral/settings") return settings(request);
  if (r == "/referral/payouts" && m == "POST") return requestPayout(request);
  if (auto id = matchRoute("/referral/payouts/{}", r)) return cancelPayout(id->at(0));
  std::lock_guard lock(_mutex);
  if (r == "/referral") return success(_summary);
  if (r == "/referral/payouts") return success(json::Json{{"items", _payouts}});
  // The whole list is answered; "limit" and "offset" have no effect.
  return success(json::Json{{"items", r == "/referral/rewards" ? _rewards : _people}});
}

BackendAnswer ReferralRoutes::deferred(const ReceivedRequest& request) {
  std::optional<json::Json> body = requestObject(request);
  std::lock_guard lock(_mutex);
  // An empty _matchInstall matches nothing, not even an empty "install_id", so there is no match
  // before matchInstall is called. A match is not used up: the same install gets it again on a
  // repeated request.
  if (body && body->contains("install_id") && (*body)["install_id"].is_string() && !_matchInstall.empty() &&
      (*body)["install_id"].get<std::string>() == _matchInstall) {
    json::Json match = _match;
    match["matched"] = true;
    return success(std::move(match));
  }
  return success(json::Json{{"matched", false}, {"reason", "no_match"}});
}

BackendAnswer ReferralRoutes::attach(const ReceivedRequest& request) {
  std::optional<json::Json> body = requestObject(request);
  if (!body || !body->contains("code") || !(*body)["code"].is_string()) return refusal(400, "invalid_code", "No code");
  const std::string code = (*body)["code"].get<std::string>();
  std::lock_guard lock(_mutex);
  // The order of the checks decides the answer: the own code gets 403 even when a code is
  // attached, and after setTooLate an unknown code gets 422, not 404. The own code is read from
  // the summary, so updateSummary can change it.
  if (code == _summary["code"]) return refusal(403, "own_code", "This is your own code");
  if (_attached) return refusal(409, "already_attached", "A referral code is attached already");
  if (_tooLate) return refusal(422, "too_late", "The account can no longer take a referral code");
  if (code != kInviteCode && code != kLinkCode) return refusal(404, "unknown_code", "No such code");
  _attached = code;
  return success(json::Json{{"attached", true}});
}

BackendAnswer ReferralRoutes::requestPayout(const ReceivedRequest& request) {
  std::optional<json::Json> body = requestObject(request);
  // On this non-const object [] adds a missing member as null, which fails the type test, so a
  // missing and a wrongly typed member both end here.
  if (!body || !(*body)["amount"].is_number() || !(*body)["method"].is_string() || !(*body)["destination"].is_string())
    return refusal(400, "invalid_payout", "The payout needs an amount, a method and a destination");
  const double amount = (*body)["amount"].get<double>();
  std::lock_guard lock(_mutex);
  const double balance = _summary["balance"].get<double>();
  // The balance is checked before the minimum: with 5 left, asking for 7 gives
  // "referral_payout_no_balance", not "payout_too_small". The small margin keeps binary rounding
  // from refusing an amount equal to the limit.
  if (amount > balance + 0.000001) return refusal(409, "referral_payout_no_balance", "The balance does not cover the payout");
  if (amount + 0.000001 < _summary["min_payout"].get<double>()) return refusal(400, "payout_too_small", "Below the minimum payout");
  json::Json payout{{"id", _nextPayout++},
                    {"amount", cents(amount)},
                    {"method", (*body)["method"]},
                    {"destination", (*body)["destination"]},
                    {"status", "requested"},
                    {"note", ""},
                    {"requested_at", now()}};
  _summary["balance"] = cents(balance - amount);
  // Newest first, and copied in before payout is moved into the answer.
  _payouts.insert(_payouts.begin(), payout);
  return success(std::move(payout));
}

BackendAnswer ReferralRoutes::cancelPayout(const std::string& id) {
  std::lock_guard lock(_mutex);
  for (json::Json& payout : _payouts) {
    // The id is compared as JSON text, so the number 7 matches "/referral/payouts/7", but a text
    // id keeps its quotes and does not. A payout already canceled is passed over, so its amount is
    // not given back twice.
    if (!payout.contains("id") || payout["id"].dump() != id || payout["status"] != "requested") continue;
    payout["status"] = "canceled";
    if (payout["amount"].is_number())
      _summary["balance"] = cents(_summary["balance"].get<double>() + payout["amount"].get<double>());
    return success(json::Json{{"cancelled", true}});
  }
  return refusal(404, "payout_not_found", "No such payout");
}

BackendAnswer ReferralRoutes::settings(const ReceivedRequest& request) {
  std::optional<json::Json> body = requestObject(request);
  if (!body) return refusal(400, "invalid_settings", "No settings");
  std::lock_guard lock(_mutex);
  if (body->contains("invitee_promo")) {
    if (!(*body)["invitee_promo"].is_boolean()) return refusal(400, "invalid_settings", "invitee_promo is a truth value");
    _summary["invitee_promo"]["enabled"] = (*body)["invitee_promo"];
  }
  if (body->contains("invite_plan")) {
    const json::Json& plan = (*body)["invite_plan"];
    // The "available" flag in the list is not read here; only the name given to setUnavailablePlan
    // brings the 409, and a name outside the list gets 400 first.
    if (!plan.is_string() || !isIn(_summary["invite_plans"], plan.get<std::string>()))
      return refusal(400, "invite_tariff_invalid", "No such plan");
    if (plan.get<std::string>() == _unavailablePlan) return refusal(409, "invite_tariff_unavailable", "The plan is unavailable");
    _summary["invite_plan"] = plan;
  }
  return success(_summary);
}

void ReferralRoutes::updateSummary(const json::Json& members) {
  std::lock_guard lock(_mutex);
  // Replaces whole members without merging: {"invitee_promo": {"enabled": true}} drops its code
  // and percent. "balance" and "min_payout" must stay numbers, as requestPayout reads them as
  // such.
  for (auto it = members.begin(); it != members.end(); ++it) _summary[it.key()] = it.value();
}

json::Json ReferralRoutes::summary() {
  std::lock_guard lock(_mutex);
  return _summary;
}

// A name other than "rewards" sets the people.
void ReferralRoutes::setItems(const std::string& list, json::Json items) {
  std::lock_guard lock(_mutex);
  (list == "rewards" ? _rewards : _people) = std::move(items);
}

void ReferralRoutes::setPayouts(json::Json payouts) {
  std::lock_guard lock(_mutex);
  _payouts = std::move(payouts);
}

json::Json ReferralRoutes::payouts() {
  std::lock_guard lock(_mutex);
  return _payouts;
}

// Both change under one lock, so no request sees the new id with the old answer.
void ReferralRoutes::matchInstall(std::string installId, json::Json match) {
  std::lock_guard lock(_mutex);
  _matchInstall = std::move(installId);
  _match = std::move(match);
}

void ReferralRoutes::setTooLate(bool tooLate) {
  std::lock_guard lock(_mutex);
  _tooLate = tooLate;
}

void ReferralRoutes::setUnavailablePlan(std::string plan) {
  std::lock_guard lock(_mutex);
  _unavailablePlan = std::move(plan);
}

void ReferralRoutes::queueAnswer(BackendAnswer answer) {
  std::lock_guard lock(_mutex);
  _script.queue(kAnyRoute, std::move(answer));
}

// Set only by an accepted attach; a queued answer to that request leaves it empty.
std::optional<std::string> ReferralRoutes::attachedCode() {
  std::lock_guard lock(_mutex);
  return _attached;
}

}  // namespace korvel::testing::backend
