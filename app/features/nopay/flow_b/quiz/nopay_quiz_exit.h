#pragma once

// NopayQuizExit: one single-exit candidate of the start as the quiz sees it, with the probe
// time the picker measured for it (0 where it measured none; lower is faster).

#include <optional>
#include <string>

namespace korvel::app {

struct NopayQuizExit {
  std::string cid;
  // Two-letter code; empty when the start reply gave none.
  std::string country;
  std::string countryName;
  int ms = 0;
  // The candidate's "ru_open" mark from the start reply.
  std::optional<bool> ruOpen;

  bool operator==(const NopayQuizExit&) const = default;
};

}  // namespace korvel::app
