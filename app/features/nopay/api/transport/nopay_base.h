#pragma once

// NopayBase: a base URL the test drive's API can be reached under, with the road it comes
// from (primary or fallback API base, site mirror, emergency door).
//
//   NopayBase{NopayVia::door, "https://door-a.example.test/api"}.toString()
//       // "NopayBase(door https://door-a.example.test/api)"

#include <string>

#include "app/features/nopay/models/enums/nopay_via.h"

namespace korvel::app {

struct NopayBase {
  NopayVia via = NopayVia::primary;
  // No trailing "/".
  std::string base;

  std::string toString() const;
  friend bool operator==(const NopayBase&, const NopayBase&) = default;
};

}  // namespace korvel::app
