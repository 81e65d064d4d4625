/*
 * Turns a verification result into the JSON properties that purchase events carry.
 */
#include "app/services/store/verification/store_verification_observation.h"

namespace korvel::app {

const char* storeVerificationStageName(StoreVerificationStage stage) {
  return stage == StoreVerificationStage::recovery ? "recovery" : "checkout";
}

json::Json StoreVerificationObservation::props(StoreVerificationStage stage) const {
  json::Json out = json::Json::object();
  out["verification_stage"] = storeVerificationStageName(stage);
  // Optional values get a key only when set, so a missing key means unknown; response and
  // transport are written in every case.
  if (statusCode) out["verification_http_status"] = *statusCode;
  out["verification_response"] = response;
  if (code) out["verification_code"] = *code;
  out["verification_transport"] = transport;
  return out;
}

}  // namespace korvel::app
