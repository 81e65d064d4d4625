/*
 * Joins an adapter ring, a stop event and a packet sink into one outbound pump. The three
 * functions given to the pump share a single state object: one runs the pumping loop, one signals
 * the event to wake it, and one ends the ring and drops both handles. Dispose must come after the
 * run has returned, because the loop uses the ring and event by reference.
 */
#include "native/draxo/pump/adapter_pump.h"

#include <utility>

namespace korvel::core::pump {
namespace {

// What the pump's three functions share. The ring and the event are let go by dispose,
// which runs after the run has returned (or when it never ran).
struct AdapterPumpState {
  std::shared_ptr<platform::wintun::Session> ring;
  std::shared_ptr<platform::wintun::Event> stopEvent;
  PacketSink packets;  // one of the two sinks is set
  BatchSink batches;
  ErrorRecorder recordError;
  std::chrono::milliseconds wait;
};

void runOutbound(const std::shared_ptr<AdapterPumpState>& state, const runtime::CancelToken& stop) {
  // Nothing to run without both handles, which is also the case once dispose has dropped them.
  if (!state->ring || !state->stopEvent) return;
  // The sink that was set picks the overload: framed batches here, packet buffers otherwise.
  if (state->batches) {
    pumpOutbound(*state->ring, state->stopEvent->handle(), stop, state->batches, state->recordError, state->wait);
  } else {
    pumpOutbound(*state->ring, state->stopEvent->handle(), stop, state->packets, state->recordError, state->wait);
  }
}

void wakeOutbound(const std::shared_ptr<AdapterPumpState>& state) {
  if (!state->stopEvent) return;
  // Without a recorder a failed signal is dropped silently.
  if (auto err = state->stopEvent->set(); err && state->recordError) {
    state->recordError(err.wrap("draxo: wake packet pump"));
  }
}

void disposeOutbound(const std::shared_ptr<AdapterPumpState>& state) {
  // Ended explicitly, because letting go of a shared pointer does nothing to the ring while
  // someone else still holds it.
  if (state->ring) state->ring->end();
  state->ring.reset();
  state->stopEvent.reset();
}

// Each function keeps its own reference to the state, so it lives as long as the pump holds any of
// them.
std::unique_ptr<PacketPump> makePump(std::shared_ptr<AdapterPumpState> state) {
  return std::make_unique<PacketPump>([state](runtime::CancelToken stop) { runOutbound(state, stop); },
                                      [state] { wakeOutbound(state); }, [state] { disposeOutbound(state); });
}

}  // namespace

// Leaves the batch sink empty, which sends the run down the packet branch.
std::unique_ptr<PacketPump> makeOutboundPump(std::shared_ptr<platform::wintun::Session> ring,
                                             std::shared_ptr<platform::wintun::Event> stopEvent, PacketSink sink,
                                             ErrorRecorder recordError, std::chrono::milliseconds wait) {
  return makePump(std::make_shared<AdapterPumpState>(
      AdapterPumpState{std::move(ring), std::move(stopEvent), std::move(sink), {}, std::move(recordError), wait}));
}

// Leaves the packet sink empty and sets the batch sink, which the run tests first.
std::unique_ptr<PacketPump> makeOutboundPump(std::shared_ptr<platform::wintun::Session> ring,
                                             std::shared_ptr<platform::wintun::Event> stopEvent, BatchSink sink,
                                             ErrorRecorder recordError, std::chrono::milliseconds wait) {
  return makePump(std::make_shared<AdapterPumpState>(
      AdapterPumpState{std::move(ring), std::move(stopEvent), {}, std::move(sink), std::move(recordError), wait}));
}

}  // namespace korvel::core::pump
