#pragma once

// AccountDeletionController: one attempt to delete the signed-in account, from the first look
// at its deletion capability to a confirmed deletion. The delete-account page makes it,
// listens to it (every change of a readable field notifies) and disposes of it.
//
//   auto flow = std::make_shared<AccountDeletionController>(std::make_shared<AccountDeletionApiGateway>(),
//                                                          [](std::string uri) { return launchUrl(uri, ...); });
//   flow->load();                       // capability: stage ready (or failed)
//   flow->start("en");                  // browser modes: challenge opened, stage browserPending
//   // polls every 3 s in the foreground: providerVerified (or emailCode for an enrolment)
//   co_await flow->deleteAccount(password);   // stage deleted, or failed / outcomeUnknown
//
// The attempt belongs to the session captured at construction: every step re-tests it after
// each wait, and a change of the session ends the attempt ("account_identity_changed"). The
// generation is the cancellation token: each step remembers it before its first wait and
// drops its result when it moved on. A deletion whose outcome is open ("outcomeUnknown") is
// final: the account is never deleted twice from one attempt. Runs on the app's event loop;
// its poll timer runs on the executor current at construction.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/models/account_deletion/account_deletion_challenge.h"
#include "app/models/account_deletion/account_deletion_confirmation.h"
#include "app/models/account_deletion/account_deletion_session.h"
#include "app/models/account_deletion/account_deletion_status.h"
#include "app/services/account_deletion/account_deletion_steps.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timer.h"

namespace korvel::app {

enum class AccountDeletionStage {
  loading,
  ready,
  browserPending,
  providerVerified,
  emailCode,
  enrolled,
  deleted,
  failed,
  outcomeUnknown,
};

class AccountDeletionController final : public toolkit::async::ChangeNotifier,
                                        public std::enable_shared_from_this<AccountDeletionController> {
 public:
  // Opens a URI in the system's browser; true when it opened.
  using Launcher = std::function<toolkit::async::Future<bool>(std::string uri)>;
  static constexpr toolkit::async::Duration kPollInterval = std::chrono::seconds(3);

  AccountDeletionController(std::shared_ptr<AccountDeletionSteps> gateway, Launcher launcher);
  ~AccountDeletionController() override;

  const std::optional<AccountDeletionConfirmation>& confirmation() const { return _confirmation; }
  AccountDeletionStage stage() const { return _stage; }
  // The last failure's code (account_deletion_error.h).
  const std::optional<std::string>& error() const { return _error; }
  bool busy() const { return _busy; }
  const std::optional<AccountDeletionChallenge>& challenge() const { return _challenge; }
  const std::optional<toolkit::async::MonoTime>& deadline() const { return _deadline; }
  bool polling() const { return _timer.isActive(); }

  // Each answers once the step ended (at once when it does nothing).
  // Reads the capability.
  toolkit::async::Future<void> load();
  // Browser modes: starts the challenge (an enrolment in that mode) and opens it.
  toolkit::async::Future<void> start(std::string language);
  // Reads the open challenge's status now; single-flight.
  toolkit::async::Future<void> poll();
  // Completes an identity enrolment with the six-digit e-mail code.
  toolkit::async::Future<void> enroll(std::string emailCode);
  // Deletes with the proof the mode needs (the password in mode password). The legacy mode,
  // which carries no proof, fails at once with "confirmation_required".
  toolkit::async::Future<void> deleteAccount(std::optional<std::string> password);
  // True only while the app is in the foreground; on return an open challenge is read at once.
  void foreground(bool value);
  // Told on every change of the account revision.
  void sessionChanged();
  // Ends the attempt for good; no notification follows.
  void dispose();

 private:
  bool alive() const;
  bool sameSession() const;
  bool expired() const;
  void notifyChange();
  void forget();
  void fail(std::string_view code);
  bool current(int generation);
  void schedule();

  static toolkit::async::Task<> loadTask(std::shared_ptr<AccountDeletionController> self);
  static toolkit::async::Task<> startTask(std::shared_ptr<AccountDeletionController> self, std::string language);
  static toolkit::async::Task<> pollTask(std::shared_ptr<AccountDeletionController> self);
  static toolkit::async::Task<> enrollTask(std::shared_ptr<AccountDeletionController> self, std::string code);
  static toolkit::async::Task<> deleteTask(std::shared_ptr<AccountDeletionController> self,
                                           std::optional<std::string> password);

  std::shared_ptr<AccountDeletionSteps> _gateway;
  Launcher _launcher;
  toolkit::async::Executor* _executor;
  AccountDeletionSession _session;
  std::optional<AccountDeletionConfirmation> _confirmation;
  AccountDeletionStage _stage = AccountDeletionStage::loading;
  std::optional<std::string> _error;
  bool _busy = false;
  bool _disposed = false;
  bool _foreground = true;
  std::optional<int> _pollingGeneration;
  int _generation = 0;
  toolkit::async::Timer _timer;
  std::optional<AccountDeletionChallenge> _challenge;
  std::optional<toolkit::async::MonoTime> _deadline;
};

}  // namespace korvel::app
