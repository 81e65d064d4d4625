#include "app/services/quality/connection_check/connection_check_types.h"

namespace korvel::app {

std::string_view toString(ConnectionCheckStep step) {
  switch (step) {
    case ConnectionCheckStep::withoutVpn: return "withoutVpn";
    case ConnectionCheckStep::tunnel: return "tunnel";
    case ConnectionCheckStep::dns: return "dns";
    case ConnectionCheckStep::egress: return "egress";
  }
  return "withoutVpn";
}

std::string_view toString(StepResult result) {
  switch (result) {
    case StepResult::passed: return "passed";
    case StepResult::failed: return "failed";
    case StepResult::skipped: return "skipped";
  }
  return "skipped";
}

std::string_view toString(ConnectionVerdict verdict) {
  switch (verdict) {
    case ConnectionVerdict::working: return "working";
    case ConnectionVerdict::noDeviceInternet: return "noDeviceInternet";
    case ConnectionVerdict::networkRestricted: return "networkRestricted";
    case ConnectionVerdict::tunnelNotUp: return "tunnelNotUp";
    case ConnectionVerdict::dnsBlocked: return "dnsBlocked";
    case ConnectionVerdict::noEgress: return "noEgress";
    case ConnectionVerdict::trafficBypassesVpn: return "trafficBypassesVpn";
    case ConnectionVerdict::splitSendsOthersDirect: return "splitSendsOthersDirect";
    case ConnectionVerdict::inconclusive: return "inconclusive";
    case ConnectionVerdict::tunnelAdapterNotReady: return "tunnelAdapterNotReady";
    case ConnectionVerdict::noVpnSelected: return "noVpnSelected";
  }
  return "inconclusive";
}

std::string_view toString(ConnectionCheckAdvice advice) {
  switch (advice) {
    case ConnectionCheckAdvice::none: return "none";
    case ConnectionCheckAdvice::checkDeviceNetwork: return "checkDeviceNetwork";
    case ConnectionCheckAdvice::connect: return "connect";
    case ConnectionCheckAdvice::switchToDraxo: return "switchToDraxo";
    case ConnectionCheckAdvice::changeLocation: return "changeLocation";
    case ConnectionCheckAdvice::contactSupport: return "contactSupport";
    case ConnectionCheckAdvice::reconnect: return "reconnect";
    case ConnectionCheckAdvice::fixSplitTunneling: return "fixSplitTunneling";
    case ConnectionCheckAdvice::chooseVpn: return "chooseVpn";
  }
  return "none";
}

std::string_view toString(DnsScope scope) {
  switch (scope) {
    case DnsScope::unknown: return "unknown";
    case DnsScope::full: return "full";
    case DnsScope::ownOnly: return "ownOnly";
    case DnsScope::publicOnly: return "publicOnly";
    case DnsScope::none: return "none";
  }
  return "unknown";
}

std::string_view toString(LeakStatus status) {
  switch (status) {
    case LeakStatus::unknown: return "unknown";
    case LeakStatus::none: return "none";
    case LeakStatus::detected: return "detected";
  }
  return "unknown";
}

std::string_view toString(LeakReason reason) {
  switch (reason) {
    case LeakReason::routes: return "routes";
    case LeakReason::exitIsDirectIp: return "exitIsDirectIp";
  }
  return "routes";
}

std::string toString(const LeakCheck& check) {
  return "LeakCheck(" + std::string(toString(check.status)) + ", " +
         (check.reason ? std::string(toString(*check.reason)) : std::string("null")) + ")";
}

std::ostream& operator<<(std::ostream& out, const LeakCheck& check) { return out << toString(check); }

std::string toString(const ConnectionCheckOutcome& outcome) {
  return "ConnectionCheckOutcome(" + std::string(toString(outcome.verdict)) + ", " +
         std::string(toString(outcome.advice)) + ")";
}

std::ostream& operator<<(std::ostream& out, const ConnectionCheckOutcome& outcome) { return out << toString(outcome); }

StepResult ConnectionCheckFacts::operator[](ConnectionCheckStep step) const {
  switch (step) {
    case ConnectionCheckStep::withoutVpn: return withoutVpn;
    case ConnectionCheckStep::tunnel: return tunnel;
    case ConnectionCheckStep::dns: return dns;
    case ConnectionCheckStep::egress: return egress;
  }
  return StepResult::skipped;
}

bool ConnectionCheckFacts::connectFailed() const {
  if (!connectResult) return connectFailedHint;
  return connectResult->reason != ConnectResultReason::success && connectResult->reason != ConnectResultReason::superseded;
}

}  // namespace korvel::app
