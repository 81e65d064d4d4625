#pragma once

// ResumeOutcome: what one automatic resume attempt of the home screen answers, and so when
// VpnAutoResume runs the next one.

#include <string_view>

namespace korvel::app {

enum class ResumeOutcome {
  // Nothing more to do: the tunnel is up, or the wish to have it up no longer applies.
  done,
  // The attempt failed; the next one comes one step further up the back-off ladder.
  retry,
  // Another operation owns the tunnel now, or it is connecting or disconnecting.
  busy,
  // The device has no network.
  waitForNetwork,
  // The attempt failed with a carrier time-out.
  carrierTimeout,
};

// "done", "retry", "busy", "waitForNetwork", "carrierTimeout" (for log lines).
constexpr std::string_view resumeOutcomeName(ResumeOutcome outcome) {
  switch (outcome) {
    case ResumeOutcome::done: return "done";
    case ResumeOutcome::retry: return "retry";
    case ResumeOutcome::busy: return "busy";
    case ResumeOutcome::waitForNetwork: return "waitForNetwork";
    case ResumeOutcome::carrierTimeout: return "carrierTimeout";
  }
  return "retry";
}

}  // namespace korvel::app
