#pragma once

// The plain-text report of a finished connection check that the user copies or sends to
// support: one "key: value" line each for the verdict, the advice, the time, the steps, the
// service and, where known, the DNS scope, adapter, failed step, exit, leak, split and API
// host; then the platform, version, install channel, network type and the check's notes.
//
//   std::string report = buildSupportReport(result, ClientIdentity::version(), channel, network);
//   std::string key = connectionCheckSupportIntroKey(report);   // the draft's first line

#include <string>

#include "app/services/quality/connection_check/connection_check_types.h"

namespace korvel::app {

// Lines joined by "\n", without a final one.
std::string buildSupportReport(const ConnectionCheckResult& result, const std::string& appVersion,
                               const std::string& installChannel, const std::string& networkType);

// "connection_check_support_intro_no_vpn" for a report with the line "verdict: noVpnSelected",
// else "connection_check_support_intro".
std::string connectionCheckSupportIntroKey(const std::string& report);

}  // namespace korvel::app
