#pragma once

// StoreVerificationObservation: the backend's answer to a store purchase verification, as
// the purchase analytics report it. This platform has no app store, so nothing makes one
// yet; the purchase events carry its properties when one is given.
//
//   observation.props(StoreVerificationStage::recovery)
//       // {"verification_stage": "recovery", "verification_http_status": 200, ...}

#include <optional>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

enum class StoreVerificationStage { checkout, recovery };

// "checkout" or "recovery", the stage's wire name.
const char* storeVerificationStageName(StoreVerificationStage stage);

struct StoreVerificationObservation {
  std::optional<int> statusCode;
  json::Json response;
  std::optional<std::string> code;
  std::string transport;

  // {"verification_stage", "verification_http_status" (when known), "verification_response",
  //  "verification_code" (when known), "verification_transport"}.
  json::Json props(StoreVerificationStage stage) const;
};

}  // namespace korvel::app
