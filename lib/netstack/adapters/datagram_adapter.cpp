#include "lib/netstack/adapters/datagram_adapter.h"

#include "lib/netstack/adapters/idle_closer.h"
#include "lib/netstack/adapters/unread_restarter.h"
#include "lib/netstack/memory/memory_pool.h"
#include "lib/netstack/stack/stack.h"
#include "lib/runtime/conn_capabilities.h"
#include "lib/runtime/conn_deadline.h"
#include "lib/runtime/conn_errors.h"
#include "lib/runtime/conn_wait_list.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <typeinfo>
#include <utility>

namespace korvel::netstack {

namespace {

class StackDatagramConn final : public runtime::DatagramConn,
                                public IdleCloser,
                                public UnreadRestarter,
                                public DatagramSink,
                                public std::enable_shared_from_this<StackDatagramConn> {
 public:
  StackDatagramConn(Stack& stack, std::shared_ptr<UdpEndpoint> endpoint)
      : _endpoint(std::move(endpoint)),
        _account(stack.memory().openAccount()),
        _limit(_endpoint->receiveBuffer()),
        _local(runtime::ConnAddress::ip("udp", _endpoint->id().localAddress.toAsio(), _endpoint->id().localPort)),
        _remote(runtime::ConnAddress::ip("udp", _endpoint->id().remoteAddress.toAsio(), _endpoint->id().remotePort)),
        _readDeadline(stack.runtime()),
        _writeDeadline(stack.runtime()) {}

  ~StackDatagramConn() override { _endpoint->close(); }

  void bind() {
    std::weak_ptr<StackDatagramConn> weak = weak_from_this();
    _readDeadline.setCallback([weak] {
      if (auto self = weak.lock()) self->wakeReaders();
    });
    _writeDeadline.setCallback([] {});
    _endpoint->attachSink(weak);
  }

  asio::awaitable<runtime::Result<std::vector<std::byte>>> readDatagram() override {
    for (;;) {
      {
        std::lock_guard lock(_mutex);
        if (endedLocked()) co_return runtime::closedError();
        if (_readDeadline.expired()) co_return runtime::deadlineError();
        if (!_queue.empty()) {
          std::vector<std::byte> datagram = std::move(_queue.front());
          _queue.pop_front();
          _queuedBytes -= datagram.size();
          _account->release(datagram.size());
          ++_reads;
          keepUnansweredLocked(datagram);
          co_return datagram;
        }
      }
      co_await _readers.wait(_mutex, [this] { return readReady(); });
    }
  }

  asio::awaitable<runtime::IoResult> read(std::span<std::byte> buffer) override {
    auto datagram = co_await readDatagram();
    if (!datagram) co_return runtime::IoResult{0, datagram.error()};
    const std::size_t n = std::min(buffer.size(), datagram->size());
    if (n) std::memcpy(buffer.data(), datagram->data(), n);
    co_return runtime::IoResult{n, {}};
  }

  asio::awaitable<runtime::IoResult> write(std::span<const std::byte> data) override {
    {
      std::lock_guard lock(_mutex);
      if (endedLocked()) co_return runtime::IoResult{0, runtime::closedError()};
      if (_writeDeadline.expired()) co_return runtime::IoResult{0, runtime::deadlineError()};
      stopKeepingLocked();  // the flow answered
    }
    if (auto e = _endpoint->send(data)) co_return runtime::IoResult{0, e};
    co_return runtime::IoResult{data.size(), {}};
  }

  runtime::Error close() override {
    {
      std::lock_guard lock(_mutex);
      // Being closed on the strand already, with what waits handed on there.
      if (_closed || _restarting) return runtime::closedError();
      closeLocked();
    }
    _endpoint->close();
    return {};
  }

  asio::awaitable<bool> closeIfIdle() override {
    auto stack = _endpoint->stack();
    if (!stack) {
      (void)close();
      co_return true;
    }
    auto answer = std::make_shared<IdleAnswer>();
    stack->post([self = shared_from_this(), answer] { answer->set(self->closeOnStrandIfIdle()); });
    co_await answer->waiters.wait(answer->mutex, [&answer] { return answer->given; });
    std::lock_guard lock(answer->mutex);
    co_return answer->closed;
  }

  void closeRestartingUnread() override { beginRestart(std::nullopt); }

  void closeRestartingUnread(std::span<const std::byte> undelivered) override {
    beginRestart(std::vector<std::byte>(undelivered.begin(), undelivered.end()));
  }

  void* findCapability(const std::type_info& type) override {
    return runtime::detail::offerCapability<runtime::DatagramReader, IdleCloser, UnreadRestarter>(this, type);
  }

  runtime::ConnAddress localAddress() const override { return _local; }
  runtime::ConnAddress remoteAddress() const override { return _remote; }

  runtime::Error setReadDeadline(time::MonoTime at) override {
    std::lock_guard lock(_mutex);
    if (_closed) return runtime::closedError();
    _readDeadline.set(at);
    _readers.wakeAll();
    return {};
  }

  runtime::Error setWriteDeadline(time::MonoTime at) override {
    std::lock_guard lock(_mutex);
    if (_closed) return runtime::closedError();
    _writeDeadline.set(at);
    return {};
  }

  // DatagramSink, on the stack's strand.
  bool pushDatagram(std::vector<std::byte> payload) override {
    std::lock_guard lock(_mutex);
    if (_closed || _endpointGone) return false;
    // Taken while less than the buffer is queued, so one datagram of any size fits.
    if (_queuedBytes >= _limit || !_account->tryCharge(payload.size())) return false;
    _queuedBytes += payload.size();
    _queue.push_back(std::move(payload));
    _readers.wakeAll();
    return true;
  }

  void endpointClosed() override {
    std::lock_guard lock(_mutex);
    _endpointGone = true;
    discardLocked();
    _readers.wakeAll();
  }

  std::optional<std::deque<std::vector<std::byte>>> takeUnanswered() override {
    std::lock_guard lock(_mutex);
    if (endedLocked() || !_keeping) return std::nullopt;
    std::deque<std::vector<std::byte>> unanswered = std::exchange(_readUnanswered, {});
    for (auto& datagram : _queue) unanswered.push_back(std::move(datagram));
    closeLocked();  // gives the queued datagrams' bytes back to the stack's account
    return unanswered;
  }

 private:
  struct IdleAnswer {
    std::mutex mutex;
    bool given = false;
    bool closed = false;
    runtime::detail::ConnWaitList waiters;
    void set(bool value) {
      std::lock_guard lock(mutex);
      given = true;
      closed = value;
      waiters.wakeAll();
    }
  };

  // On the strand, where pushDatagram() runs: nothing can arrive between the look at the
  // queue and the unbinding (the endpoint's close() unbinds at once on the strand).
  bool closeOnStrandIfIdle() {
    {
      std::lock_guard lock(_mutex);
      if (endedLocked()) return true;
      if (!_queue.empty()) return false;
      closeLocked();
    }
    _endpoint->close();
    return true;
  }

  void beginRestart(std::optional<std::vector<std::byte>> undelivered) {
    auto stack = _endpoint->stack();
    if (!stack) {
      (void)close();
      return;
    }
    {
      // Nothing is read from here on, so what waits now stays for the strand to hand on;
      // datagrams still arriving before it gets there join it.
      std::lock_guard lock(_mutex);
      if (endedLocked()) return;
      _restarting = true;
      _readers.wakeAll();
    }
    stack->post([self = shared_from_this(), undelivered = std::move(undelivered)]() mutable {
      self->closeOnStrandRestartingUnread(std::move(undelivered));
    });
  }

  // On the strand, so that a datagram arriving now is either in the queue taken here or
  // finds the flow unbound and starts a new one itself.
  void closeOnStrandRestartingUnread(std::optional<std::vector<std::byte>> undelivered) {
    std::deque<std::vector<std::byte>> unread;
    {
      std::lock_guard lock(_mutex);
      if (_closed || _endpointGone) return;
      if (_reads > (undelivered ? 1u : 0u)) {
        unread = std::move(_queue);
        if (undelivered) unread.push_front(std::move(*undelivered));
      }
      closeLocked();
    }
    _endpoint->closeRedelivering(std::move(unread));
  }

  // Until the flow first answers, a copy of each datagram read stays for a stack that hands
  // its traffic over (takeUnanswered), within the receive buffer: past it, none is kept.
  void keepUnansweredLocked(const std::vector<std::byte>& datagram) {
    if (!_keeping) return;
    if (_readUnansweredBytes + datagram.size() > _limit) {
      stopKeepingLocked();
      return;
    }
    _readUnansweredBytes += datagram.size();
    _readUnanswered.push_back(datagram);
  }

  void stopKeepingLocked() {
    _keeping = false;
    _readUnanswered.clear();
    _readUnansweredBytes = 0;
  }

  // Nothing more is read or written: closed, the stack stopped, or being closed on the strand.
  bool endedLocked() const { return _closed || _endpointGone || _restarting; }
  bool readReady() const { return endedLocked() || _readDeadline.expired() || !_queue.empty(); }

  // Under the lock: drops what waits (its bytes go back to the stack's account) and wakes
  // the readers; the caller unbinds the endpoint.
  void closeLocked() {
    _closed = true;
    _readDeadline.stop();
    _writeDeadline.stop();
    discardLocked();
    _readers.wakeAll();
  }

  void wakeReaders() {
    std::lock_guard lock(_mutex);
    _readers.wakeAll();
  }

  void discardLocked() {
    _account->release(_queuedBytes);
    _queue.clear();
    _queuedBytes = 0;
  }

  std::shared_ptr<UdpEndpoint> _endpoint;
  std::shared_ptr<MemoryAccount> _account;
  const std::size_t _limit;
  const runtime::ConnAddress _local;
  const runtime::ConnAddress _remote;
  std::mutex _mutex;
  bool _closed = false;
  bool _endpointGone = false;
  std::deque<std::vector<std::byte>> _queue;
  std::size_t _queuedBytes = 0;
  std::uint64_t _reads = 0;  // datagrams read
  bool _restarting = false;  // closeRestartingUnread() was called; the strand closes
  // Until a datagram is written back to the application, or more was read unanswered than
  // the receive buffer holds.
  bool _keeping = true;
  std::deque<std::vector<std::byte>> _readUnanswered;  // copies of what was read before any answer
  std::size_t _readUnansweredBytes = 0;
  runtime::detail::ConnWaitList _readers;
  runtime::detail::ConnDeadline _readDeadline;
  runtime::detail::ConnDeadline _writeDeadline;
};

}  // namespace

runtime::Result<std::shared_ptr<runtime::DatagramConn>> makeDatagramConn(std::shared_ptr<UdpEndpoint> endpoint) {
  if (!endpoint) return runtime::Error::make(runtime::ErrorKind::invalidArgument, "no endpoint");
  auto stack = endpoint->stack();
  if (!stack || stack->stopped() || endpoint->closed()) return runtime::closedError();
  auto conn = std::make_shared<StackDatagramConn>(*stack, std::move(endpoint));
  conn->bind();
  return std::shared_ptr<runtime::DatagramConn>(std::move(conn));
}

runtime::Result<std::shared_ptr<runtime::DatagramConn>> acceptDatagramConn(UdpForwarderRequest& request) {
  auto endpoint = request.createEndpoint();
  if (!endpoint) return endpoint.error();
  return makeDatagramConn(std::move(*endpoint));
}

}  // namespace korvel::netstack
