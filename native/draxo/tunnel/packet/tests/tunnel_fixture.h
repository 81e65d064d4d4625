#pragma once

// A tunnel on virtual time with a recording adapter writer and a scripted flow dialer, and
// the packet builders of the stack's own tests.

#include "lib/netstack/stack/tests/test_packets.h"
#include "lib/runtime/dialer.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/select.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/pump/packet_batch.h"
#include "native/draxo/pump/packet_writer.h"
#include "native/draxo/tunnel/tunnel.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace korvel::core::tunnel::testing {

using netstack::testing::bytesOf;
using netstack::testing::ip;

class RecordingWriter final : public pump::PacketWriter {
 public:
  runtime::Error WritePacket(std::span<const std::byte> packet) override {
    std::lock_guard lock(_mutex);
    _packets.emplace_back(packet.begin(), packet.end());
    return _failure;
  }
  runtime::Error WritePackets(std::span<const std::byte> batch) override {
    std::lock_guard lock(_mutex);
    _batches.emplace_back(batch.begin(), batch.end());
    return _failure;
  }
  // Whether the writer says it takes offload facts (set before the tunnel is made).
  bool TakesOffloads() const override { return offloads; }
  bool offloads = false;

  void failWith(runtime::Error error) {
    std::lock_guard lock(_mutex);
    _failure = std::move(error);
  }
  std::vector<std::vector<std::byte>> batches() const {
    std::lock_guard lock(_mutex);
    return _batches;
  }
  // Every packet of every batch, in order.
  std::vector<std::vector<std::byte>> packets() const {
    std::vector<std::vector<std::byte>> out;
    for (const auto& batch : batches()) {
      (void)pump::ForEachRecord(batch, [&](std::span<const std::byte> p) {
        out.emplace_back(p.begin(), p.end());
        return true;
      });
    }
    return out;
  }

 private:
  mutable std::mutex _mutex;
  std::vector<std::vector<std::byte>> _batches;
  std::vector<std::vector<std::byte>> _packets;
  runtime::Error _failure;
};

// Records every dial and refuses it with `answer`; with holdDials(), a dial waits until its
// token ends first, as a dial to a destination that never answers does.
class ScriptedDialer final : public runtime::Dialer {
 public:
  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> dial(runtime::CancelToken token, std::string network,
                                                                        std::string address) override {
    runtime::Error answer;
    bool hold = false;
    {
      std::lock_guard lock(_mutex);
      _dials.emplace_back(network, address);
      answer = _answer;
      hold = _hold;
    }
    if (hold) {
      runtime::Select select;
      select.done(token);
      co_await select.wait();
      co_return token.err();
    }
    co_return answer;
  }
  void holdDials() {
    std::lock_guard lock(_mutex);
    _hold = true;
  }
  void answerWith(runtime::Error error) {
    std::lock_guard lock(_mutex);
    _answer = std::move(error);
  }
  std::vector<std::pair<std::string, std::string>> dials() const {
    std::lock_guard lock(_mutex);
    return _dials;
  }

 private:
  mutable std::mutex _mutex;
  std::vector<std::pair<std::string, std::string>> _dials;
  runtime::Error _answer = runtime::Error::make(runtime::ErrorKind::refused);
  bool _hold = false;
};

inline std::vector<std::byte> batchOf(const std::vector<std::vector<std::byte>>& packets) {
  std::vector<std::byte> batch;
  for (const auto& p : packets) pump::AppendRecord(batch, p);
  return batch;
}

inline std::vector<std::byte> bytesOfPacket(const netstack::PacketBuffer& packet) {
  return netstack::testing::toVector(packet);
}

struct TunnelFixture {
  explicit TunnelFixture(TunnelSettings settings = {}, bool writerOffloads = false) {
    writer.offloads = writerOffloads;
    auto made = Tunnel::newTunnel(rt, runtime::CancelToken(), dialer, writer, [this] { ++carrierClosed; }, settings);
    if (!made) {
      ADD_FAILURE() << made.error().message();
      return;
    }
    tunnel = std::move(*made);
  }
  ~TunnelFixture() {
    if (tunnel) tunnel->Stop();
    clock.runUntilIdle();
  }

  runtime::Error inject(const std::vector<std::vector<std::byte>>& packets) {
    auto err = tunnel->WritePacketBatch(batchOf(packets));
    clock.runUntilIdle();
    return err;
  }

  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  RecordingWriter writer;
  std::shared_ptr<ScriptedDialer> dialer = std::make_shared<ScriptedDialer>();
  int carrierClosed = 0;
  std::shared_ptr<Tunnel> tunnel;
};

}  // namespace korvel::core::tunnel::testing
