#pragma once

// autofixDeviceGuidance: a device fix made more specific from what the last connects said.
// The backend proposes a device fix for a blocked system extension; when the newest failed
// connect of the current protocol, seen alike by the device report and by the trigger and
// at most 600 s old, says the application sits in the wrong folder, the user is asked to
// move it instead (reason deviceAppLocation). Any other solution comes back unchanged.
//
//   AutofixSolution shown = autofixDeviceGuidance(solution, report.protocols,
//                                                 AutofixTrigger::of(serviceId).protocols(),
//                                                 report.currentProtocol, AutofixTrigger::now());

#include <string>
#include <vector>

#include "app/models/autofix/autofix_protocol_outcome.h"
#include "app/models/autofix/autofix_solution.h"
#include "lib/time/clock.h"

namespace korvel::app {

// How old the failed connect may be for the guidance to rely on it.
inline constexpr time::Duration kAutofixDeviceGuidanceWindow = std::chrono::seconds(600);

AutofixSolution autofixDeviceGuidance(const AutofixSolution& solution,
                                      const std::vector<AutofixProtocolOutcome>& reportOutcomes,
                                      const std::vector<AutofixProtocolOutcome>& triggerOutcomes,
                                      const std::string& currentProtocol, time::WallTime now);

}  // namespace korvel::app
