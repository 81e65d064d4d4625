#include "app/features/nopay/state/machine/nopay_state.h"

#include "lib/time/iso8601.h"

namespace korvel::app {

namespace {

// The member name of an end reason ("trafficCap"): its text form without the type.
std::string reasonName(NopayEndReason reason) {
  std::string text = toString(reason);
  const std::size_t dot = text.find('.');
  return dot == std::string::npos ? text : text.substr(dot + 1);
}

}  // namespace

std::string NopayState::toString() const {
  std::string out = "NopayState(" + std::string(nameOf(phase));
  out += " trial=" + (trialId ? std::to_string(*trialId) : std::string("null"));
  out += " session=" + std::to_string(sessionNo);
  out += " expires=" + (expiresAt ? time::formatIso8601(*expiresAt) : std::string("null"));
  out += " ended=" + (endReason ? reasonName(*endReason) : std::string("null"));
  return out + ")";
}

}  // namespace korvel::app
