#include "app/features/nopay/models/replies/nopay_trial_status.h"

#include "app/features/nopay/models/json/nopay_json.h"

namespace korvel::app {

std::optional<NopayIpv6State> NopayIpv6State::fromJson(const json::Json* object) {
  if (object == nullptr || !object->is_object()) return std::nullopt;
  NopayIpv6State state;
  state.available = jBoolOr(*object, "available", false);
  state.enabled = jBoolOr(*object, "enabled", true);
  return state;
}

NopayPairSwitchRef NopayPairSwitchRef::fromJson(const json::Json& object) {
  NopayPairSwitchRef ref;
  ref.country = jString(object, "country").value_or("");
  ref.entryCountry = jString(object, "entry_country").value_or("");
  ref.entryCountryName = jString(object, "entry_country_name").value_or("");
  ref.home = jBoolOr(object, "home", false);
  return ref;
}

TrialStatus TrialStatus::fromJson(const json::Json& object) {
  TrialStatus s;
  s.trialId = jInt(object, "trial_id").value_or(0);
  s.state = trialStateFromWire(jString(object, "state"));
  s.active = jBoolOr(object, "active", false);
  s.flow = flowFromWire(jString(object, "flow"));
  s.arm = jString(object, "arm");
  s.mode = modeFromWire(jString(object, "mode"));
  s.sessionNo = jInt(object, "session_no").value_or(1);
  s.serverNow = jTime(object, "server_now");
  s.startedAt = jTime(object, "started_at");
  s.connectedAt = jTime(object, "connected_at");
  s.expiresAt = jTime(object, "expires_at");
  s.remainingS = jInt(object, "remaining_s");
  s.allowedS = jInt(object, "allowed_s").value_or(0);
  s.usedS = jInt(object, "used_s").value_or(0);
  s.capS = jInt(object, "cap_s").value_or(1800);
  s.paused = jBoolOr(object, "paused", false);
  s.pauseUntil = jTime(object, "pause_until");
  s.pauseUsedS = jInt(object, "pause_used_s").value_or(0);
  if (const json::Json* entry = jObject(object, "entry")) s.entry = detail::readRouteNode(*entry);
  if (const json::Json* exit = jObject(object, "exit")) s.exit = detail::readRouteNode(*exit);
  s.entryCountry = jString(object, "entry_country");
  s.directCountry = jString(object, "direct_country");
  s.ruDirect = jBoolOr(object, "ru_direct", false);
  s.switchesLeft = jInt(object, "switches_left").value_or(2);
  s.switchesUnlimited = jBoolOr(object, "switches_unlimited", false);
  s.linked = jBoolOr(object, "linked", false);
  s.bonusGranted = jBoolOr(object, "bonus_granted", false);
  s.bonusAvailable = jBoolOr(object, "bonus_available", false);
  s.endReason = endReasonFromWire(jString(object, "end_reason"));
  s.endedUnseen = jBoolOr(object, "ended_unseen", false);
  s.leaseSynced = jBoolOr(object, "lease_synced", true);
  if (const json::Json* carryover = jObject(object, "carryover")) s.carryover = detail::readCarryover(*carryover);
  s.ipv6 = NopayIpv6State::fromJson(jObject(object, "ipv6"));
  s.hasActiveService = jBool(object, "has_active_service");
  s.kept = jBoolOr(object, "kept", false);
  if (const json::Json* ref = jObject(object, "pair_switch")) s.pairSwitch = NopayPairSwitchRef::fromJson(*ref);
  return s;
}

}  // namespace korvel::app
