#include "app/features/nopay/api/race/nopay_race_attempt.h"

namespace korvel::app {

json::Json NopayRaceAttempt::toJson() const {
  json::Json j = json::Json::object();
  j["via"] = std::string(wireName(via));
  j["ok"] = ok;
  j["ms"] = ms;
  if (errCode) j["err_code"] = *errCode;
  return j;
}

}  // namespace korvel::app
