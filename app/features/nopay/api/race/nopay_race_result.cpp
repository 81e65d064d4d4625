#include "app/features/nopay/api/race/nopay_race_result.h"

#include <algorithm>

namespace korvel::app {

json::Json NopayRaceResult::eventProps() const {
  json::Json tried = json::Json::array();
  const std::size_t n = std::min(attempts.size(), kMaxEventAttempts);
  for (std::size_t i = 0; i < n; ++i) tried.push_back(attempts[i].toJson());
  json::Json j = json::Json::object();
  j["winner"] = base ? std::string(wireName(base->via)) : std::string("none");
  j["ms"] = ms;
  j["tried"] = std::move(tried);
  return j;
}

bool NopayRaceResult::allTimedOut() const {
  return !attempts.empty() && std::all_of(attempts.begin(), attempts.end(), [](const NopayRaceAttempt& a) {
    return a.errCode && *a.errCode == "timeout";
  });
}

}  // namespace korvel::app
