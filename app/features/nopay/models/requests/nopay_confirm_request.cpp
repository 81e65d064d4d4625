#include "app/features/nopay/models/requests/nopay_confirm_request.h"

namespace korvel::app {

json::Json NopayConfirmRequest::toJson() const {
  json::Json out = json::Json::object();
  out["request_id"] = requestId;
  if (tunnelMs) out["tunnel_ms"] = *tunnelMs;
  out["checks"] = checks.is_object() ? checks : json::Json::object();
  return out;
}

json::Json NopayExtendRequest::toJson() const {
  json::Json out = json::Json::object();
  out["request_id"] = requestId;
  out["reason"] = "keep";
  return out;
}

}  // namespace korvel::app
