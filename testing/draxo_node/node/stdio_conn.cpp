#include "testing/draxo_node/node/stdio_conn.h"

#include "lib/runtime/conn_errors.h"

#include <asio/buffer.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/use_awaitable.hpp>

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

namespace korvel::testing::draxo_node {

namespace {

using runtime::Error;
using runtime::IoResult;

constexpr auto kAsTuple = asio::experimental::as_tuple(asio::use_awaitable);
constexpr std::size_t kReadAhead = 64 * 1024;
// What the pipes between sshd and the node hold. At the system's default of 64 KiB a bulk
// transfer has the writer fill the pipe and wait for the reader again and again, both
// woken for every 64 KiB. From sshd, 1 MiB (the system's default ceiling for unprivileged
// processes) lets each side move its data in long runs. Towards sshd every byte queued in
// the pipe is also time a small answer behind a download waits: 256 KiB keeps a
// download's pace with a quarter of that wait.
constexpr int kInputPipeBytes = 1024 * 1024;
constexpr int kOutputPipeBytes = 256 * 1024;
// Writes of this much and more go into the output pipe by reference (vmsplice) from a ring
// of the connection's own, staged at most kStageBytes at a time: a plain write into a pipe
// takes a fresh page from the system for every 4 KiB and clears it, which was most of the
// node's time in a bulk download. Smaller writes (controls, acknowledgements) are plain.
constexpr std::size_t kSpliceFrom = 8 * 1024;
constexpr std::size_t kStageBytes = 256 * 1024;
constexpr std::size_t kPageBytes = 4096;

// The spliced bytes stay in the ring until sshd has read them, and nothing tells when it
// has; but a pipe holds at most its capacity, and holds the newest bytes written, so every
// byte written more than a capacity ago has been read. Stages never straddle the ring's
// end (one that would starts again at the front), so a ring of twice the capacity and a
// stage is never overwritten while the pipe still refers to it.
struct SpliceRing {
  explicit SpliceRing(std::size_t pipeCapacity)
      : size((2 * (pipeCapacity + kStageBytes) + kPageBytes - 1) / kPageBytes * kPageBytes),
        bytes(static_cast<std::byte*>(std::aligned_alloc(kPageBytes, size)), &std::free) {}
  std::size_t size;
  std::unique_ptr<std::byte, decltype(&std::free)> bytes;
  std::size_t at = 0;  // where the next stage begins
};

class StdioConn final : public runtime::Conn {
 public:
  StdioConn(runtime::Runtime& rt, int inputFd, int outputFd)
      : _input(rt.context(), inputFd), _output(rt.context(), outputFd) {
    // A refusal (a descriptor that is not a pipe, or the system's limits) leaves the pipe as
    // it is.
    (void)::fcntl(inputFd, F_SETPIPE_SZ, kInputPipeBytes);
    (void)::fcntl(outputFd, F_SETPIPE_SZ, kOutputPipeBytes);
    // Only a pipe takes spliced pages; anything else is written plainly.
    const int capacity = ::fcntl(outputFd, F_GETPIPE_SZ);
    if (capacity > 0) {
      _ring = std::make_unique<SpliceRing>(static_cast<std::size_t>(capacity));
      if (!_ring->bytes) _ring.reset();
    }
    std::error_code ignored;
    _input.non_blocking(true, ignored);
    _output.non_blocking(true, ignored);
  }

  // Reads go through a read-ahead buffer: a frame header and the payload behind it
  // usually come from one read of the pipe instead of one each.
  asio::awaitable<IoResult> read(std::span<std::byte> buffer) override {
    if (buffer.empty()) co_return IoResult{};
    if (_readAt == _readEnd) {
      if (isClosed()) co_return IoResult{0, runtime::closedError()};
      auto [ec, n] = co_await _input.async_read_some(asio::buffer(_ahead.data(), _ahead.size()), kAsTuple);
      if (n == 0) {
        if (isClosed()) co_return IoResult{0, runtime::closedError()};
        if (!ec || ec == asio::error::eof) co_return IoResult{0, runtime::endOfStreamError()};
        co_return IoResult{0, Error::fromOs(ec)};
      }
      _readAt = 0;
      _readEnd = n;
    }
    const std::size_t n = std::min(buffer.size(), _readEnd - _readAt);
    std::memcpy(buffer.data(), _ahead.data() + _readAt, n);
    _readAt += n;
    co_return IoResult{n, {}};
  }

  asio::awaitable<IoResult> write(std::span<const std::byte> data) override {
    if (_ring && data.size() >= kSpliceFrom) co_return co_await spliceWrite(data);
    std::size_t done = 0;
    while (done < data.size()) {
      if (isClosed()) co_return IoResult{done, runtime::closedError()};
      auto [ec, n] =
          co_await _output.async_write_some(asio::buffer(data.data() + done, data.size() - done), kAsTuple);
      done += n;
      if (ec) co_return IoResult{done, isClosed() ? runtime::closedError() : Error::fromOs(ec)};
    }
    co_return IoResult{done, {}};
  }

  Error close() override {
    std::lock_guard lock(_mutex);
    if (_closed) return runtime::closedError();
    _closed = true;
    std::error_code ignored;
    _input.close(ignored);
    _output.close(ignored);
    return {};
  }

  runtime::ConnAddress localAddress() const override { return runtime::ConnAddress::named("pipe", "stdio"); }
  runtime::ConnAddress remoteAddress() const override { return runtime::ConnAddress::named("pipe", "sshd"); }
  Error setReadDeadline(time::MonoTime) override { return {}; }
  Error setWriteDeadline(time::MonoTime) override { return {}; }

 private:
  bool isClosed() {
    std::lock_guard lock(_mutex);
    return _closed;
  }

  // `data` a stage at a time: copied into the ring, then spliced until the pipe has all of
  // it. A pipe that refuses splicing is written plainly from then on.
  asio::awaitable<IoResult> spliceWrite(std::span<const std::byte> data) {
    std::size_t done = 0;
    while (done < data.size()) {
      const std::size_t stage = std::min(data.size() - done, kStageBytes);
      SpliceRing& ring = *_ring;
      if (ring.at + stage > ring.size) ring.at = 0;
      std::byte* staged = ring.bytes.get() + ring.at;
      std::memcpy(staged, data.data() + done, stage);
      ring.at += stage;
      std::size_t sent = 0;
      while (sent < stage) {
        if (isClosed()) co_return IoResult{done + sent, runtime::closedError()};
        iovec piece{staged + sent, stage - sent};
        const ssize_t n = ::vmsplice(_output.native_handle(), &piece, 1, SPLICE_F_NONBLOCK);
        if (n > 0) {
          sent += static_cast<std::size_t>(n);
          continue;
        }
        const int why = n < 0 ? errno : 0;
        if (why == EINTR) continue;
        if (why == EAGAIN || why == EWOULDBLOCK) {
          auto [ec] = co_await _output.async_wait(asio::posix::stream_descriptor::wait_write, kAsTuple);
          if (ec) co_return IoResult{done + sent, isClosed() ? runtime::closedError() : Error::fromOs(ec)};
          continue;
        }
        if (sent == 0 && (why == EINVAL || why == ENOSYS || why == EOPNOTSUPP)) {
          _ring.reset();
          IoResult rest = co_await write(data.subspan(done));
          rest.bytes += done;
          co_return rest;
        }
        const Error failed = why == 0 ? runtime::endOfStreamError()
                                      : Error::fromOs(std::error_code(why, std::generic_category()));
        co_return IoResult{done + sent, failed};
      }
      done += stage;
    }
    co_return IoResult{done, {}};
  }

  std::mutex _mutex;
  bool _closed = false;
  // Read ahead of the reader: bytes [_readAt, _readEnd) wait to be read. One reader at a
  // time, as for any connection.
  std::vector<std::byte> _ahead = std::vector<std::byte>(kReadAhead);
  std::size_t _readAt = 0;
  std::size_t _readEnd = 0;
  std::unique_ptr<SpliceRing> _ring;  // with an output pipe that takes spliced pages
  asio::posix::stream_descriptor _input;
  asio::posix::stream_descriptor _output;
};

}  // namespace

std::shared_ptr<runtime::Conn> makeStdioConn(runtime::Runtime& rt, int inputFd, int outputFd) {
  return std::make_shared<StdioConn>(rt, inputFd, outputFd);
}

}  // namespace korvel::testing::draxo_node
