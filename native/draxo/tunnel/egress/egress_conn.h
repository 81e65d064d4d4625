#pragma once

#include "lib/runtime/conn_wrapper.h"
#include "lib/time/clock.h"
#include "native/draxo/tunnel/egress/egress_tracker.h"

#include <atomic>
#include <chrono>
#include <memory>

namespace korvel::core::tunnel {

// A flow's remote datagram connection that tells the egress tracker how its family fares:
// the first successful read reports the egress working; a successful write that is at
// least the third datagram, more than 3 seconds after the first, with no reply heard yet,
// reports it failed. Each of the two reports is made at most once per connection, and an
// answered connection never reports a failure. Otherwise it is the wrapped connection
// (whole-datagram reads go through the same watch). Only atomics on the data path.
class EgressConn final : public runtime::ConnWrapper, public runtime::DatagramReader {
 public:
  static constexpr int kUnansweredDatagrams = 3;
  static constexpr auto kUnansweredAfter = std::chrono::seconds(3);

  EgressConn(std::shared_ptr<runtime::Conn> conn, std::shared_ptr<EgressTracker> tracker, bool v6,
             time::Clock& clock);

  asio::awaitable<runtime::IoResult> read(std::span<std::byte> buffer) override;
  asio::awaitable<runtime::IoResult> write(std::span<const std::byte> data) override;
  asio::awaitable<runtime::Result<std::vector<std::byte>>> readDatagram() override;

 protected:
  void* ownCapability(const std::type_info& type) override;

 private:
  void heard();
  void sent();

  std::shared_ptr<EgressTracker> _tracker;
  const bool _v6;
  time::Clock& _clock;
  std::atomic<bool> _replied{false};
  std::atomic<bool> _failureReported{false};
  std::atomic<std::uint64_t> _writes{0};
  std::atomic<std::int64_t> _firstWriteNanos{0};
};

}  // namespace korvel::core::tunnel
