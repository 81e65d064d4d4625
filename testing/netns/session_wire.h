#pragma once

#include "platform/wintun/adapter_library.h"
#include "platform/wintun/event.h"
#include "testing/netns/fault_injector.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace korvel::testing::netns {

// Joins two adapter sessions as a cable would: a thread per direction takes each packet
// out of one session and writes it into the other, one receive and one send per packet,
// and nothing else on the way. With a FaultPlan for a direction its packets go through a
// FaultInjector first (loss, duplicates, reordering, delay), as on a lossy network.
//
// Between batches each thread waits on its source's read-wait event and the stop event
// (at most 100 ms, less when a held packet falls due). stop() (or destruction) wakes and
// joins both threads; the sessions must outlive it.
class SessionWire {
 public:
  struct Options {
    FaultPlan aToB;
    FaultPlan bToA;
  };
  // What crossed one direction.
  struct DirectionStats {
    std::uint64_t forwarded = 0;      // packets written into the other session
    std::uint64_t writeFailures = 0;  // packets the other session refused
    FaultStats faults;
  };
  struct Stats {
    DirectionStats aToB;
    DirectionStats bToA;
  };

  static runtime::Result<std::unique_ptr<SessionWire>> start(std::shared_ptr<platform::wintun::Session> a,
                                                             std::shared_ptr<platform::wintun::Session> b,
                                                             Options options);
  ~SessionWire();
  SessionWire(const SessionWire&) = delete;
  SessionWire& operator=(const SessionWire&) = delete;

  void stop();
  Stats stats() const;

  // One direction's thread and what it counts.
  struct Direction {
    Direction(std::shared_ptr<platform::wintun::Session> f, std::shared_ptr<platform::wintun::Session> t, FaultPlan p)
        : from(std::move(f)), to(std::move(t)), plan(p), injector(p) {}
    std::shared_ptr<platform::wintun::Session> from;
    std::shared_ptr<platform::wintun::Session> to;
    FaultPlan plan;
    mutable std::mutex faultMutex;  // the injector (its stats are read from other threads)
    FaultInjector injector;
    std::atomic<std::uint64_t> forwarded{0};
    std::atomic<std::uint64_t> writeFailures{0};
    std::thread thread;
  };

  struct PrivateTag {};
  SessionWire(PrivateTag, std::shared_ptr<platform::wintun::Event> stopEvent, Options options,
              std::shared_ptr<platform::wintun::Session> a, std::shared_ptr<platform::wintun::Session> b);

 private:
  void run(Direction& direction);
  // Writes one packet into the direction's destination session.
  void forward(Direction& direction, std::span<const std::byte> packet);

  std::shared_ptr<platform::wintun::Event> _stop;
  Direction _aToB;
  Direction _bToA;
  std::once_flag _stopOnce;
};

}  // namespace korvel::testing::netns
