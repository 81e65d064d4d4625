#pragma once

// DraxoStepResult: the outcome of a Draxo start's body: ok, or an upper-case code and a
// message for the channel's error answer.

#include <string>

namespace korvel::runner {

struct DraxoStepResult {
  bool ok = false;
  std::string code;
  std::string message;
};

inline DraxoStepResult MakeStepSuccess() { return {true, {}, {}}; }
inline DraxoStepResult MakeStepFailure(std::string code, std::string message) {
  return {false, std::move(code), std::move(message)};
}

}  // namespace korvel::runner
