#pragma once

// CorporateActivityConsent: the user's acceptances of the company's activity-audit notice,
// asked before a company tunnel starts.
//
//   CorporateActivityConsent::setPrompt(&CorporateActivityNotice::prompt);   // the app's wiring
//   bool accepted = co_await CorporateActivityConsent::ensure(service, policy, accountRevision);
//
// Acceptances live for the process only, keyed by account revision, organisation and notice
// version, so one acceptance covers every service of that organisation with that version
// until the account changes.

#include <functional>
#include <map>
#include <set>
#include <string>

#include "app/models/active_service.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class CorporateActivityConsent {
 public:
  // Asks the user to accept the notice of the company with the journal's retention in days;
  // true when accepted.
  using Prompt = std::function<toolkit::async::Future<bool>(std::string company, int retentionDays)>;

  // True when the service is no company service, the policy's activity audit is off or its
  // notice was acknowledged (in the policy, or accepted earlier in this run for the same
  // account revision, organisation and notice version); false for a notice without a
  // version of at least 1; otherwise the prompt's answer (false without a prompt),
  // remembered when yes. A notice version that is not a whole number fails.
  static toolkit::async::Future<bool> ensure(ActiveServicePtr service, json::Json policy, int accountRevision);

  // The notice version accepted for the service under the account revision; 0 when none.
  static int acceptedVersion(const std::string& serviceId, int accountRevision);
  // The policy's "activity_audit" is an object whose "enabled" is true.
  static bool enabled(const json::Json& policy);
  // The notice's middle paragraph in Russian or in English.
  static std::string description(bool russian, int retentionDays);

  // Who asks the user; none answers false.
  static void setPrompt(Prompt prompt);
  // The prompt set last; empty when none.
  static const Prompt& prompt() { return _prompt; }
  // Forgets every acceptance and the prompt (tests, a new world).
  static void reset();

 private:
  static toolkit::async::Task<bool> _ensure(ActiveServicePtr service, json::Json policy, int accountRevision);

  static std::set<std::string> _accepted;
  static std::map<std::string, int> _serviceVersions;
  static Prompt _prompt;
};

}  // namespace korvel::app
