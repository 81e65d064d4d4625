#pragma once

// The records of a server-side fix ("autofix") as the trouble-shooter reads them from the
// answers' data objects. Each reader gives none for a value it cannot read; a started fix
// and a fix's state need a non-empty "fix_id".
//
//   std::optional<AutofixState> state = AutofixState::fromJson(data);
//   if (state && state->awaitingChoice()) show(state->solution, state->alternatives);

#include <optional>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

struct AutofixStarted {
  std::string fixId;
  std::string status;

  static std::optional<AutofixStarted> fromJson(const json::Json& value);
};

struct AutofixState {
  std::string fixId;
  std::string serviceId;
  // "diagnosing", "awaiting_choice", "applying", "done", "failed", "escalated", ...
  std::string status;
  // The server's steps so far, as given (a list; empty when absent).
  json::Json steps = json::Json::array();
  // The solution the server proposes, and the other options, as given.
  std::optional<json::Json> solution;
  json::Json alternatives = json::Json::array();
  // Set only by a literal true.
  bool escalated = false;
  bool needsReason = false;
  std::optional<std::string> error;

  static std::optional<AutofixState> fromJson(const json::Json& value);
  bool finished() const { return status == "done" || status == "failed" || status == "escalated"; }
};

struct AutofixApplyResult {
  // What comes next ("verify", "reconnect", "done", ...); empty when the server says nothing.
  std::string next;

  static std::optional<AutofixApplyResult> fromJson(const json::Json& value);
};

}  // namespace korvel::app
