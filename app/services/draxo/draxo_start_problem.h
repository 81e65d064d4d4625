#pragma once

// DraxoStartProblem: what a Draxo start's failure detail says went wrong, where it says.
//
//   if (auto p = DraxoStartProblem::fromDetail(detail); p && p->kind == DraxoStartProblem::Kind::timedOut) ...

#include <optional>
#include <string_view>

namespace korvel::app {

struct DraxoStartProblem {
  enum class Kind { timedOut, declined };
  Kind kind;

  // timedOut: "DRAXO_START_TIMEOUT" alone or followed by ":", or a detail holding
  // "context deadline exceeded (carrier failure:", "handshake timed out" or
  // "carrier_timeout"; declined: "DRAXO_START_DECLINED" alone or followed by ":"; none
  // otherwise.
  static std::optional<DraxoStartProblem> fromDetail(std::string_view detail);
};

}  // namespace korvel::app
