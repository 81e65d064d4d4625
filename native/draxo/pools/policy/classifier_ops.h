#pragma once

// What the hybrid pool asks of its flow classifier: which engine a new flow opens on, the
// bytes a flow moved, and its end. The journaled form adds the policy's fields to the
// tunnel's hybrid status line.
//
//   auto [engine, bulk] = ops->Open("203.0.113.5:443", "example.org", now);

#include <cstdint>
#include <string>
#include <utility>

#include "lib/time/clock.h"

namespace korvel::core::pools {

class hybridClassifierOps {
 public:
  virtual ~hybridClassifierOps() = default;
  // The flow's id for Bytes and Close (0: untracked) and whether the flow is bulk.
  virtual std::pair<std::uint64_t, bool> Open(std::string address, std::string host, time::MonoTime now) = 0;
  virtual void Bytes(std::uint64_t id, std::uint64_t sent, std::uint64_t received, time::MonoTime now) = 0;
  virtual void Close(std::uint64_t id, time::MonoTime now) = 0;
  // Fields for the hybrid status line; empty when the classifier has none.
  virtual std::string JournalFields() { return {}; }
};

}  // namespace korvel::core::pools
