#pragma once

// ExitOption: one exit node behind an entry candidate of a pair route, ranked by the
// backend (rank 1 is its first choice). "xid" must be a non-empty text and "rank" an
// integer, else the whole start answer fails.

#include <cstdint>
#include <optional>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

struct ExitOption {
  std::string xid;
  std::int64_t rank = 0;
  std::string country;
  std::string countryName;
  std::optional<std::int64_t> pingMs;
  std::optional<bool> ruOpen;

  static ExitOption fromJson(const json::Json& object);
  json::Json toJson() const;

  friend bool operator==(const ExitOption&, const ExitOption&) = default;
};

}  // namespace korvel::app
