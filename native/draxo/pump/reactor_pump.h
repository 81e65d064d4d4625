#pragma once

#include "native/draxo/pump/outbound_pump.h"
#include "lib/runtime/runtime.h"
#include "platform/wintun/adapter_library.h"

#include <memory>
#include <mutex>

namespace korvel::core::pump {

// The outbound pump on the runtime's own event loop: the ring's read-wait descriptor is
// watched by the runtime's reactor, and the packets are read, batched (OutboundBatcher)
// and handed to the sink on the runtime, so that the reads, the tunnel's stack and its
// relays share the runtime's thread and a batch reaches the stack without a hop between
// threads. It asks the ring for open checksums and large TCP segments, as the thread pump
// does.
//
// The ring is read until it is dry, what was read goes to the sink, and the descriptor is
// watched (arming the watch looks at its readiness, so a packet that came after the last
// read, while the sink ran, fires it at once). After each full batch the pump lets the runtime
// run what is queued (the stack's processing of that batch) before it reads on, so a
// burst never piles up ahead of the stack. A receive failure other than "no more items",
// or a failed watch ("draxo: wait for packet: %w"), is recorded and ends the reading.
//
// The watch is made (Start) and released (StopReading, or Close) on the runtime, on a
// duplicate of the descriptor that the pump owns, so the reactor never holds a number the
// device has closed or that another descriptor has taken since.
//
// New, then started (Start), then closed (Close); a pump stopped or closed before it
// started never starts. Start, StopReading and Close may be called from any thread.
// StopReading fires the stop signal (a read in progress stops before its next receive and
// hands what it took to the sink) and:
//  - from a thread outside the runtime, waits until the runtime has released the watch,
//    so that once it returns the sink is never called again; the runtime must keep
//    running meanwhile, and the caller holds nothing the sink takes;
//  - on the runtime's thread (from the sink, say), or on virtual time (whose runtime
//    runs only in the thread that drives the clock), releases the watch without waiting
//    for anything.
// The ring stays open, so that what the tunnel still has for the system can be written
// into it. Close stops the reading (when StopReading has not), then ends the ring and lets
// go of it. The runtime outlives the pump.
class ReactorPump {
 public:
  ReactorPump(runtime::Runtime& rt, std::shared_ptr<platform::wintun::Session> ring, PacketSink sink,
              ErrorRecorder recordError);
  // Closes the pump.
  ~ReactorPump();
  ReactorPump(const ReactorPump&) = delete;
  ReactorPump& operator=(const ReactorPump&) = delete;

  // Starts watching the ring on the runtime: true, or false when already started or closed.
  bool Start();
  // See above. Each runs once: later and concurrent calls return when the first is done.
  void StopReading();
  void Close();

  struct State;

 private:
  runtime::Runtime& _rt;
  std::shared_ptr<platform::wintun::Session> _ring;
  std::shared_ptr<State> _state;
  std::once_flag _readingOnce;
  std::once_flag _once;
  std::mutex _mu;
  bool _started = false;  // under _mu
  bool _closed = false;   // under _mu
};

}  // namespace korvel::core::pump
