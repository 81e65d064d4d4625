#include "lib/runtime/pipe.h"

#include "lib/runtime/conn_deadline.h"
#include "lib/runtime/conn_errors.h"
#include "lib/runtime/conn_wait_list.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

namespace korvel::runtime {

namespace {

// One direction of the pipe, written by one end and read by the other.
struct Direction {
  // The rest of the write now waiting, in the writer's own buffer: the writer stays
  // suspended (so the buffer stays valid) until this is empty or withdrawn.
  std::span<const std::byte> pending;
  // Bytes of the current write taken by the reader so far.
  std::size_t consumed = 0;
  // A write owns the direction; later writes wait their turn.
  bool writing = false;
  // The writing end closed or half-closed: reads give end of stream once drained.
  bool writeEnded = false;
  // The reading end closed: writes fail.
  bool readerGone = false;
  detail::ConnWaitList readers;
  detail::ConnWaitList writers;

  void withdraw() { pending = {}; }
};

struct PipeShared {
  std::mutex mutex;
  std::array<Direction, 2> directions;
};

class PipeEnd final : public Conn,
                      public HalfCloser,
                      public ChunkReader,
                      public WaitObserver,
                      public std::enable_shared_from_this<PipeEnd> {
 public:
  PipeEnd(std::shared_ptr<PipeShared> shared, int index, Runtime& runtime)
      : _shared(std::move(shared)),
        _out(_shared->directions[index]),
        _in(_shared->directions[1 - index]),
        _readDeadline(runtime),
        _writeDeadline(runtime) {}

  // An end dropped without close() is closed, so that the other end reads end of stream
  // instead of waiting forever. (No operation of this end can be pending by now.)
  ~PipeEnd() override { close(); }

  // Deadline timers hold the end weakly, so a timer firing while the end goes does nothing.
  void bindDeadlines() {
    std::weak_ptr<PipeEnd> weak = weak_from_this();
    _readDeadline.setCallback([weak] {
      if (auto self = weak.lock()) self->onDeadline(self->_in.readers);
    });
    _writeDeadline.setCallback([weak] {
      if (auto self = weak.lock()) self->onDeadline(self->_out.writers);
    });
  }

  asio::awaitable<IoResult> read(std::span<std::byte> buffer) override {
    for (;;) {
      {
        std::lock_guard lock(_shared->mutex);
        if (auto e = readFailure()) co_return IoResult{0, e};
        if (buffer.empty()) co_return IoResult{};
        if (!_in.pending.empty()) co_return IoResult{take(buffer), {}};
        if (_in.writeEnded) co_return IoResult{0, endOfStreamError()};
      }
      co_await _in.readers.wait(_shared->mutex, [this] { return readReady(); });
    }
  }

  asio::awaitable<Result<std::vector<std::byte>>> readChunk() override {
    for (;;) {
      {
        std::lock_guard lock(_shared->mutex);
        if (auto e = readFailure()) co_return e;
        if (!_in.pending.empty()) {
          std::vector<std::byte> chunk(_in.pending.size());
          take(chunk);
          co_return chunk;
        }
        if (_in.writeEnded) co_return endOfStreamError();
      }
      co_await _in.readers.wait(_shared->mutex, [this] { return readReady(); });
    }
  }

  asio::awaitable<IoResult> write(std::span<const std::byte> data) override {
    bool posted = false;
    for (;;) {
      {
        std::lock_guard lock(_shared->mutex);
        if (auto e = writeFailure()) {
          std::size_t sent = 0;
          if (posted) {
            sent = _out.consumed;
            finishWrite();
          }
          co_return IoResult{sent, e};
        }
        if (data.empty()) co_return IoResult{};
        if (posted && _out.pending.empty()) {
          finishWrite();
          co_return IoResult{data.size(), {}};
        }
        if (!posted && !_out.writing) {
          _out.writing = true;
          _out.pending = data;
          _out.consumed = 0;
          posted = true;
          _out.readers.wakeAll();
        }
      }
      co_await _out.writers.wait(_shared->mutex, [this, posted] {
        return static_cast<bool>(writeFailure()) ||
               (posted ? _out.pending.empty() : !_out.writing);
      });
    }
  }

  Error close() override {
    std::lock_guard lock(_shared->mutex);
    if (_closed) return closedError();
    _closed = true;
    _readDeadline.stop();
    _writeDeadline.stop();
    _out.writeEnded = true;
    _out.withdraw();
    _in.readerGone = true;
    for (auto* d : {&_in, &_out}) {
      d->readers.wakeAll();
      d->writers.wakeAll();
    }
    return {};
  }

  Error closeWrite() override {
    std::lock_guard lock(_shared->mutex);
    if (_closed) return closedError();
    _out.writeEnded = true;
    _out.withdraw();
    _out.readers.wakeAll();
    _out.writers.wakeAll();
    return {};
  }

  ConnAddress localAddress() const override { return pipeAddress(); }
  ConnAddress remoteAddress() const override { return pipeAddress(); }

  Error setReadDeadline(time::MonoTime at) override {
    std::lock_guard lock(_shared->mutex);
    if (_closed) return closedError();
    _readDeadline.set(at);
    _in.readers.wakeAll();
    return {};
  }

  Error setWriteDeadline(time::MonoTime at) override {
    std::lock_guard lock(_shared->mutex);
    if (_closed) return closedError();
    _writeDeadline.set(at);
    _out.writers.wakeAll();
    return {};
  }

  // Reads parked until the other end writes, writes parked until it has read them.
  WaitingOperations waitingOperations() override {
    std::lock_guard lock(_shared->mutex);
    return {static_cast<int>(_in.readers.size()), static_cast<int>(_out.writers.size())};
  }

  void* findCapability(const std::type_info& type) override {
    return detail::offerCapability<HalfCloser, ChunkReader, WaitObserver>(this, type);
  }

 private:
  static ConnAddress pipeAddress() { return ConnAddress::named("pipe", "pipe"); }

  // Under the mutex.
  Error readFailure() const {
    if (_closed) return closedError();
    if (_readDeadline.expired()) return deadlineError();
    return {};
  }
  bool readReady() const {
    return _closed || _readDeadline.expired() || !_in.pending.empty() || _in.writeEnded;
  }
  Error writeFailure() const {
    if (_closed || _out.writeEnded) return closedError();
    if (_out.readerGone) return closedPipeError();
    if (_writeDeadline.expired()) return deadlineError();
    return {};
  }
  std::size_t take(std::span<std::byte> buffer) {
    const std::size_t n = std::min(buffer.size(), _in.pending.size());
    std::memcpy(buffer.data(), _in.pending.data(), n);
    _in.pending = _in.pending.subspan(n);
    _in.consumed += n;
    if (_in.pending.empty()) _in.writers.wakeAll();
    return n;
  }
  void finishWrite() {
    _out.withdraw();
    _out.writing = false;
    _out.writers.wakeAll();
  }
  void onDeadline(detail::ConnWaitList& waiters) {
    std::lock_guard lock(_shared->mutex);
    waiters.wakeAll();
  }

  std::shared_ptr<PipeShared> _shared;
  Direction& _out;
  Direction& _in;
  bool _closed = false;
  detail::ConnDeadline _readDeadline;
  detail::ConnDeadline _writeDeadline;
};

}  // namespace

PipeEnds makePipe(Runtime& runtime) {
  auto shared = std::make_shared<PipeShared>();
  auto first = std::make_shared<PipeEnd>(shared, 0, runtime);
  auto second = std::make_shared<PipeEnd>(shared, 1, runtime);
  first->bindDeadlines();
  second->bindDeadlines();
  return {first, second};
}

}  // namespace korvel::runtime
