#pragma once

#include "native/draxo/pump/packet_batch.h"
#include "platform/wintun/adapter_library.h"
#include "platform/wintun/memory_adapter_library.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace korvel::core::pump::testing {

using Bytes = std::vector<std::byte>;

// A packet of `size` bytes whose bytes tell it apart (its number, then a counting pattern).
inline Bytes packetNumbered(std::size_t number, std::size_t size = 100) {
  Bytes p(size);
  for (std::size_t i = 0; i < size; ++i) p[i] = static_cast<std::byte>((number + i) & 0xFF);
  if (size >= 2) {
    p[0] = static_cast<std::byte>(number >> 8);
    p[1] = static_cast<std::byte>(number & 0xFF);
  }
  return p;
}

// The records of a batch, which must be well-formed.
inline std::vector<Bytes> recordsOf(std::span<const std::byte> batch) {
  std::vector<Bytes> out;
  const BatchWalk walk = ForEachRecord(batch, [&](std::span<const std::byte> packet) {
    out.emplace_back(packet.begin(), packet.end());
    return true;
  });
  EXPECT_EQ(walk, BatchWalk::consumed);
  return out;
}

// The offload facts of a batch's records, in order.
inline std::vector<netstack::PacketOffload> factsOf(std::span<const std::byte> batch) {
  std::vector<netstack::PacketOffload> out;
  (void)ForEachRecord(batch, [&](std::span<const std::byte>, const netstack::PacketOffload& facts) {
    out.push_back(facts);
    return true;
  });
  return out;
}

inline Bytes batchOf(const std::vector<Bytes>& packets) {
  Bytes batch;
  for (const auto& p : packets) EXPECT_TRUE(AppendRecord(batch, p));
  return batch;
}

// What a pump handed on: the batches (as records) and the errors it recorded.
class PumpLog {
 public:
  void addBatch(std::span<const std::byte> batch) {
    auto records = recordsOf(batch);
    auto facts = factsOf(batch);
    {
      std::lock_guard lock(_mu);
      _batches.push_back(std::move(records));
      _facts.insert(_facts.end(), facts.begin(), facts.end());
    }
    _cv.notify_all();
  }
  void addError(runtime::Error err) {
    {
      std::lock_guard lock(_mu);
      _errors.push_back(std::move(err));
    }
    _cv.notify_all();
  }
  std::vector<std::vector<Bytes>> batches() const {
    std::lock_guard lock(_mu);
    return _batches;
  }
  // Every record's facts, over all batches in order.
  std::vector<netstack::PacketOffload> facts() const {
    std::lock_guard lock(_mu);
    return _facts;
  }
  std::vector<runtime::Error> errors() const {
    std::lock_guard lock(_mu);
    return _errors;
  }
  std::size_t packetCount() const {
    std::lock_guard lock(_mu);
    std::size_t n = 0;
    for (const auto& b : _batches) n += b.size();
    return n;
  }
  // Waits (real time, bounded) until at least `packets` packets arrived.
  bool waitPackets(std::size_t packets, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::unique_lock lock(_mu);
    return _cv.wait_for(lock, timeout, [&] {
      std::size_t n = 0;
      for (const auto& b : _batches) n += b.size();
      return n >= packets;
    });
  }
  bool waitErrors(std::size_t errors, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::unique_lock lock(_mu);
    return _cv.wait_for(lock, timeout, [&] { return _errors.size() >= errors; });
  }

 private:
  mutable std::mutex _mu;
  std::condition_variable _cv;
  std::vector<std::vector<Bytes>> _batches;
  std::vector<netstack::PacketOffload> _facts;
  std::vector<runtime::Error> _errors;
};

// An in-memory adapter with a running session and the system's side of it.
struct MemoryRing {
  MemoryRing() {
    auto made = library.createAdapter("pump test", platform::wintun::kTunnelType, std::nullopt);
    EXPECT_TRUE(made) << made.error();
    adapter = *made;
    auto started = adapter->startSession(platform::wintun::kMinRingCapacity * 8);
    EXPECT_TRUE(started) << started.error();
    session = *started;
    device = library.device("pump test");
  }
  ~MemoryRing() {
    if (session) session->end();
    if (adapter) adapter->close();
  }

  platform::wintun::MemoryAdapterLibrary library;
  std::shared_ptr<platform::wintun::Adapter> adapter;
  std::shared_ptr<platform::wintun::Session> session;
  std::shared_ptr<platform::wintun::MemoryDevice> device;
};

}  // namespace korvel::core::pump::testing
