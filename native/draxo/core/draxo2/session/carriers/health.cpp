/*
 * Maps health states to fixed texts and derives a silence limit from the minimum round trip.
 */
#include "native/draxo/core/draxo2/session/health.h"

#include <algorithm>

namespace korvel::core::draxo2 {

std::string_view healthText(Health h) {
  switch (h) {
    case Health::Healthy:
      return "healthy";
    case Health::Suspect:
      return "suspect";
    case Health::Stalled:
      return "stalled";
    case Health::Dead:
      return "dead";
  }
  // Reached only by a value outside the enumeration.
  return "dead";
}

time::Duration silenceLimit(time::Duration minrtt) {
  using std::chrono::milliseconds;
  // The floor decides up to a minrtt of 50 ms.
  return std::max<time::Duration>(2 * minrtt + milliseconds(150), milliseconds(250));
}

}  // namespace korvel::core::draxo2
