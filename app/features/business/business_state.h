#pragma once

// BusinessState: the account's company side as the app knows it (one per process). So far it
// keeps the company services the account was seen with; organisations, invitations and
// grants come with the company API's loading, and until they are loaded nothing is refreshed.
//
//   BusinessState::instance().corporateServicesSeen({"svc-1004"});   // after each services fetch
//
// Runs on the app's event loop; no locks.

#include <set>
#include <string>
#include <vector>

#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class BusinessState : public toolkit::async::ChangeNotifier {
 public:
  static BusinessState& instance();

  // Notes the company service ids not seen before; a refresh follows once the company state
  // is loaded, which it never is yet.
  void corporateServicesSeen(const std::vector<std::string>& serviceIds);
  // Completes when organisations, invitations, grants and notifications are loaded: at once,
  // as there is nothing to load yet.
  toolkit::async::Future<void> refresh() { return toolkit::async::makeReadyFuture(); }

  bool loaded() const { return false; }
  const std::set<std::string>& seenCorporateServiceIds() const { return _seen; }
  // A fresh process's state (tests).
  void reset() { _seen.clear(); }

 private:
  BusinessState() = default;
  std::set<std::string> _seen;
};

}  // namespace korvel::app
