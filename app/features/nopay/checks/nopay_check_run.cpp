/*
 * Reads the list of category results from one pass in several ways: as JSON for the analytics
 * event and the confirm request, as a list of failures, and as a yes or no for the picker. The
 * methods change nothing in the run, so they can be called in any order. A category that was not
 * probed is simply missing from the list.
 */
#include "app/features/nopay/checks/nopay_check_run.h"

#include <algorithm>

namespace korvel::app {

namespace {

json::Json resultJson(const NopayCheckResult& result) {
  json::Json out{{"ok", result.ok}, {"ms", result.ms}};
  if (result.err) out["err"] = *result.err;
  return out;
}

}  // namespace

std::optional<NopayCheckResult> nopayCheckResultOf(const NopayCheckResults& results, NopayCheckCategory category) {
  for (const auto& [each, result] : results) {
    if (each == category) return result;
  }
  return std::nullopt;
}

json::Json NopayCheckRun::eventProps() const {
  json::Json props{{"run", std::string(nopayCheckRunWord(kind))}, {"via", via}, {"ms", ms}};
  for (const auto& [category, result] : results) {
    // Keeps the "speed" key free for the measured {"mbps"} object written after the loop.
    if (category == NopayCheckCategory::speed) continue;
    props[std::string(nopayCheckEventKey(category))] = resultJson(result);
  }
  if (mbps) props["speed"] = json::Json{{"mbps", *mbps}};
  return props;
}

json::Json NopayCheckRun::confirmChecks() const {
  json::Json checks = json::Json::object();
  for (const auto& [category, result] : results) {
    if (category == NopayCheckCategory::speed) continue;
    checks[std::string(nopayCheckConfirmKey(category))] = resultJson(result);
  }
  // The backend still reads the local-direct result under its older name.
  if (std::optional<NopayCheckResult> direct = nopayCheckResultOf(results, NopayCheckCategory::localDirect)) {
    checks["ru_direct"] = resultJson(*direct);
  }
  return checks;
}

std::vector<NopayCheckCategory> NopayCheckRun::failed() const {
  std::vector<NopayCheckCategory> out;
  for (const auto& [category, result] : results) {
    // An "unchecked" result has ok false, so it is listed here too.
    if (!result.ok) out.push_back(category);
  }
  return out;
}

bool NopayCheckRun::passesPick() const {
  const std::optional<NopayCheckResult> foreign = nopayCheckResultOf(results, NopayCheckCategory::foreign);
  return foreign && foreign->ok;
}

bool NopayCheckRun::passesPickFor(NopayMode mode) const {
  if (!passesPick()) return false;
  if (mode != NopayMode::single) return true;
  // Counts only categories that have a result, so a missing one is not held against the route.
  int present = 0;
  int passed = 0;
  for (NopayCheckCategory category : {NopayCheckCategory::video, NopayCheckCategory::social, NopayCheckCategory::messenger}) {
    if (std::optional<NopayCheckResult> result = nopayCheckResultOf(results, category)) {
      ++present;
      if (result->ok) ++passed;
    }
  }
  // With all three present, two must pass. With only video present, min(2, 1) = 1, so video must
  // pass; with none, 0 >= 0 holds.
  return passed >= std::min(2, present);
}

}  // namespace korvel::app
