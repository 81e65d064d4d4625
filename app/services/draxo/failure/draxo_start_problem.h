#pragma once

// DraxoStartProblem: what a Draxo start's failure detail says went wrong, where it says.
//
//   if (auto p = DraxoStartProblem::fromDetail(detail); p && p->kind == DraxoStartProblem::Kind::timedOut) ...
//   std::string text = std::string(DraxoStartProblem{Kind::declined}.code()) + ": ...";

#include <optional>
#include <string_view>

namespace korvel::app {

struct DraxoStartProblem {
  enum class Kind { timedOut, declined };
  Kind kind;

  // "DRAXO_START_TIMEOUT", "DRAXO_START_DECLINED".
  std::string_view code() const;
  // The translation key of the customer's message: "draxo_start_timeout", "draxo_start_declined".
  std::string_view messageKey() const;

  // timedOut: "DRAXO_START_TIMEOUT" alone or followed by ":", or a detail holding
  // "context deadline exceeded (carrier failure:", "handshake timed out" or
  // "carrier_timeout"; declined: "DRAXO_START_DECLINED" alone or followed by ":"; none
  // otherwise.
  static std::optional<DraxoStartProblem> fromDetail(std::string_view detail);
  // The problem whose code and ":" the text begins with (timedOut tested first).
  static std::optional<DraxoStartProblem> coded(std::string_view text);
};

}  // namespace korvel::app
