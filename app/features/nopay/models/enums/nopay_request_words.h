#pragma once

// The enumerations that the test drive only writes into its requests, with their wire words;
// the text form is the type name, ".", and the member name ("NopayStopReason.cancelPick").
//
//   body["reason"] = wireName(NopayStopReason::cancelPick);   // "cancel_pick"

#include <string>
#include <string_view>

namespace korvel::app {

enum class NopayHeartbeatPhase { pauseStart, beat, pauseEnd };
enum class NopayPauseCause { signin, checkout };
enum class NopayStopReason { paid, cancelPick, signedInExisting };
enum class NopaySwitchKind { exit, localDirect, ipv6, route };
enum class NopaySwitchReason { user, checkFailed };

std::string_view wireName(NopayHeartbeatPhase value);
std::string_view wireName(NopayPauseCause value);
std::string_view wireName(NopayStopReason value);
std::string_view wireName(NopaySwitchKind value);
std::string_view wireName(NopaySwitchReason value);

std::string toString(NopayHeartbeatPhase value);
std::string toString(NopayPauseCause value);
std::string toString(NopayStopReason value);
std::string toString(NopaySwitchKind value);
std::string toString(NopaySwitchReason value);

}  // namespace korvel::app
