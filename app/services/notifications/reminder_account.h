#pragma once

// ReminderAccount: the account that reminder and notification choices are stored for. A
// scope captured before a wait says afterwards whether the choice may still be stored: the
// same account is signed in.
//
//   ReminderAccountScope scope = ReminderAccount::capture();
//   ... co_await ...
//   if (scope.mayStore()) ...

#include "app/services/call_results/account_request_scope.h"

namespace korvel::app {

class ReminderAccountScope {
 public:
  explicit ReminderAccountScope(AccountRequestScope scope) : _scope(std::move(scope)) {}
  // Signed in at capture and still the same account and session.
  bool mayStore() const;

 private:
  AccountRequestScope _scope;
};

class ReminderAccount {
 public:
  static ReminderAccountScope capture();
};

}  // namespace korvel::app
