/*
 * Narrows a blocked-extension fix to a wrong-folder fix when the evidence supports it. The newest
 * outcome of the current protocol is taken from the report and from the trigger, and a chain of
 * checks must all pass before the reason changes. Each check that fails hands back the given
 * solution as it came.
 */
#include "app/features/autofix/page/autofix_device_guidance.h"

#include <optional>
#include <string_view>

#include "lib/text/ascii_case.h"

namespace korvel::app {

namespace {

// The newest outcome of the protocol (latest `at`), or none.
std::optional<AutofixProtocolOutcome> newestOf(const std::vector<AutofixProtocolOutcome>& outcomes,
                                               const std::string& protocol) {
  std::optional<AutofixProtocolOutcome> newest;
  for (const AutofixProtocolOutcome& outcome : outcomes) {
    if (outcome.protocol != protocol) continue;
    // The list need not be sorted; of two outcomes with the same time, the earlier in the list
    // stays.
    if (!newest || outcome.at > newest->at) newest = outcome;
  }
  return newest;
}

// The platform refused the system extension because the application runs from outside the
// applications folder.
bool saysAppLocation(std::string_view detail) {
  if (detail.find("SYSTEM_EXTENSION_APP_LOCATION") != std::string_view::npos) return true;
  // The general error code is not enough by itself, so the instruction text must be there too.
  // Only that text is compared without regard to case.
  return detail.find("SYSTEM_EXTENSION_ERROR") != std::string_view::npos &&
         text::asciiLower(detail).find("move korvelvpn to /applications") != std::string::npos;
}

}  // namespace

AutofixSolution autofixDeviceGuidance(const AutofixSolution& solution,
                                      const std::vector<AutofixProtocolOutcome>& reportOutcomes,
                                      const std::vector<AutofixProtocolOutcome>& triggerOutcomes,
                                      const std::string& currentProtocol, time::WallTime now) {
  if (solution.kind != AutofixKind::device || solution.reason != AutofixReason::deviceExtension ||
      currentProtocol.empty()) {
    return solution;
  }
  const std::optional<AutofixProtocolOutcome> reported = newestOf(reportOutcomes, currentProtocol);
  const std::optional<AutofixProtocolOutcome> triggered = newestOf(triggerOutcomes, currentProtocol);
  if (!reported || !triggered) return solution;
  // The report must have been made after the last attempt: both know the same one.
  if (reported->at != triggered->at || reported->connected != triggered->connected ||
      reported->detail != triggered->detail) {
    return solution;
  }
  if (reported->connected) return solution;
  // A time later than now is refused, as its age would be negative and pass the window. An age of
  // exactly 600 s still counts, 601 s does not.
  if (reported->at > now || now - reported->at > kAutofixDeviceGuidanceWindow) return solution;
  if (!saysAppLocation(reported->detail)) return solution;
  // Working on a copy keeps all the other fields of the solution, including its kind.
  AutofixSolution guided = solution;
  guided.reason = AutofixReason::deviceAppLocation;
  return guided;
}

}  // namespace korvel::app
