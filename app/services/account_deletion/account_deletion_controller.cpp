/*
 * Runs one deletion attempt as a state machine over the gateway's steps. Each public method starts
 * a coroutine that holds a shared pointer to the controller, so the object outlives its own waits.
 * A step tests its guards, takes a generation number, sets the busy flag, waits for the gateway,
 * and applies the answer only if session and generation still match. Polling is the exception: it
 * leaves the busy flag alone, so a user step can overtake it, and the raised generation then makes
 * the late poll drop its answer.
 */
#include "app/services/account_deletion/account_deletion_controller.h"

#include <utility>

#include "app/models/account_deletion/account_deletion_error.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

// Compares characters, not a number, so "012345" passes with its leading zero, while "12345 " and
// "+12345" do not.
bool sixDigits(const std::string& code) {
  if (code.size() != 6) return false;
  for (char c : code) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// An empty code counts as missing, so a failure always shows some code as long as the fallback is
// not empty.
std::string codeOr(const std::optional<std::string>& code, std::string_view fallback) {
  return code && !code->empty() ? *code : std::string(fallback);
}

}  // namespace

// The session is read through the _gateway member because the parameter has already been moved
// from. This relies on _gateway being declared before _session, and on a gateway that is not null.
AccountDeletionController::AccountDeletionController(std::shared_ptr<AccountDeletionSteps> gateway, Launcher launcher)
    : _gateway(std::move(gateway)),
      _launcher(std::move(launcher)),
      _executor(toolkit::async::Executor::current()),
      _session(_gateway->currentSession()) {}

AccountDeletionController::~AccountDeletionController() { _timer.cancel(); }

bool AccountDeletionController::sameSession() const { return _session.sameAs(_gateway->currentSession()); }

bool AccountDeletionController::alive() const { return !_disposed && sameSession(); }

// The deadline itself already counts as expired: with a deadline at 600 s, 599 s is still open and
// 600 s is not. Without a deadline nothing expires.
bool AccountDeletionController::expired() const { return _deadline && !(_executor->now() < *_deadline); }

void AccountDeletionController::notifyChange() {
  if (!_disposed) notifyListeners();
}

// Drops the challenge and outdates every step still waiting. It leaves _busy, _stage, _error and
// _confirmation alone. An outdated step returns without clearing _busy, so a caller that
// interrupts one has to clear it.
void AccountDeletionController::forget() {
  _timer.cancel();
  _timer = {};
  _challenge.reset();
  _deadline.reset();
  ++_generation;
}

// The capability survives a failure, so a browser mode can begin again with a new start and needs
// no new load. The challenge does not survive.
void AccountDeletionController::fail(std::string_view code) {
  forget();
  _busy = false;
  _error = std::string(code);
  _stage = AccountDeletionStage::failed;
  notifyChange();
}

// Called after a wait. It may change state: when the session moved on, it ends the attempt through
// sessionChanged before answering false. After dispose it answers false silently.
bool AccountDeletionController::current(int generation) {
  if (!alive()) {
    sessionChanged();
    return false;
  }
  return generation == _generation;
}

// Restarts the wait from zero, so the interval runs from the end of one poll to the start of the
// next. Stages providerVerified and emailCode keep polling, which is how an expiry or a consumed
// challenge is noticed there.
void AccountDeletionController::schedule() {
  _timer.cancel();
  if (!_foreground || _disposed || !_challenge || _stage == AccountDeletionStage::enrolled ||
      _stage == AccountDeletionStage::deleted) {
    return;
  }
  // The timer is a member, so a shared pointer in its callback would keep the controller alive
  // through itself.
  std::weak_ptr<AccountDeletionController> weak = weak_from_this();
  _timer = toolkit::async::Timer(*_executor, kPollInterval, [weak] {
    if (auto self = weak.lock()) self->poll().ignore();
  });
}

Future<void> AccountDeletionController::load() { return loadTask(shared_from_this()).future(); }

Task<> AccountDeletionController::loadTask(std::shared_ptr<AccountDeletionController> self) {
  if (self->_busy || !self->alive()) co_return;
  self->forget();
  // Read after forget, which raises the number; taken earlier, this step would drop its own
  // answer.
  const int generation = self->_generation;
  self->_busy = true;
  self->_stage = AccountDeletionStage::loading;
  self->_error.reset();
  self->notifyChange();
  Future<DataOrFailure<AccountDeletionConfirmation>> asking = self->_gateway->capability();
  const DataOrFailure<AccountDeletionConfirmation> capability = co_await asking;
  if (!self->current(generation)) co_return;
  self->_busy = false;
  if (!capability.isSuccess() || !capability.data()) {
    self->fail(codeOr(capability.code(), deletion_error::confirmationUnavailable));
    co_return;
  }
  self->_confirmation = *capability.data();
  self->_stage = AccountDeletionStage::ready;
  self->notifyChange();
}

Future<void> AccountDeletionController::start(std::string language) {
  return startTask(shared_from_this(), std::move(language)).future();
}

Task<> AccountDeletionController::startTask(std::shared_ptr<AccountDeletionController> self, std::string language) {
  // A challenge that is already pending does not block a new start: forget discards it along with
  // any poll reading it.
  if (self->_busy || !self->alive() || !self->_confirmation || !isBrowserMode(self->_confirmation->mode) ||
      self->_stage == AccountDeletionStage::outcomeUnknown) {
    co_return;
  }
  self->forget();
  const int generation = self->_generation;
  self->_busy = true;
  self->_error.reset();
  self->notifyChange();
  const bool enrollment = self->_confirmation->mode == AccountDeletionMode::identityEnrollmentRequired;
  Future<DataOrFailure<AccountDeletionChallenge>> starting = self->_gateway->start(enrollment, std::move(language));
  const DataOrFailure<AccountDeletionChallenge> started = co_await starting;
  if (!self->current(generation)) co_return;
  if (!started.isSuccess() || !started.data()) {
    self->fail(codeOr(started.code(), deletion_error::confirmationUnavailable));
    co_return;
  }
  self->_challenge = *started.data();
  // Counted on the executor's clock from the arrival of the answer: expiresIn 300 received at 100
  // s gives a deadline at 400 s.
  self->_deadline = self->_executor->now() + std::chrono::seconds(self->_challenge->expiresIn);
  self->_stage = AccountDeletionStage::browserPending;
  // Listeners see the challenge before the browser opens. _busy is still set, so no poll can run
  // until the launcher has answered.
  self->notifyChange();

  bool opened = false;
  // A missing launcher, an answer of false and an exception all end the same way, as a browser
  // that did not open.
  try {
    Future<bool> launching = self->_launcher ? self->_launcher(self->_challenge->launchUri) : toolkit::async::makeReadyFuture(false);
    opened = co_await launching;
  } catch (...) {
    opened = false;
  }
  if (!self->current(generation)) co_return;
  self->_busy = false;
  if (!opened) {
    self->fail(deletion_error::confirmationBrowserFailed);
    co_return;
  }
  self->notifyChange();
  self->schedule();
}

Future<void> AccountDeletionController::poll() { return pollTask(shared_from_this()).future(); }

Task<> AccountDeletionController::pollTask(std::shared_ptr<AccountDeletionController> self) {
  // Single-flight holds per generation: a poll left over from generation 4 does not block one in
  // generation 5.
  if (self->_pollingGeneration == self->_generation || self->_busy || !self->_foreground || !self->alive() ||
      !self->_challenge) {
    co_return;
  }
  if (self->expired()) {
    self->fail(deletion_error::confirmationExpired);
    co_return;
  }
  const int generation = self->_generation;
  self->_pollingGeneration = generation;
  Future<DataOrFailure<AccountDeletionStatus>> reading = self->_gateway->status(*self->_challenge);
  const DataOrFailure<AccountDeletionStatus> read = co_await reading;
  // A late poll clears only its own mark; otherwise it would let a second poll run beside a newer
  // one.
  if (self->_pollingGeneration == generation) self->_pollingGeneration.reset();
  if (!self->current(generation)) co_return;
  if (self->expired()) {
    self->fail(deletion_error::confirmationExpired);
    co_return;
  }
  if (!read.isSuccess() || !read.data()) {
    self->fail(codeOr(read.code(), deletion_error::confirmationUnavailable));
    co_return;
  }
  const AccountDeletionStatus& status = *read.data();
  // Tested before the status text, so even "verified" fails when no time is left.
  if (status.expiresIn == 0) {
    self->fail(deletion_error::confirmationExpired);
    co_return;
  }
  // The deadline only ever moves earlier: a status never extends the challenge.
  const toolkit::async::MonoTime left = self->_executor->now() + std::chrono::seconds(status.expiresIn);
  // With a deadline at 600 s, an answer at 500 s saying 30 moves it to 530 s, while one saying 300
  // leaves it at 600 s.
  if (!self->_deadline || left < *self->_deadline) self->_deadline = left;
  if (status.status == "verified") {
    self->_stage = self->_confirmation && self->_confirmation->mode == AccountDeletionMode::identityEnrollmentRequired
                       ? AccountDeletionStage::emailCode
                       : AccountDeletionStage::providerVerified;
  } else if (status.status == "failed") {
    self->fail(deletion_error::providerConfirmationFailed);
    co_return;
  } else if (status.status == "consumed") {
    self->fail(deletion_error::challengeAlreadyUsed);
    co_return;
  } else {
    // Any status text other than the three above, an unfamiliar one included, counts as still
    // pending.
    self->_stage = AccountDeletionStage::browserPending;
  }
  self->notifyChange();
  self->schedule();
}

Future<void> AccountDeletionController::enroll(std::string emailCode) {
  return enrollTask(shared_from_this(), std::move(emailCode)).future();
}

Task<> AccountDeletionController::enrollTask(std::shared_ptr<AccountDeletionController> self, std::string code) {
  if (self->_busy || !self->alive() || !self->_challenge || self->_stage != AccountDeletionStage::emailCode) co_return;
  if (self->expired()) {
    self->fail(deletion_error::confirmationExpired);
    co_return;
  }
  if (!sixDigits(code)) {
    // The challenge and its polling stay: the user may type the code again.
    self->_error = std::string(deletion_error::invalidAccountCode);
    self->notifyChange();
    co_return;
  }
  self->_timer.cancel();
  // Raises the generation without forget: a poll in flight must not change the stage now, but the
  // challenge is still needed for the call below.
  const int generation = ++self->_generation;
  self->_busy = true;
  self->_error.reset();
  self->notifyChange();
  Future<DataOrFailure<>> enrolling = self->_gateway->enroll(*self->_challenge, std::move(code));
  const DataOrFailure<> enrolled = co_await enrolling;
  if (!self->current(generation)) co_return;
  self->_busy = false;
  if (enrolled.isSuccess()) {
    self->forget();
    // The enrolment challenge is spent, and the mode changes here without a new load. The next
    // start therefore asks for a deletion challenge, and deleteTask refuses until that one is
    // verified.
    self->_confirmation = AccountDeletionConfirmation{.provider = self->_confirmation->provider,
                                                      .mode = AccountDeletionMode::providerConfirmation,
                                                      .grantRequired = self->_confirmation->grantRequired};
    self->_stage = AccountDeletionStage::enrolled;
    self->notifyChange();
    co_return;
  }
  // A code the backend rejects leaves the challenge open and resumes polling. Past the deadline
  // the same answer ends the attempt.
  if (enrolled.code() == deletion_error::invalidAccountCode && !self->expired()) {
    self->_error = std::string(deletion_error::invalidAccountCode);
    self->notifyChange();
    self->schedule();
    co_return;
  }
  self->fail(codeOr(enrolled.code(), deletion_error::confirmationUnavailable));
}

Future<void> AccountDeletionController::deleteAccount(std::optional<std::string> password) {
  return deleteTask(shared_from_this(), std::move(password)).future();
}

Task<> AccountDeletionController::deleteTask(std::shared_ptr<AccountDeletionController> self,
                                             std::optional<std::string> password) {
  if (self->_busy || self->_disposed || !self->sameSession() || !self->_confirmation ||
      self->_stage == AccountDeletionStage::outcomeUnknown) {
    co_return;
  }
  const AccountDeletionMode mode = self->_confirmation->mode;
  if (mode == AccountDeletionMode::unavailable || mode == AccountDeletionMode::sessionConfirmationRequired ||
      mode == AccountDeletionMode::identityEnrollmentRequired) {
    co_return;
  }
  if (mode == AccountDeletionMode::legacyConfirmation) {
    // No proof at all: refused before anything is sent (see MyAPI::deleteAccount).
    self->fail(deletion_error::confirmationRequired);
    co_return;
  }
  const bool withChallenge = mode == AccountDeletionMode::providerConfirmation;
  // In this mode a verified challenge is the proof. Password mode goes on without one.
  if (withChallenge && !(self->_stage == AccountDeletionStage::providerVerified && self->_challenge)) co_return;
  if (withChallenge && self->expired()) {
    self->fail(deletion_error::confirmationExpired);
    co_return;
  }
  self->_timer.cancel();
  const int generation = ++self->_generation;
  self->_busy = true;
  self->_error.reset();
  self->notifyChange();
  Future<DataOrFailure<>> deleting = self->_gateway->deleteAccount(
      withChallenge ? self->_challenge : std::nullopt, *self->_confirmation,
      mode == AccountDeletionMode::password ? std::move(password) : std::nullopt, self->_session);
  const DataOrFailure<> deleted = co_await deleting;
  // Only disposal is tested here, not current(): the deletion's sign-out changes the session, and
  // current() would discard the success.
  if (self->_disposed) co_return;

  // The deletion's own sign-out raised the revision by one and left no account: that is the
  // success, whatever the session listener made of the sign-out meanwhile.
  const AccountDeletionSession now = self->_gateway->currentSession();
  // Captured at revision 7, the attempt accepts revision 8 with an empty client id. Revision 8
  // with a client id, or revision 9, means another sign-in.
  const bool ownSignOut = now.revision == self->_session.revision + 1 && now.clientId.empty();
  if (deleted.isSuccess() && (self->_session.sameAs(now) || ownSignOut)) {
    self->forget();
    self->_busy = false;
    self->_stage = AccountDeletionStage::deleted;
    self->notifyChange();
    co_return;
  }
  // Another step, usually sessionChanged, has already set the state during the wait, so this
  // result must not overwrite it.
  if (self->_generation != generation) co_return;
  if (!self->alive()) {
    self->sessionChanged();
    co_return;
  }
  const std::string code = codeOr(deleted.code(), deletion_error::confirmationUnavailable);
  // Kept apart from a plain failure, because in stage failed a password deletion could be sent
  // again. In outcomeUnknown both startTask and deleteTask return early.
  if (code == deletion_error::deletionStatusUnavailable) {
    self->forget();
    self->_busy = false;
    self->_error = code;
    self->_stage = AccountDeletionStage::outcomeUnknown;
    self->notifyChange();
    co_return;
  }
  self->fail(code);
}

void AccountDeletionController::foreground(bool value) {
  _foreground = value;
  _timer.cancel();
  _timer = {};
  // While a step is busy no poll starts here; the step schedules polling itself if its challenge
  // stays open. A poll that ends in the background does not re-arm the timer.
  if (value && _challenge && !_busy) poll().ignore();
}

// Does nothing while the session still matches, so it can be called on any revision change.
// Dropping the capability closes the guards of start and deleteAccount. If a deletion's own
// sign-out leads here, deleteTask afterwards replaces stage failed with deleted.
void AccountDeletionController::sessionChanged() {
  if (_disposed || sameSession()) return;
  forget();
  _confirmation.reset();
  _busy = false;
  _stage = AccountDeletionStage::failed;
  _error = std::string(deletion_error::accountIdentityChanged);
  notifyChange();
}

void AccountDeletionController::dispose() {
  // Set first, so that nothing after it notifies. Steps still waiting keep the object alive and
  // return once they resume.
  _disposed = true;
  forget();
  ChangeNotifier::dispose();
}

}  // namespace korvel::app
