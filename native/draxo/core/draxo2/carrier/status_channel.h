#pragma once

#include "lib/runtime/conn_wrapper.h"
#include "lib/runtime/runtime.h"
#include "lib/ssh/channel.h"

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

namespace korvel::core::draxo2 {

// How long the end of a carrier's stream waits for the command's exit status.
inline constexpr auto kExitStatusWait = std::chrono::seconds(1);

// The "korvel-draxo2" channel as a connection that says why the node ended it: a read that
// meets the end of the stream, or a write that fails, answers errNoSlot or ErrUnsupported
// instead when the command exited with 75 or 126. The channel itself keeps the node's first
// "exit-status" (a second one is dropped), answers every request that wants a reply with a
// refusal and reads and drops the standard-error stream.
class statusChannel final : public runtime::ConnWrapper {
 public:
  statusChannel(runtime::Runtime& rt, std::shared_ptr<ssh::Channel> channel)
      : ConnWrapper(channel), _rt(rt), _channel(std::move(channel)) {}

  asio::awaitable<runtime::IoResult> read(std::span<std::byte> buffer) override;
  asio::awaitable<runtime::IoResult> write(std::span<const std::byte> data) override;
  // One write of the parts one after another (the channel's gathered write), its failure
  // told apart as write() tells it.
  asio::awaitable<runtime::IoResult> writeGather(std::span<const std::span<const std::byte>> parts);

  // The error of the command's exit status, or none. The first call waits up to
  // kExitStatusWait for the status (not when the channel ends without one); later calls
  // answer what it found without waiting.
  asio::awaitable<runtime::Error> exitError();

  const std::shared_ptr<ssh::Channel>& channel() const { return _channel; }

 private:
  runtime::Runtime& _rt;
  const std::shared_ptr<ssh::Channel> _channel;
  std::mutex mu;
  bool got = false;
  std::int64_t code = -1;
};

}  // namespace korvel::core::draxo2
