// The event of a completed connection check.

#include "app/services/quality/connection_check/connection_check_types.h"
#include "app/services/quality/connection_check/connection_verdict.h"
#include "app/services/quality/events/connection_events.h"
#include "app/services/quality/events/connection_events_send.h"

namespace korvel::app {

namespace async = toolkit::async;
using namespace connection_events_detail;

namespace {

// Flattens a finished connection check into one event and passes it to send without waiting for
// anything. Each step result becomes "ok", "fail" or "skip" through mark, while an unknown DNS
// scope, adapter or leak state is left out, so a missing property means that nothing was
// determined.
const char* mark(StepResult result) {
  switch (result) {
    case StepResult::passed:
      return "ok";
    case StepResult::failed:
      return "fail";
    case StepResult::skipped:
      break;
  }
  return "skip";
}

}  // namespace

// Sends without options, so no currency check applies, and takes the network label from the caller
// instead of reading it. A failure while building the properties loses the event but does not
// reach the caller.
async::Future<void> ConnectionEvents::connectionCheckCompleted(const ConnectionCheckResult& result,
                                                               const std::optional<std::string>& network) {
  try {
    const ConnectionCheckFacts& facts = result.facts;
    json::Json props = json::Json::object();
    props["service_id"] = result.serviceId;
    props["protocol"] = result.protocol;
    props["verdict"] = std::string(toString(result.outcome.verdict));
    props["advice"] = std::string(toString(result.outcome.advice));
    props["took_ms"] = result.tookMs;
    props["without_vpn"] = mark(facts.withoutVpn);
    props["tunnel"] = mark(facts.tunnel);
    props["dns"] = mark(facts.dns);
    props["egress"] = mark(facts.egress);
    if (const std::optional<std::string> failed = connectionCheckFailedStep(facts)) props["failed_step"] = *failed;
    if (result.dnsScope != DnsScope::unknown) props["dns_scope"] = std::string(toString(result.dnsScope));
    if (facts.adapter != TunnelAdapterState::unknown) props["adapter"] = std::string(toString(facts.adapter));
    // Set without a check, since send drops empty values.
    props["exit_country"] = result.exitCountry;
    // The exit address only when it is the tunnel's own: the tunnel passed, nothing leaks
    // and no traffic is sent around the tunnel.
    if (facts.tunnel == StepResult::passed && facts.leak == LeakStatus::none && !facts.splitOthersDirect) {
      props["exit_ip"] = result.exitIp;
    }
    // Three states in one property: detected gives true, none gives false, unknown gives no
    // property.
    if (facts.leak != LeakStatus::unknown) props["leak"] = facts.leak == LeakStatus::detected;
    if (facts.leak == LeakStatus::detected && result.leakReason) {
      props["leak_reason"] = std::string(toString(*result.leakReason));
    }
    if (facts.splitOthersDirect) props["split_others_direct"] = true;
    // Sent when false too, unlike "split_others_direct", which appears only when true.
    props["relay"] = facts.relayEnabled;
    if (network) props["network"] = *network;
    return send("connection_check_completed", props);
  } catch (...) {
    return async::makeReadyFuture();
  }
}

}  // namespace korvel::app
