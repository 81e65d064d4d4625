#pragma once

// An in-memory carrier for running the frame code without a network: reads come from a
// byte string (in pieces of a chosen size, then end of stream), writes are recorded and
// can be given scripted answers. Every operation completes at once, so a coroutine over it
// runs to its end inside runToCompletion().

#include <algorithm>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <cstddef>
#include <deque>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "lib/crypto/bytes.h"
#include "lib/runtime/conn.h"

namespace korvel::core::draxo::fuzz {

class MemoryCarrier final : public runtime::Conn {
 public:
  explicit MemoryCarrier(crypto::Bytes input = {}, std::size_t readPiece = 0)
      : _input(std::move(input)), _readPiece(readPiece) {}

  // What the next writes answer, in order, instead of taking the bytes: a claimed count
  // and an error. Writes without a scripted answer take everything.
  void scriptWrite(std::size_t claimed, runtime::Error error = {}) {
    _script.push_back({claimed, std::move(error)});
  }

  const crypto::Bytes& written() const { return _written; }
  std::size_t writeCalls() const { return _writeCalls; }
  std::size_t readOffset() const { return _offset; }

  asio::awaitable<runtime::IoResult> read(std::span<std::byte> buffer) override {
    if (buffer.empty()) co_return runtime::IoResult{};
    if (_offset >= _input.size())
      co_return runtime::IoResult{0, runtime::Error::make(runtime::ErrorKind::endOfStream)};
    std::size_t n = std::min(buffer.size(), _input.size() - _offset);
    if (_readPiece > 0) n = std::min(n, _readPiece);
    std::copy_n(reinterpret_cast<const std::byte*>(_input.data() + _offset), n, buffer.data());
    _offset += n;
    co_return runtime::IoResult{n, {}};
  }

  asio::awaitable<runtime::IoResult> write(std::span<const std::byte> data) override {
    ++_writeCalls;
    if (!_script.empty()) {
      runtime::IoResult answer = std::move(_script.front());
      _script.pop_front();
      const std::size_t taken = std::min(answer.bytes, data.size());
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
      _written.insert(_written.end(), bytes, bytes + taken);
      co_return answer;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
    _written.insert(_written.end(), bytes, bytes + data.size());
    co_return runtime::IoResult{data.size(), {}};
  }

  runtime::Error close() override { return {}; }
  runtime::ConnAddress localAddress() const override {
    return runtime::ConnAddress::named("memory", "local");
  }
  runtime::ConnAddress remoteAddress() const override {
    return runtime::ConnAddress::named("memory", "remote");
  }
  runtime::Error setReadDeadline(time::MonoTime) override { return {}; }
  runtime::Error setWriteDeadline(time::MonoTime) override { return {}; }

 private:
  crypto::Bytes _input;
  std::size_t _readPiece;
  std::size_t _offset = 0;
  crypto::Bytes _written;
  std::size_t _writeCalls = 0;
  std::deque<runtime::IoResult> _script;
};

namespace detail {
template <class T>
asio::awaitable<void> storeResult(asio::awaitable<T> task, std::optional<T>* out) {
  out->emplace(co_await std::move(task));
}
}  // namespace detail

// Runs a coroutine whose every wait completes at once and answers its result.
template <class T>
T runToCompletion(asio::awaitable<T> task) {
  asio::io_context context;
  std::optional<T> out;
  asio::co_spawn(context, detail::storeResult(std::move(task), &out), asio::detached);
  context.run();
  if (!out) throw std::logic_error("coroutine did not complete");
  return std::move(*out);
}

}  // namespace korvel::core::draxo::fuzz
