#pragma once

// Services for the sheet's tests, from the JSON the backend sends.

#include <string>

#include "app/models/active_service.h"
#include "lib/json/json.h"
#include "lib/time/iso8601.h"

namespace korvel::app::sheet_testing {

inline ActiveServicePtr service(json::Json record) {
  if (!record.contains("id")) record["id"] = "svc";
  return ActiveService::fromJson(record, time::MicroTime{});
}

inline time::MicroTime at(const char* iso) { return *time::parseIso8601(iso); }

}  // namespace korvel::app::sheet_testing
