#pragma once

// NopayIpv6Tracker: the engine's running picture of the trial's IPv6 state and of whether
// the running tunnel's profile carries IPv6, taken from the connections and statuses it
// sees, and what of it is to be saved in the IPv6 memory.
//
//   NopayIpv6Tracker tracker;
//   if (auto save = tracker.track(state.trialId, feed.connect() ? &*feed.connect() : nullptr, state.status))
//     memory.save(save->trialId, save->recall).ignore();
//
// A connection or a status is looked at once (by identity: a connection by its envelope, a
// status by its pointer). Facts are saved only once the profile flag is known (or a recall
// came back), and only when they changed.

#include <cstdint>
#include <memory>
#include <optional>

#include "app/features/nopay/engine/memories/nopay_ipv6_memory.h"
#include "app/features/nopay/models/replies/nopay_connect.h"
#include "app/features/nopay/models/replies/nopay_trial_status.h"

namespace korvel::app {

class NopayIpv6Tracker {
 public:
  struct Save {
    std::int64_t trialId = 0;
    NopayIpv6Recall recall;

    friend bool operator==(const Save&, const Save&) = default;
  };

  // One tracking step; answers what to save, if anything.
  std::optional<Save> track(std::optional<std::int64_t> trialId, const NopayConnect* connect,
                            const std::shared_ptr<const TrialStatus>& status);

  // A recall loaded for this trial (none when the memory had nothing); answers what to save
  // again. Ignored when the tracked trial has changed meanwhile.
  std::optional<Save> recalled(std::int64_t trialId, const std::optional<NopayIpv6Recall>& recall);

  std::optional<std::int64_t> trialId() const { return _trialId; }
  const std::optional<NopayIpv6State>& state() const { return _state; }
  const std::optional<bool>& profile() const { return _profile; }

 private:
  std::optional<Save> saveIfAny() const;

  std::optional<std::int64_t> _trialId;
  std::optional<NopayIpv6State> _state;
  std::optional<bool> _profile;
  std::optional<std::int64_t> _savableFor;
  const void* _lastConnect = nullptr;
  std::shared_ptr<const TrialStatus> _lastStatus;
};

}  // namespace korvel::app
