/*
 * Gives a task-facing handle on one channel, whose state it shares with the multiplexer core under
 * the core's mutex. Reads and writes do no I/O on the connection themselves: a read takes buffered
 * bytes or leaves its own buffer to be filled, and a write publishes its parts, asks the core to
 * schedule the channel and waits for them to be committed. Waiting calls follow one pattern: check
 * the state under the mutex, wait for a wake-up, check again. Deadlines, cancel tokens and close()
 * therefore only change state and wake the waiters, which work out the result themselves.
 */
#include "lib/ssh/channel.h"

#include "lib/runtime/conn_errors.h"
#include "lib/ssh/connection_messages.h"
#include "lib/ssh/exit_status.h"
#include "lib/ssh/mux_core.h"
#include "lib/ssh/ssh_error.h"
#include "lib/ssh/wire.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace korvel::ssh {

namespace cm = connection_message;
using runtime::Error;
using runtime::IoResult;

Channel::Channel(std::shared_ptr<detail::MuxCore> core, std::shared_ptr<detail::ChannelState> state)
    : _core(std::move(core)), _state(std::move(state)), _readDeadline(_core->runtime), _writeDeadline(_core->runtime) {}

// An earlier explicit close() does no harm: the second one finds localClosed set and only returns
// an error.
Channel::~Channel() { close(); }

// Must run once a shared_ptr owns the channel, so not from the constructor: before that
// weak_from_this() is empty and the callbacks would wake nobody. They hold a weak pointer because
// the deadlines are members, and a shared one would keep the channel alive through itself.
void Channel::bindDeadlines() {
  std::weak_ptr<Channel> weak = weak_from_this();
  _readDeadline.setCallback([weak] {
    // self is declared before the lock and so released after it. If it is the last reference, the
    // destructor's close() can then take the mutex.
    if (auto self = weak.lock()) {
      std::lock_guard lock(self->_core->mutex);
      self->_state->readers.wakeAll();
    }
  });
  _writeDeadline.setCallback([weak] {
    if (auto self = weak.lock()) {
      std::lock_guard lock(self->_core->mutex);
      self->_state->writers.wakeAll();
    }
  });
}

// Needs the mutex held. The end of the connection is left out on purpose: read() looks at it only
// after handing out what is buffered.
Error Channel::readFailureLocked() const {
  if (_state->localClosed) return runtime::closedError();
  if (_readDeadline.expired()) return runtime::deadlineError();
  return {};
}

// Needs the mutex held. The order decides which error wins: our own close or EOF, then the
// connection's error, then the peer's close, and an expired deadline last.
Error Channel::writeFailureLocked() const {
  if (_state->localClosed || _state->eofSent) return runtime::closedError();
  if (_core->ended) return _core->ended;
  if (_state->closeReceived) return sshError(SshErrorKind::channelClosed, "ssh: channel closed by peer");
  if (_writeDeadline.expired()) return runtime::deadlineError();
  return {};
}

asio::awaitable<IoResult> Channel::read(std::span<std::byte> buffer) {
  auto& s = *_state;
  for (;;) {
    bool parked = false;
    {
      std::lock_guard lock(_core->mutex);
      // Checked before the buffer, so an expired deadline fails the read even when data is
      // waiting; that data stays for a later read.
      if (auto e = readFailureLocked()) co_return IoResult{0, e};
      if (buffer.empty()) co_return IoResult{};
      // Buffered bytes go out before end of stream or a connection error is reported, so nothing
      // already received is lost.
      if (!s.received.empty()) {
        const std::size_t taken = s.received.read(buffer);
        _core->releaseLocked(s, taken);
        co_return IoResult{taken, {}};
      }
      if (s.eofReceived || s.closeReceived) co_return IoResult{0, runtime::endOfStreamError()};
      if (_core->ended) co_return IoResult{0, _core->ended};
      // The data that comes while this read waits goes straight into its buffer (one
      // waiting read at a time; another waits for the receive buffer as before).
      if (s.parked.empty()) {
        s.parked = buffer;
        s.parkedFilled = 0;
        parked = true;
      }
    }
    // Only the read that parked its buffer may wake for parkedFilled; for another reader those
    // bytes are not its own.
    co_await s.readers.wait(_core->mutex, [this, &s, parked] {
      return s.localClosed || _readDeadline.expired() || !s.received.empty() || s.eofReceived || s.closeReceived ||
             static_cast<bool>(_core->ended) || (parked && s.parkedFilled > 0);
    });
    if (!parked) continue;
    std::lock_guard lock(_core->mutex);
    // The parked buffer is withdrawn on each way out of the wait, because the caller may free it
    // once this read returns. If 100 bytes arrived just as the deadline expired, the read returns
    // the 100 and the next one reports the deadline. With none, the loop starts again and its
    // checks choose the answer.
    const std::size_t taken = std::exchange(s.parkedFilled, 0);
    s.parked = {};
    if (taken == 0) continue;
    if (s.localClosed) co_return IoResult{0, runtime::closedError()};
    _core->releaseLocked(s, taken);
    co_return IoResult{taken, {}};
  }
}

asio::awaitable<IoResult> Channel::write(std::span<const std::byte> data) {
  // The array lives in this coroutine's frame, which is why the call is awaited here: returning
  // the awaitable directly, as writeGather() does with its caller's span, would leave writeData()
  // with a dangling one.
  const std::span<const std::byte> whole[] = {data};
  co_return co_await writeData(whole, false);
}

asio::awaitable<IoResult> Channel::writeStderr(std::span<const std::byte> data) {
  const std::span<const std::byte> whole[] = {data};
  co_return co_await writeData(whole, true);
}

asio::awaitable<IoResult> Channel::writeGather(std::span<const std::span<const std::byte>> parts) {
  return writeData(parts, false);
}

// One write at a time owns the pending fields of the shared state; `mine` tells whether it is this
// one. Others wait until `writing` is cleared, then compete for the turn.
asio::awaitable<IoResult> Channel::writeData(std::span<const std::span<const std::byte>> parts, bool toStderr) {
  // Keeps the handle alive while the writer may still read the parts.
  auto self = shared_from_this();
  auto& s = *_state;
  std::size_t size = 0;
  for (const auto& part : parts) size += part.size();
  bool mine = false;
  // Gives up the turn and wakes the writers waiting for it. Call it with the mutex held, and only
  // when `mine` is set, or it would wipe another write's progress.
  auto finish = [&s] {
    s.writing = false;
    s.pending = {};
    s.pendingSize = 0;
    s.committed = 0;
    s.part = 0;
    s.partTaken = 0;
    s.writers.wakeAll();
  };
  for (;;) {
    {
      std::lock_guard lock(_core->mutex);
      // Comes before the failure check, so a write whose bytes were all committed succeeds even if
      // the channel failed meanwhile.
      if (mine && s.committed == s.pendingSize) {
        finish();
        co_return IoResult{size, {}};
      }
      if (auto e = writeFailureLocked()) {
        // Reports partial progress: a write of 1000 bytes with 600 committed at the deadline
        // returns 600 and the deadline error. One that never got its turn returns 0.
        std::size_t sent = 0;
        if (mine) {
          sent = s.committed;
          finish();
        }
        co_return IoResult{sent, e};
      }
      // An empty write reports failures like any other but never takes the turn.
      if (size == 0) co_return IoResult{};
      if (!mine && !s.writing) {
        s.writing = true;
        s.pending = parts;
        s.pendingSize = size;
        s.pendingStderr = toStderr;
        s.committed = 0;
        s.part = 0;
        s.partTaken = 0;
        mine = true;
        _core->scheduleLocked(_state);
      }
    }
    co_await s.writers.wait(_core->mutex, [this, &s, &mine] {
      return static_cast<bool>(writeFailureLocked()) || (mine ? s.committed == s.pendingSize : !s.writing);
    });
  }
}

Error Channel::close() {
  std::lock_guard lock(_core->mutex);
  if (_state->localClosed) return runtime::closedError();
  // Set before the waiters are woken: it is what makes them return the closed error, and a pending
  // write then clears its own fields through finish().
  _state->localClosed = true;
  _readDeadline.stop();
  _writeDeadline.stop();
  _state->requests.close();
  // Nothing reads it any more.
  _state->received.clear();
  if (!_core->ended) _core->closeChannelLocked(_state);
  _state->wakeAll();
  return {};
}

Error Channel::closeWrite() {
  std::lock_guard lock(_core->mutex);
  if (_state->localClosed) return runtime::closedError();
  if (_core->ended) return _core->ended;
  // Repeating the call is not an error, and no second EOF is queued.
  if (_state->eofSent || _state->closeSent) return {};
  _state->eofSent = true;
  _core->queueLocked(cm::eof(_state->remoteId));
  // A write still in progress now fails with the closed error and the count committed so far,
  // since eofSent counts as a write failure.
  _state->writers.wakeAll();
  return {};
}

runtime::ConnAddress Channel::localAddress() const { return _core->transport->conn()->localAddress(); }
runtime::ConnAddress Channel::remoteAddress() const { return _core->transport->conn()->remoteAddress(); }

Error Channel::setReadDeadline(time::MonoTime at) {
  std::lock_guard lock(_core->mutex);
  if (_state->localClosed) return runtime::closedError();
  _readDeadline.set(at);
  // Waiting reads must test their condition again, as the new deadline may already have passed.
  _state->readers.wakeAll();
  return {};
}

Error Channel::setWriteDeadline(time::MonoTime at) {
  std::lock_guard lock(_core->mutex);
  if (_state->localClosed) return runtime::closedError();
  _writeDeadline.set(at);
  _state->writers.wakeAll();
  return {};
}

void* Channel::findCapability(const std::type_info& type) {
  return runtime::detail::offerCapability<runtime::HalfCloser>(this, type);
}

asio::awaitable<runtime::Result<bool>> Channel::sendRequest(std::string type, bool wantReply, Bytes payload,
                                                            runtime::CancelToken token) {
  auto self = shared_from_this();
  auto& s = *_state;
  auto answer = std::make_shared<detail::PendingAnswer>();
  // Call with the mutex held; it is used both before sending and in the wait's condition.
  auto failure = [this, &s, &token]() -> Error {
    if (s.localClosed) return runtime::closedError();
    if (_core->ended) return _core->ended;
    if (s.closeReceived) return sshError(SshErrorKind::channelClosed, "ssh: channel closed by peer");
    if (token.isDone()) return token.err();
    return {};
  };
  {
    std::lock_guard lock(_core->mutex);
    if (auto e = failure()) co_return e;
    _core->queueLocked(cm::request(s.remoteId, type, wantReply, payload));
    if (!wantReply) co_return true;
    // Pushed under the same lock that queued the request, because SSH replies carry no identifier
    // and are matched by order alone. The entry stays when this call gives up early, so a late
    // reply is not taken for the next request's.
    s.answers.push_back(answer);
  }
  std::weak_ptr<Channel> weak = self;
  auto registration = token.onDone([weak] {
    if (auto channel = weak.lock()) {
      std::lock_guard lock(channel->_core->mutex);
      channel->_state->events.wakeAll();
    }
  });
  runtime::Result<bool> outcome = false;
  for (;;) {
    {
      std::lock_guard lock(_core->mutex);
      // Looked at before the failures, so an answer that arrived just before the channel ended
      // still counts.
      if (answer->accepted) {
        outcome = *answer->accepted;
        break;
      }
      if (auto e = failure()) {
        outcome = e;
        break;
      }
    }
    co_await s.events.wait(_core->mutex, [&] { return answer->accepted.has_value() || static_cast<bool>(failure()); });
  }
  registration.release();
  co_return outcome;
}

namespace {

// Serves both "subsystem" and "exec", whose payload is a single SSH string. The channel is taken
// as a shared_ptr by value, so the coroutine keeps it alive although its callers return without
// awaiting.
asio::awaitable<Error> requestNamed(std::shared_ptr<Channel> channel, std::string type, std::string name,
                                    runtime::CancelToken token) {
  auto accepted = co_await channel->sendRequest(type, true, WireWriter().string(name).take(), token);
  if (!accepted) co_return accepted.error();
  if (!*accepted) {
    co_return sshError(SshErrorKind::channelRequestRefused, "ssh: " + type + " \"" + name + "\" refused");
  }
  co_return Error();
}

}  // namespace

asio::awaitable<Error> Channel::requestSubsystem(std::string name, runtime::CancelToken token) {
  return requestNamed(shared_from_this(), "subsystem", std::move(name), std::move(token));
}

asio::awaitable<Error> Channel::requestExec(std::string command, runtime::CancelToken token) {
  return requestNamed(shared_from_this(), "exec", std::move(command), std::move(token));
}

Error Channel::sendExitStatus(std::uint32_t status) {
  std::lock_guard lock(_core->mutex);
  if (_state->localClosed) return runtime::closedError();
  if (_core->ended) return _core->ended;
  if (_state->closeReceived) return sshError(SshErrorKind::channelClosed, "ssh: channel closed by peer");
  _core->queueLocked(cm::request(_state->remoteId, kExitStatusRequest, false, exitStatusPayload(status)));
  return {};
}

runtime::Chan<ChannelRequest> Channel::requests() const {
  std::lock_guard lock(_core->mutex);
  _state->requestTaker = true;
  return _state->requests;
}

Error Channel::answerRequest(bool ok) {
  std::lock_guard lock(_core->mutex);
  if (_state->unanswered == 0) {
    return Error::make(runtime::ErrorKind::invalidArgument, "ssh: no channel request waits for an answer");
  }
  // Counted down even when the connection has ended or CLOSE was sent and no answer goes out, so
  // the count keeps step with the owner's calls. With two requests waiting, a third call gets
  // invalidArgument.
  --_state->unanswered;
  if (_core->ended) return _core->ended;
  if (!_state->closeSent) _core->queueLocked(cm::requestAnswer(_state->remoteId, ok), detail::ControlOrigin::answer);
  return {};
}

std::optional<std::uint32_t> Channel::exitStatus() const {
  std::lock_guard lock(_core->mutex);
  return _state->exitStatus;
}

asio::awaitable<std::optional<std::uint32_t>> Channel::waitExitStatus(runtime::CancelToken token) {
  auto self = shared_from_this();
  auto& s = *_state;
  std::weak_ptr<Channel> weak = self;
  auto registration = token.onDone([weak] {
    if (auto channel = weak.lock()) {
      std::lock_guard lock(channel->_core->mutex);
      channel->_state->events.wakeAll();
    }
  });
  std::optional<std::uint32_t> status;
  for (;;) {
    {
      std::lock_guard lock(_core->mutex);
      if (s.exitStatus || s.ended() || _core->ended || token.isDone()) {
        // Taken under the same lock as the check, so a status that is already there is returned
        // even if the channel or token has ended too.
        status = s.exitStatus;
        break;
      }
    }
    co_await s.events.wait(_core->mutex, [&] {
      return s.exitStatus.has_value() || s.ended() || static_cast<bool>(_core->ended) || token.isDone();
    });
  }
  registration.release();
  co_return status;
}

std::uint64_t Channel::bytesTaken() const {
  std::lock_guard lock(_core->mutex);
  return _state->taken;
}

std::size_t Channel::receiveBufferCapacity() const {
  std::lock_guard lock(_core->mutex);
  return _state->received.capacity();
}

std::uint32_t Channel::localId() const { return _state->localId; }

std::uint32_t Channel::remoteId() const {
  std::lock_guard lock(_core->mutex);
  return _state->remoteId;
}

const std::shared_ptr<runtime::Conn>& Channel::rawConn() const { return _core->transport->conn(); }

void Channel::abortConnection() { _core->end({}); }

}  // namespace korvel::ssh
