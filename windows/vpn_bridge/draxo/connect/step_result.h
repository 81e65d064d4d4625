#pragma once

// DraxoStepResult: the outcome of a Draxo start's body: ok, or a channel error code and a
// message for the channel's error answer.

#include <string>

#include "windows/errors/channel_error.h"

namespace korvel::runner {

struct DraxoStepResult {
  bool ok = false;
  ChannelFailure failure{ChannelErrorCode::workerFailed, {}};
};

inline DraxoStepResult MakeStepSuccess() { return {true, {ChannelErrorCode::workerFailed, {}}}; }
inline DraxoStepResult MakeStepFailure(ChannelErrorCode code, std::string message) {
  return {false, {code, std::move(message)}};
}
inline DraxoStepResult MakeStepFailure(const ChannelError& error) {
  return MakeStepFailure(error.code, std::string(error.message));
}

}  // namespace korvel::runner
