#pragma once

// What the pool's health pass keeps for one carrier session: its slot, its transport, the
// kernel judge of its socket, the ping figures of the last pass and its stall record.

#include "lib/time/clock.h"
#include "native/draxo/sshcarrier/ssh_sessions.h"
#include "native/draxo/pools/health/kernel_judge.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace korvel::core::pools {

struct carrierState {
  carrierState(int slot, draxo::SessionPtr session);

  const int slot;
  const draxo::SessionPtr m;
  // In a stall now; read without the lock by carrier choice.
  std::atomic<bool> flag{false};

  // Guards every field below.
  mutable std::mutex mu;
  // The carrier's transport connection when the session exposes one.
  std::shared_ptr<runtime::Conn> raw;
  kernelJudge kernel;
  time::MonoTime stallStart{};
  time::MonoTime lastProbe{};
  time::WallTime lastPong{};
  time::Duration rtt{};
  time::Duration srtt{};
  time::Duration pingWait{};
  std::uint64_t stalls = 0;
  time::Duration stallTotal{};
  time::Duration stallMax{};
};

using carrierStatePtr = std::shared_ptr<carrierState>;

// The pool's stall counters; `rehomed` counts flows moved off stalled carriers.
struct stallStats {
  std::atomic<std::uint64_t> count{0};
  std::atomic<std::uint64_t> totalMS{0};
  std::atomic<std::uint64_t> maxMS{0};
  std::atomic<std::uint64_t> rehomed{0};
};

}  // namespace korvel::core::pools
