/*
 * Folds connections and statuses into one IPv6 state and one profile flag for the current trial,
 * and hands back a Save when either changed. track first drops the values of another trial, then
 * lets a new connection set both and a new status set the state alone. recalled fills gaps from
 * the memory, and saveIfAny holds everything back until the trial may be saved.
 */
#include "app/features/nopay/engine/memories/nopay_ipv6_tracker.h"

namespace korvel::app {

std::optional<NopayIpv6Tracker::Save> NopayIpv6Tracker::track(std::optional<std::int64_t> trialId,
                                                               const NopayConnect* connect,
                                                               const std::shared_ptr<const TrialStatus>& status) {
  if (trialId != _trialId) {
    _trialId = trialId;
    _state.reset();
    _profile.reset();
  }
  if (!_trialId) return std::nullopt;
  const std::optional<NopayIpv6State> stateBefore = _state;
  const std::optional<bool> profileBefore = _profile;

  const void* connectIdentity = connect != nullptr ? static_cast<const void*>(connect->envelope.get()) : nullptr;
  if (connect != nullptr && connectIdentity != _lastConnect) {
    _lastConnect = connectIdentity;
    if (connect->ipv6 && (!connect->status || connect->status->trialId == *_trialId)) {
      _state = connect->ipv6;
      // The profile carries IPv6 exactly when the server made it available and enabled it.
      _profile = connect->ipv6->available ? connect->ipv6->enabled : false;
    }
  }
  if (status && status != _lastStatus) {
    _lastStatus = status;
    if (status->ipv6 && status->trialId == *_trialId) _state = status->ipv6;
  }
  // Keeping the id instead of a flag means that moving to another trial blocks saving without a
  // reset.
  if (_profile) _savableFor = _trialId;
  if (_state != stateBefore || _profile != profileBefore) return saveIfAny();
  return std::nullopt;
}

std::optional<NopayIpv6Tracker::Save> NopayIpv6Tracker::recalled(std::int64_t trialId,
                                                                  const std::optional<NopayIpv6Recall>& recall) {
  if (_trialId != trialId) return std::nullopt;
  _savableFor = trialId;
  if (recall) {
    // A value already tracked wins over the stored one; the recall only fills what is missing.
    if (!_state) _state = recall->state;
    if (!_profile) _profile = recall->profile;
  }
  // Even an empty recall can lead to a save here: a state that track held back while the profile
  // was unknown goes out now.
  return saveIfAny();
}

std::optional<NopayIpv6Tracker::Save> NopayIpv6Tracker::saveIfAny() const {
  if (!_trialId || !_state || _savableFor != _trialId) return std::nullopt;
  return Save{*_trialId, {*_state, _profile}};
}

}  // namespace korvel::app
