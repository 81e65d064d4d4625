#pragma once

// CorporateActivityNotice: the company's activity-audit notice the user accepts before a
// company tunnel starts.
//
//   bool accepted = co_await CorporateActivityNotice::ensure(service, policy, accountRevision);

#include "app/models/active_service.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class CorporateActivityNotice {
 public:
  // True when the service is no company service, the policy's activity audit is off or its
  // notice was acknowledged (in the policy, or accepted earlier in this run for the same
  // account revision, organisation and notice version); false for a notice without a
  // version of at least 1; otherwise the user's answer to the prompt, remembered when yes.
  static toolkit::async::Future<bool> ensure(ActiveServicePtr service, json::Json policy, int accountRevision);
};

}  // namespace korvel::app
