#pragma once

// AutofixScript: the session a trouble-shooter check of the test backend walks through,
// poll by poll, and what applying each of its solutions answers and changes (see
// autofix_routes.h for the routes that follow it).

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"

namespace korvel::testing::backend {

// One entry of a session: the answer to `times` polls in a row.
struct AutofixPoll {
  // The fix's state when `status` is 200: "status" (running | ready | applying | applied |
  // failed | no_solution), "steps", "solution", "alternatives", "escalated", "reason",
  // "error"; members left out are left out of the answer.
  json::Json state = json::Json::object();
  // Other than 200: the poll is refused with this status and `code` (empty: no code).
  int status = 200;
  std::string code;
  int times = 1;
};

// What an apply does to the account's service before it answers; members left empty do
// nothing. They take effect in this order.
struct AutofixApplyEffect {
  // Moves the service to the catalogue's country `locationGroup` (its city `locationCity`,
  // else its first) exactly as POST change-location does; a move the catalogue refuses
  // refuses the apply with that refusal, and nothing else is changed.
  std::optional<std::string> locationGroup;
  std::string locationCity;
  // The service's preferred protocol ("protocol_id") becomes this backend protocol name and
  // its entry moves first in the service's protocols (one is added when the service has none).
  std::optional<std::string> protocol;
  // The service's node port ("node_port", served by /services/active and the configuration).
  // A changed protocol or port also gives the service a new "configuration_version".
  std::optional<int> port;
  // Called with the service id last, on the server's thread with no lock held (a world
  // brings its node back here). It may call back into the backend's controls. One that
  // throws refuses the apply with 500 "apply_failed"; what was changed before stays.
  std::function<void(const std::string& serviceId)> callback;
};

// The answer to applying one position.
struct AutofixApplyAnswer {
  // "reconnect" | "local_protocol" | "checkout" | "local_device" | "none".
  std::string next = "reconnect";
  // The fix's status afterwards, also the answer's "status".
  std::string status = "applied";
  // Not empty: the apply is refused with this code and `refusalStatus`; the fix stays as it
  // was and nothing is changed.
  std::string refusal;
  int refusalStatus = 409;
  AutofixApplyEffect effect;
};

struct AutofixScript {
  std::vector<AutofixPoll> polls;
  // The answer by chosen position; positions without one get `otherApply`.
  std::map<int, AutofixApplyAnswer> applies;
  AutofixApplyAnswer otherApply;

  // The entry that answers poll `index` (0: the first poll); none for a script without polls.
  const AutofixPoll* pollAt(long long index) const;
  // The answer for applying `position`.
  const AutofixApplyAnswer& applyFor(int position) const;

  // The session of a service without a script: four polls of running steps (node; russia
  // with two cities; internet with two sites; devices), then "ready" with the main
  // solution (protocol to "korvel-draxo", reason "protocol_blocked", tested
  // ["russia_open"]) and two alternatives (change_location to Frankfurt, with its city names
  // in English and Russian; redeploy). Every apply answers "reconnect"; the change of
  // location (position 1) moves the service to Frankfurt ("de", "fra").
  static AutofixScript standard();
  // A session whose every poll answers "running" with the node step running: the client's
  // time-out.
  static AutofixScript neverFinishing();
};

}  // namespace korvel::testing::backend
