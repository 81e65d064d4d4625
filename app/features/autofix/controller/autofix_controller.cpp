// The controller's frame: construction with the captured account, the run guard, the phase
// and failure setters, what the page reads (options, the chosen solution, the close status)
// and the entry points of its operations, each run as the check's own work so that its
// requests pass the reconnect hold while the VPN-off window is open.

#include "app/features/autofix/controller/autofix_controller.h"

#include <utility>

#include "app/services/api/my_api_account_client.h"
#include "app/services/connection/hold/reconnect_hold.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

// Throws instead of returning null, so constructing a controller where no executor is current
// fails at once. The constructor keeps the result as a plain pointer in _home, and _now() reads
// it, so the executor has to outlive the controller.
async::Executor& currentExecutor() {
  async::Executor* executor = async::Executor::current();
  if (executor == nullptr) throw std::logic_error("AutofixController needs a current executor");
  return *executor;
}

}  // namespace

// Shared ownership is required: start, apply and the other entry points call shared_from_this,
// which throws std::bad_weak_ptr on an object no shared_ptr owns.
std::shared_ptr<AutofixController> AutofixController::create(AutofixControllerOptions options) {
  return std::make_shared<AutofixController>(std::move(options));
}

AutofixController::AutofixController(AutofixControllerOptions options)
    : _options(std::move(options)),
      _home(&currentExecutor()),
      _accountRevision(MyApiAccountClient::instance().accountRevision()),
      _accountOwner(MyApiAccountClient::instance().accessTokenOwner(MyApiAccountClient::instance().accessToken())),
      _accountScope(captureAccountRequestScope(MyApiAccountClient::instance())) {
  // Filled in once here, so an owner that sets no source gets the catalogue's names.
  if (!_options.placeNames) _options.placeNames = [] { return catalogPlaceNames(); };
}

AutofixController::~AutofixController() = default;

time::MonoTime AutofixController::_now() const { return _home->now(); }

// Compares the token's owner, not the token itself, so a renewed token of the same owner still
// passes while the revision is unchanged.
bool AutofixController::isCurrentAccount() const {
  const MyApiAccountClient& account = MyApiAccountClient::instance();
  return account.accountRevision() == _accountRevision &&
         account.accessTokenOwner(account.accessToken()) == _accountOwner;
}

bool AutofixController::_runCurrent(int run) const { return !_disposed && _run == run && isCurrentAccount(); }

// The phase is stored before the listeners are told, so a listener that reads phase() sees the new
// value. After disposal or a change of account the call does nothing.
void AutofixController::_set(AutofixPhase phase) {
  if (_disposed || !isCurrentAccount()) return;
  _phase = phase;
  _operation("phase_changed");
  notifyListeners();
}

void AutofixController::_fail(std::optional<std::string> code, const std::any& details) {
  _error = std::move(code);
  _errorDetails.reset();
  // The pointer form of any_cast gives null on a type mismatch instead of throwing, so text, a
  // double or an empty value leaves the details unset.
  if (const int* whole = std::any_cast<int>(&details)) {
    _errorDetails = *whole;
  } else if (const std::int64_t* wide = std::any_cast<std::int64_t>(&details)) {
    _errorDetails = static_cast<int>(*wide);
  }
  // Comes last, so that listeners woken by the phase change already find the error and its
  // details.
  _set(AutofixPhase::failed);
}

void AutofixController::_failWith(const detail::FailureParts& failure) { _fail(failure.code(), failure.details()); }

// With two alternatives, position 2 gives alternatives[1], while position 3 or -1 gives none.
std::optional<AutofixSolution> AutofixController::option(int position) const {
  if (!_state) return std::nullopt;
  if (position == 0) return _state->solution;
  if (position < 0 || static_cast<std::size_t>(position) > _state->alternatives.size()) return std::nullopt;
  return _state->alternatives[static_cast<std::size_t>(position) - 1];
}

std::optional<AutofixSolution> AutofixController::chosen() const { return option(_choice.value_or(0)); }

// The failed phase is tested first, so it wins over the status of a state still held from earlier
// polling.
std::string AutofixController::closeStatus() const {
  if (_phase == AutofixPhase::failed) return "failed";
  if (!_state) return "starting";
  return std::string(_state->status.code());
}

// Unlike report(), this withholds the data once the account has changed.
std::optional<AutofixDeviceReport> AutofixController::deviceReport() const {
  if (!isCurrentAccount()) return std::nullopt;
  return _report;
}

// Holds the controller weakly, so a pending reconnect does not keep it alive. A check made at
// generation 4 turns false for good once the number moves to 5, or when the controller is gone.
std::function<bool()> AutofixController::reconnectWanted() {
  std::weak_ptr<AutofixController> weak = weak_from_this();
  return [weak, generation = _reconnectGeneration] {
    std::shared_ptr<AutofixController> self = weak.lock();
    return self && self->_reconnectGeneration == generation;
  };
}

void AutofixController::noteUnknownReason(const std::string& reason) { _unknownReason = reason; }

async::Future<void> AutofixController::start() {
  std::shared_ptr<AutofixController> self = shared_from_this();
  return ReconnectHold::bypassCheck([self] { return self->_start().future(); });
}

async::Future<void> AutofixController::connectWhenReady(bool userAsked) {
  std::shared_ptr<AutofixController> self = shared_from_this();
  return ReconnectHold::bypassCheck([self, userAsked] { return self->_connectWhenReady(userAsked).future(); });
}

async::Future<void> AutofixController::apply(int position) {
  std::shared_ptr<AutofixController> self = shared_from_this();
  return ReconnectHold::bypassCheck([self, position] { return self->_apply(position).future(); });
}

async::Future<void> AutofixController::stopAndReconnect() {
  std::shared_ptr<AutofixController> self = shared_from_this();
  return ReconnectHold::bypassCheck([self] { return self->_stopAndReconnect().future(); });
}

async::Future<void> AutofixController::restoreIfNeeded() { return _restoreIfNeeded().future(); }

void AutofixController::expireCheck() {
  if (_disposed || !isCurrentAccount()) return;
  if (_phase != AutofixPhase::preparing && _phase != AutofixPhase::starting && _phase != AutofixPhase::checking) return;
  // Advanced before failing: a step still waiting under run 3 finds run 4 in _runCurrent and can
  // no longer count itself as current.
  ++_run;
  _fail("timeout");
}

void AutofixController::dispose() {
  if (_disposed) return;
  // The reason depends on the phase at closing, so it is recorded before anything is torn down.
  switch (_phase) {
    case AutofixPhase::preparing:
    case AutofixPhase::starting:
    case AutofixPhase::checking:
      _operation("cancelled_locally");
      break;
    case AutofixPhase::applying:
    case AutofixPhase::reconnecting:
    case AutofixPhase::checkout:
      _operation("view_closed_continuing");
      break;
    default:
      _operation("view_closed");
      break;
  }
  // Set before the base class is disposed, so that _set returns early from here on and a repeated
  // dispose does nothing.
  _disposed = true;
  ChangeNotifier::dispose();
}

}  // namespace korvel::app
