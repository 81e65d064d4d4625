#pragma once

// CorporateActivityNotice: the company's activity-audit notice the user accepts before a
// company tunnel starts.
//
//   CorporateActivityNotice::setRootNavigator([] { return rootNavigatorState(); });   // the app's wiring
//   bool accepted = co_await CorporateActivityNotice::ensure(service, policy, accountRevision);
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
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

class CorporateActivityNotice {
 public:
  // True when the service is no company service, the policy's activity audit is off or its
  // notice was acknowledged (in the policy, or accepted earlier in this run for the same
  // account revision, organisation and notice version); false for a notice without a
  // version of at least 1; otherwise the user's answer to the prompt, remembered when yes.
  // A notice version that is not a whole number fails.
  static toolkit::async::Future<bool> ensure(ActiveServicePtr service, json::Json policy, int accountRevision);

  // The notice version accepted for the service under the account revision; 0 when none.
  static int acceptedVersion(const std::string& serviceId, int accountRevision);
  // The policy's "activity_audit" is an object whose "enabled" is true.
  static bool enabled(const json::Json& policy);
  // The notice's middle paragraph in Russian or in English.
  static std::string description(bool russian, int retentionDays);

  // Where the prompt is shown: the app's root navigator, none before it has a screen.
  static void setRootNavigator(std::function<toolkit::ui::NavigatorState*()> rootNavigator);
  // That navigator now; none when unset or before it has a screen.
  static toolkit::ui::NavigatorState* rootNavigator() { return _rootNavigator ? _rootNavigator() : nullptr; }
  // Forgets every acceptance and the navigator (tests, a new world).
  static void reset();

 private:
  static toolkit::async::Task<bool> _ensure(ActiveServicePtr service, json::Json policy, int accountRevision);
  // The dialog; false without a navigator on screen and when closed without accepting.
  static toolkit::async::Future<bool> _prompt(std::string company, int retentionDays);

  static std::set<std::string> _accepted;
  static std::map<std::string, int> _serviceVersions;
  static std::function<toolkit::ui::NavigatorState*()> _rootNavigator;
};

}  // namespace korvel::app
