#pragma once

// CliResponse: the reply lines of the control channel, as compact JSON without the line
// feed. Keys in this order; "id" left out when the request's id is empty:
//   success  {"id", "ok": true, "data"}
//   failure  {"id", "ok": false, "error": {"code", "message"}}
//   event    {"id", "ok": true, "data", "event": "status"}

#include <string>

#include "lib/json/json.h"

namespace korvel::app {

class CliResponse {
 public:
  static std::string success(const std::string& id, json::Json data);
  static std::string failure(const std::string& id, const std::string& code, const std::string& message);
  static std::string statusEvent(const std::string& id, json::Json status);
};

}  // namespace korvel::app
