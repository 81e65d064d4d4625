#pragma once

// The end-shown mark: which end of which trial the user has already seen. It is the trial
// id, the session number and the bonus-granted flag joined by ":" ("42:1:false"), so a
// bonus granted later, or a second session, no longer matches and the end shows again.

#include <cstdint>
#include <string>
#include <string_view>

namespace korvel::app {

std::string nopayEndShownMark(std::int64_t trialId, std::int64_t sessionNo, bool bonusGranted);

// Whether a stored mark was written for this trial: it begins with the id and ":" (so the
// mark of trial 17 is not taken for trial 170 or trial 1).
bool nopayEndShownMarkIsFor(std::string_view mark, std::int64_t trialId);

}  // namespace korvel::app
