#pragma once

// ReminderAccount: the account that notification state belongs to. Its owner is the access
// token's "client_id" claim (empty while signed out). A scope captured before a wait says
// afterwards whether the state may still be read or written for that account, and forms
// the account's own preference keys.
//
//   ReminderAccountScope scope = ReminderAccount::capture();
//   ... co_await ...
//   if (scope.mayStore()) prefs->setString(scope.key("reminder_log_v1"), text);
//
// The reminder account changes when the owner changes, or, while signed out, when the
// account revision moves; each change raises the generation and calls the listeners once.
// A revision change for the same owner (a token refresh, new account data) is no change of
// the reminder account, but it still makes every scope captured before it not current.

#include <functional>
#include <string>
#include <string_view>

namespace korvel::app {

class ReminderAccountScope {
 public:
  ReminderAccountScope(std::string owner, int accountRevision, int generation)
      : _owner(std::move(owner)), _accountRevision(accountRevision), _generation(generation) {}

  const std::string& owner() const { return _owner; }
  int accountRevision() const { return _accountRevision; }
  int generation() const { return _generation; }

  // Same account revision, same owner (read from the token now) and same generation.
  bool isCurrent() const;
  // Signed in at capture and still current.
  bool mayStore() const;
  // The base key, ".owner." and the owner encoded as a URI component:
  // key("reminder_log_v1") == "reminder_log_v1.owner.12345" for the owner 12345.
  std::string key(std::string_view base) const;

 private:
  std::string _owner;
  int _accountRevision;
  int _generation;
};

class ReminderAccount {
 public:
  // Starts the tracking if needed; the current owner, account revision and generation.
  static ReminderAccountScope capture();
  // Called on every reminder account change, in the order added; never removed.
  static void addListener(std::function<void()> listener);
  // The count of reminder account changes seen since tracking started.
  static int generation();
  // Tests: tracks the API client's account revision as it is now (MyAPI::reset makes a new
  // one) with its owner, without a change; the listeners and the generation stay.
  static void reset();
};

}  // namespace korvel::app
