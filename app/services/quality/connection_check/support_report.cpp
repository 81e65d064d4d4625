/*
 * Collects the report's lines in a vector, joins them, and later finds the verdict line again in
 * the finished text to choose the intro's key. Optional facts still at their unknown or empty
 * value add no line, while the four steps are written even when skipped.
 * connectionCheckSupportIntroKey depends on the exact wording and place of the verdict line, so a
 * change to that line has to be made in both functions.
 */
#include "app/services/quality/connection_check/support_report.h"

#include <vector>

#include "app/services/quality/connection_check/connection_verdict.h"
#include "lib/time/iso8601.h"

namespace korvel::app {

namespace {

// skipped leaves the switch for the last return, which also covers a value outside the
// enumeration.
const char* stepText(StepResult result) {
  switch (result) {
    case StepResult::passed: return "OK";
    case StepResult::failed: return "FAIL";
    case StepResult::skipped: break;
  }
  return "SKIP";
}

}  // namespace

std::string buildSupportReport(const ConnectionCheckResult& result, const std::string& appVersion,
                               const std::string& installChannel, const std::string& networkType) {
  const ConnectionCheckFacts& f = result.facts;
  std::vector<std::string> lines;
  lines.push_back("KorvelVPN connection check");
  lines.push_back("verdict: " + std::string(toString(result.outcome.verdict)));
  lines.push_back("advice: " + std::string(toString(result.outcome.advice)));
  lines.push_back("at: " + time::formatIso8601(result.startedAt));
  lines.push_back("took_ms: " + std::to_string(result.tookMs));
  lines.push_back(std::string("without_vpn: ") + stepText(f.withoutVpn));
  lines.push_back(std::string("tunnel: ") + stepText(f.tunnel));
  lines.push_back(std::string("dns: ") + stepText(f.dns));
  lines.push_back(std::string("egress: ") + stepText(f.egress));
  lines.push_back("protocol: " + result.protocol);
  lines.push_back("service: " + result.serviceId);
  lines.push_back("location: " + result.location);
  lines.push_back(std::string("relay: ") + (f.relayEnabled ? "on" : "off"));
  if (result.dnsScope != DnsScope::unknown) lines.push_back("dns_scope: " + std::string(toString(result.dnsScope)));
  if (f.adapter != TunnelAdapterState::unknown) lines.push_back("adapter: " + std::string(toString(f.adapter)));
  // Derived from the facts, not from the verdict: a report with the verdict splitSendsOthersDirect
  // can name "routes" here when a leak was found too.
  if (std::optional<std::string> step = connectionCheckFailedStep(f)) lines.push_back("failed_step: " + *step);
  if (!result.exitIp.empty()) {
    lines.push_back("exit: " + result.exitIp + (result.exitCountry.empty() ? "" : " (" + result.exitCountry + ")"));
  }
  if (f.leak != LeakStatus::unknown) lines.push_back(std::string("leak: ") + (f.leak == LeakStatus::detected ? "yes" : "no"));
  if (f.leak == LeakStatus::detected && result.leakReason) {
    lines.push_back("leak_reason: " + std::string(toString(*result.leakReason)));
  }
  if (f.splitOthersDirect) lines.push_back("split: others=direct");
  if (!result.apiHost.empty()) lines.push_back("api: " + result.apiHost);
  lines.push_back("platform: windows");
  lines.push_back("version: " + appVersion);
  lines.push_back("install: " + installChannel);
  lines.push_back("network: " + networkType);
  for (const std::string& note : result.notes) lines.push_back(note);
  std::string out;
  // The separator goes before each line but the first, which leaves no newline at the end.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

std::string connectionCheckSupportIntroKey(const std::string& report) {
  // The newlines on both sides demand a whole line. That works because the verdict has the title
  // line before it and the advice after it; as the first or last line it would not be found.
  return report.find("\nverdict: noVpnSelected\n") != std::string::npos ? "connection_check_support_intro_no_vpn"
                                                                       : "connection_check_support_intro";
}

}  // namespace korvel::app
