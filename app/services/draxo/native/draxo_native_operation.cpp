/*
 * Carries one native start attempt from publishing its stop handle, through dispatch, to a
 * confirmed stop. Whether a stop cancels locally or asks the runner depends on flags shared by the
 * steps: beginDispatch() sets _dispatched, and a stop that comes earlier sets
 * _cancelledBeforeDispatch, which makes beginDispatch() throw. After dispatch the stop needs the
 * connect future from keepConnectCall() and the answer given to learnOwned(). It sends one
 * "disconnect", waits for the start and the renewals, and then retires the operation or clears the
 * stored stop call so that a later stop can try again.
 */
#include "app/services/draxo/native/draxo_native_operation.h"

#include "lib/crypto/hex.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/channels/channel_exceptions.h"
#include "platform/toolkit/channels/method_channel.h"

namespace korvel::app {

namespace channels = toolkit::channels;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

// Hex encoding doubles this: 16 random bytes give an id of 32 characters.
constexpr std::size_t kOperationIdBytes = 16;

std::string freshOperationId(crypto::RandomSource* random) {
  crypto::RandomSource& source = random ? *random : crypto::defaultRandomSource();
  return crypto::hexEncode(source.bytes(kOperationIdBytes));
}

// Waits for the end of a call and drops its result or failure, so that one failed renewal cannot
// break off the stop. The future is taken by value and lives in the coroutine's frame while it is
// suspended.
template <class T>
Task<void> settled(Future<T> call) {
  try {
    co_await call;
  } catch (...) {
  }
}

// Whether the runner refused the connect before it began an operation under the id (bad
// arguments, no engine, an earlier operation still draining): nothing runs under that id,
// and the runner answers a stop naming it with OPERATION_UNKNOWN.
bool refusedBeforeBegin(const Future<channels::MethodOutcome>& connect) {
  // The order matters: value() is read only once the future is known to be ready and without
  // error. A pending connect, or one that threw, proves no refusal and gives false.
  if (!connect.isReady() || connect.hasError() || !connect.value().isError()) return false;
  const std::string& code = connect.value().errorCode();
  for (const char* refusal :
       {"INVALID_ARGS", "MISSING_ARGS", "OPERATION_OWNER_REQUIRED", "MISSING_BINARY", "OPERATION_BUSY"}) {
    if (code == refusal) return true;
  }
  return false;
}

// An exception_ptr can only be examined by rethrowing it. Any other exception, or another channel
// code, gives false.
bool operationUnknown(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const channels::ChannelError& e) {
    return e.code() == DraxoWindowsNativeOperation::kUnknown;
  } catch (...) {
  }
  return false;
}

}  // namespace

// The stop's steps, as a coroutine that owns its inputs.
struct DraxoWindowsNativeOperationStop {
  // The parameters are taken by value, so the frame holds a shared reference to the operation and
  // keeps it alive across every wait, even if its creator lets go of it.
  static Task<bool> run(DraxoWindowsNativeOperation::Ptr op, DraxoWindowsNativeOperation::StopConfirmed retire,
                        PhysicalStopRequest request, std::uint64_t attempt) {
    // stop() sets this flag before it starts the coroutine. The answer is true without a message
    // to the runner and without calling a retirement callback.
    if (op->_cancelledBeforeDispatch) co_return true;
    // Below this check both optionals hold a value and can be dereferenced.
    if (!op->_owned || !op->_connectCall) {
      throw channels::ChannelError(DraxoWindowsNativeOperation::kUnknown,
                                   std::string(DraxoWindowsNativeOperation::kNotIssued));
    }
    // Without an id, "disconnect" cannot say which tunnel it means and could end a newer one. So
    // the creator's test is asked just before the request; an empty test, or one that throws,
    // counts as no longer owning.
    const bool owned = *op->_owned;
    if (!owned) {
      bool stillOwns = false;
      try {
        stillOwns = op->_current && op->_current();
      } catch (...) {
        stillOwns = false;
      }
      if (!stillOwns) {
        throw channels::ChannelError(DraxoWindowsNativeOperation::kOwnerRequired,
                                     std::string(DraxoWindowsNativeOperation::kLegacyNoLongerOwns));
      }
    }
    channels::EncodableValue arguments;
    if (owned) {
      channels::EncodableMap named{{"operation_id", op->_operationId}};
      if (request.moving) named.set("moving", true);
      arguments = std::move(named);
    }
    const channels::MethodChannel channel(DraxoWindowsNativeOperation::kChannel, *op->_messenger);

    std::exception_ptr failure;
    bool confirmed = false;
    try {
      const Future<channels::MethodOutcome> asked = channel.invokeMethod("disconnect", std::move(arguments));
      const channels::MethodOutcome answer = co_await asked;
      const channels::EncodableValue value = answer.valueOrThrow(DraxoWindowsNativeOperation::kChannel, "disconnect");
      // Only a boolean true confirms the stop. Any other type of answer is treated like false.
      confirmed = value.is<bool>() && value.get<bool>();
    } catch (...) {
      // The failure is kept for later, since the start and the renewals still have to settle and
      // co_await is not allowed inside a catch handler.
      failure = std::current_exception();
    }

    // The start and every renewal of this operation settle before the stop reports.
    const Future<channels::MethodOutcome> start = *op->_connectCall;
    co_await settled(start);
    // Iterates over a copy: addPendingRenewal() may grow the list while this loop is suspended,
    // which would invalidate its iterators.
    const std::vector<Future<bool>> renewals = op->_pendingRenewals;
    for (const Future<bool>& renewal : renewals) co_await settled(renewal);

    // Must come after the wait for the start, whose answer it reads. If connect ended with
    // OPERATION_BUSY and disconnect with OPERATION_UNKNOWN, nothing ever ran under this id and the
    // stop counts as confirmed. After a connect that succeeded, OPERATION_UNKNOWN remains a
    // failure.
    if (failure && operationUnknown(failure) && refusedBeforeBegin(start)) {
      failure = nullptr;
      confirmed = true;
    }
    if (failure) {
      // Forgets this attempt before reporting, so a caller that reacts to the failure with a new
      // stop() sends a new request.
      op->settleStop(attempt, false);
      std::rethrow_exception(failure);
    }
    if (!confirmed) {
      op->settleStop(attempt, false);
      co_return false;
    }
    if (!retire) retire = op->_onStopConfirmed;
    if (retire) retire(op);
    co_return true;
  }
};

DraxoWindowsNativeOperation::DraxoWindowsNativeOperation(channels::BinaryMessenger* messenger,
                                                         std::function<bool()> current, PublishStop publishStop,
                                                         StopConfirmed onStopConfirmed, std::string operationId)
    : _messenger(messenger),
      _current(std::move(current)),
      _publishStop(std::move(publishStop)),
      _onStopConfirmed(std::move(onStopConfirmed)),
      _operationId(std::move(operationId)) {}

DraxoWindowsNativeOperation::Ptr DraxoWindowsNativeOperation::create(channels::BinaryMessenger* messenger,
                                                                     std::function<bool()> current,
                                                                     PublishStop publishStop,
                                                                     StopConfirmed onStopConfirmed,
                                                                     crypto::RandomSource* random) {
  // The constructor is private, so make_shared cannot reach it. The object has to be held by a
  // shared_ptr from the start, because stop() and publishBeforeDispatch() call shared_from_this().
  return Ptr(new DraxoWindowsNativeOperation(messenger, std::move(current), std::move(publishStop),
                                             std::move(onStopConfirmed), freshOperationId(random)));
}

void DraxoWindowsNativeOperation::publishBeforeDispatch() {
  _publishing = true;
  try {
    if (_publishStop) {
      // The handle keeps the operation: whoever files it can always stop what it names.
      const Ptr self = shared_from_this();
      // Passes an empty retirement, so a confirmed stop made through this handle ends in
      // _onStopConfirmed.
      _publishStop([self](PhysicalStopRequest request) -> Future<bool> { return self->stop({}, request); });
    }
  } catch (...) {
    // Ownership not yet learned counts as not owned. In that case, or once dispatched, the flags
    // stay as they are and only the failure passes up.
    if (_owned.value_or(false) && !_dispatched) {
      _stopRequested = true;
      _cancelledBeforeDispatch = true;
    }
    _publishing = false;
    throw;
  }
  _publishing = false;
}

// Has to run before the connect request is sent, because stop() decides by _dispatched whether
// there is anything to ask the runner. When it throws, _dispatched stays false.
void DraxoWindowsNativeOperation::beginDispatch() {
  if (_stopRequested || _cancelledBeforeDispatch) throw channels::ChannelError(kConnectCancelled, std::nullopt);
  _dispatched = true;
}

void DraxoWindowsNativeOperation::keepConnectCall(Future<channels::MethodOutcome> call) {
  _connectCall = std::move(call);
}

void DraxoWindowsNativeOperation::addPendingRenewal(Future<bool> renewal) {
  _pendingRenewals.push_back(std::move(renewal));
}

Future<bool> DraxoWindowsNativeOperation::stop(StopConfirmed retire, PhysicalStopRequest request) {
  BlockedOsNotifications::retire(_blockedStart);
  _stopRequested = true;
  // Nothing reached the runner yet (the start is still enrolling, checking or publishing its
  // stop): the stop cancels the start, which then never dispatches, and nothing is left to end.
  if (!_dispatched) _cancelledBeforeDispatch = true;
  if (_stopCall) return *_stopCall;
  // Attempts count from 1, so the initial 0 in _forgottenAttempt matches none of them.
  const std::uint64_t attempt = ++_stopAttempts;
  const Future<bool> call =
      DraxoWindowsNativeOperationStop::run(shared_from_this(), std::move(retire), request, attempt).future();
  // The coroutine may have failed before this assignment, when settleStop() had no stored call to
  // clear. If attempt 1 ended that way, _forgottenAttempt is already 1 and the next line drops the
  // call again. A confirmed call stays stored and answers later stops.
  _stopCall = call;
  if (_forgottenAttempt == attempt) _stopCall.reset();
  return call;
}

void DraxoWindowsNativeOperation::settleStop(std::uint64_t attempt, bool keep) {
  if (keep) return;
  _forgottenAttempt = attempt;
  // Clears the stored call only if it belongs to this attempt, so a late result cannot remove a
  // newer stop.
  if (_stopAttempts == attempt) _stopCall.reset();
}

}  // namespace korvel::app
