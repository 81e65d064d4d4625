#include "app/models/other_vpn_detection.h"

namespace korvel::app {

json::Json OtherVpnDetection::toJson() const {
  json::Json j = json::Json::object();
  j["detected"] = detected;
  if (detected && kind) j["kind"] = *kind;
  return j;
}

}  // namespace korvel::app
