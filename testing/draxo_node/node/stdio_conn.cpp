#include "testing/draxo_node/node/stdio_conn.h"

#include "lib/runtime/conn_errors.h"

#include <asio/buffer.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/use_awaitable.hpp>

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace korvel::testing::draxo_node {

namespace {

using runtime::Error;
using runtime::IoResult;

constexpr auto kAsTuple = asio::experimental::as_tuple(asio::use_awaitable);
constexpr std::size_t kReadAhead = 64 * 1024;
// What each pipe between sshd and the node holds. At the system's default of 64 KiB a bulk
// transfer has the writer fill the pipe and wait for the reader again and again, both
// woken for every 64 KiB; 1 MiB (the system's default ceiling for unprivileged
// processes) lets each side move its data in long runs.
constexpr int kPipeBytes = 1024 * 1024;

class StdioConn final : public runtime::Conn {
 public:
  StdioConn(runtime::Runtime& rt, int inputFd, int outputFd)
      : _input(rt.context(), inputFd), _output(rt.context(), outputFd) {
    // A refusal (a descriptor that is not a pipe, or the system's limits) leaves the pipe as
    // it is.
    (void)::fcntl(inputFd, F_SETPIPE_SZ, kPipeBytes);
    (void)::fcntl(outputFd, F_SETPIPE_SZ, kPipeBytes);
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

  std::mutex _mutex;
  bool _closed = false;
  // Read ahead of the reader: bytes [_readAt, _readEnd) wait to be read. One reader at a
  // time, as for any connection.
  std::vector<std::byte> _ahead = std::vector<std::byte>(kReadAhead);
  std::size_t _readAt = 0;
  std::size_t _readEnd = 0;
  asio::posix::stream_descriptor _input;
  asio::posix::stream_descriptor _output;
};

}  // namespace

std::shared_ptr<runtime::Conn> makeStdioConn(runtime::Runtime& rt, int inputFd, int outputFd) {
  return std::make_shared<StdioConn>(rt, inputFd, outputFd);
}

}  // namespace korvel::testing::draxo_node
