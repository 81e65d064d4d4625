/*
 * Passes reads and writes to the SSH channel and, when one ends or fails, asks exitError whether
 * the command's exit status explains it. The status is looked up once and kept under mu, so the
 * reader and the writer give the same reason.
 */
#include "native/draxo/core/draxo2/carrier/status_channel.h"

#include "lib/runtime/cancel_token.h"
#include "native/draxo/core/draxo2/carrier/carrier_errors2.h"

#include <optional>

namespace korvel::core::draxo2 {

asio::awaitable<runtime::IoResult> statusChannel::read(std::span<std::byte> buffer) {
  runtime::IoResult got = co_await _channel->read(buffer);
  // Other read errors pass unchanged. Only the error is replaced, never the byte count.
  if (!got.ok() && runtime::is(got.error, runtime::ErrorKind::endOfStream)) {
    if (runtime::Error refused = co_await exitError()) got.error = std::move(refused);
  }
  co_return got;
}

asio::awaitable<runtime::IoResult> statusChannel::write(std::span<const std::byte> data) {
  runtime::IoResult wrote = co_await _channel->write(data);
  if (!wrote.ok()) {
    if (runtime::Error refused = co_await exitError()) wrote.error = std::move(refused);
  }
  co_return wrote;
}

asio::awaitable<runtime::IoResult> statusChannel::writeGather(std::span<const std::span<const std::byte>> parts) {
  runtime::IoResult wrote = co_await _channel->writeGather(parts);
  if (!wrote.ok()) {
    if (runtime::Error refused = co_await exitError()) wrote.error = std::move(refused);
  }
  co_return wrote;
}

asio::awaitable<runtime::Error> statusChannel::exitError() {
  {
    std::lock_guard lock(mu);
    if (got) co_return exitStatusError(code);
  }
  // The reader and the writer may both get here first; each waits for the same status (the
  // channel keeps it), and the first to come back stores it.
  auto wait = runtime::CancelToken::background().withTimeout(_rt, kExitStatusWait);
  // Waited for without holding mu, as this can suspend the coroutine for up to 1 s.
  const std::optional<std::uint32_t> status = co_await _channel->waitExitStatus(wait.token);
  wait.cancel();
  std::lock_guard lock(mu);
  if (!got) {
    got = true;
    // A missing status is stored too, as -1, which no unsigned status can equal, so later calls do
    // not wait again.
    code = status ? static_cast<std::int64_t>(*status) : -1;
  }
  co_return exitStatusError(code);
}

}  // namespace korvel::core::draxo2
