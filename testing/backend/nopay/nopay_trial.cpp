/*
 * Turns a trial record, the settings and a given instant into the JSON status a client reads.
 * trialStatusJson takes the instant as a parameter and asks remainingSeconds for the time left, so
 * server_now, remaining_s and used_s in one record refer to the same moment. Nothing here changes
 * the trial: one that is "active" past its deadline still reads as active with 0 seconds left, so
 * the caller has to move the state on before it asks for the record.
 */
#include "testing/backend/nopay/nopay_trial.h"

#include <chrono>

#include "lib/time/iso8601.h"

namespace korvel::testing::backend {

namespace {

// An unset time becomes an explicit null, so its key stays in the record.
json::Json timeOrNull(const std::optional<time::WallTime>& t) {
  return t ? json::Json(time::formatIso8601(*t)) : json::Json(nullptr);
}

// One place of the carry-over: the node's catalogue ids and names.
json::Json carriedLocation(const char* role, const NopayNode& node) {
  return json::Json{{"role", role},
                    {"group_id", node.groupId},
                    {"city_id", node.cityId},
                    {"package_id", node.packageId ? json::Json(*node.packageId) : json::Json(nullptr)},
                    {"country", node.country},
                    {"country_name", node.countryName},
                    {"city_name", node.cityName}};
}

}  // namespace

// trialStatusJson passes no rank, so the entry and exit in a status carry a null one.
json::Json routeNodeJson(const NopayNode& node, std::optional<int> rank) {
  return json::Json{{"cid", node.cid},
                    {"label", node.label},
                    {"country", node.country},
                    {"country_name", node.countryName},
                    {"city_name", node.cityName},
                    {"rank", rank ? json::Json(*rank) : json::Json(nullptr)}};
}

std::int64_t remainingSeconds(const NopayTrial& trial, time::WallTime now) {
  // The state is tested before the deadline, so an ended or paused trial does not get its answer
  // from an expiresAt still stored in the record.
  if (trial.state == "ended") return 0;
  if (trial.state == "paused") return trial.pausedRemainingS;
  if (!trial.expiresAt) return trial.allowedS;
  // Whole seconds, rounded up, as long as any time is left.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*trial.expiresAt - now).count();
  // 1 ms left gives 1000 / 1000 = 1 and 1001 ms gives 2000 / 1000 = 2, so 0 means that less than a
  // millisecond is left.
  return left <= 0 ? 0 : (left + 999) / 1000;
}

json::Json trialStatusJson(const NopayTrial& trial, const NopaySettings& settings, time::WallTime now) {
  const bool ended = trial.state == "ended";
  const bool bonusLeft = settings.bonus.count() > 0 && !trial.bonusGranted;
  std::int64_t used = 0;
  // Nothing counts as used before the first connection. With 900 s allowed and 300 s left, 600 are
  // used; a deadline further off than the allowance would give a negative number, which becomes 0.
  if (trial.connectedAt) {
    used = trial.allowedS - remainingSeconds(trial, now);
    if (used < 0) used = 0;
  }
  json::Json carryover = nullptr;
  // The exit decides whether there is a carry-over; an entry alone leaves it null.
  if (trial.exit) {
    json::Json locations = json::Json::array();
    // The entry goes in before the exit, and clients may read the pair by position.
    if (trial.entry) locations.push_back(carriedLocation("entry", *trial.entry));
    locations.push_back(carriedLocation("exit", *trial.exit));
    carryover = json::Json{{"mode", trial.entry ? "pair" : "single"},
                           {"quantity", 1},
                           {"locations", std::move(locations)},
                           {"exit_only", nullptr},
                           {"direct", trial.entry ? json::Json{{"country", trial.entry->country},
                                                               {"on", trial.localDirect}}
                                                  : json::Json(nullptr)}};
  }
  // The same keys are written in every state, with null where a value does not apply.
  return json::Json{
      {"trial_id", trial.id},
      {"state", trial.state},
      {"active", trial.state == "active"},
      {"flow", trial.flow},
      {"arm", trial.arm},
      {"mode", trial.mode.empty() ? json::Json(nullptr) : json::Json(trial.mode)},
      {"session_no", trial.sessionNo},
      {"server_now", time::formatIso8601(now)},
      {"started_at", time::formatIso8601(trial.startedAt)},
      {"connected_at", timeOrNull(trial.connectedAt)},
      {"expires_at", timeOrNull(trial.expiresAt)},
      {"remaining_s", remainingSeconds(trial, now)},
      {"allowed_s", trial.allowedS},
      {"used_s", used},
      {"cap_s", settings.capS.count()},
      {"paused", trial.state == "paused"},
      {"pause_until", timeOrNull(trial.pauseUntil)},
      {"pause_used_s", trial.pauseUsedS},
      {"entry", trial.entry ? routeNodeJson(*trial.entry) : json::Json(nullptr)},
      {"exit", trial.exit ? routeNodeJson(*trial.exit) : json::Json(nullptr)},
      {"entry_country", trial.entry ? json::Json(trial.entry->country) : json::Json(nullptr)},
      {"direct_country", trial.entry && trial.localDirect ? json::Json(trial.entry->country) : json::Json(nullptr)},
      {"ru_direct", trial.localDirect},
      {"switches_left", trial.switchesLeft},
      {"switches_unlimited", settings.switchesUnlimited},
      {"linked", false},
      {"bonus_granted", trial.bonusGranted},
      {"bonus_available", ended && bonusLeft && trial.endReason == "expired"},
      {"end_reason", ended ? json::Json(trial.endReason) : json::Json(nullptr)},
      {"ended_unseen", trial.endedUnseen},
      {"lease_synced", trial.leaseSynced},
      {"carryover", std::move(carryover)},
      {"ipv6", json::Json{{"available", settings.ipv6Available}, {"enabled", trial.ipv6Enabled}}},
      {"has_active_service", false},
      {"kept", trial.endReason == "paid"},
      {"pair_switch", nullptr},
  };
}

}  // namespace korvel::testing::backend
