#pragma once

#include "native/draxo/pump/outbound_pump.h"
#include "native/draxo/pump/packet_pump.h"
#include "platform/wintun/adapter_library.h"
#include "platform/wintun/event.h"

#include <memory>

namespace korvel::core::pump {

// The engine's outbound pump over its adapter ring and stop event: run is pumpOutbound
// over the two; wake signals the stop event (a failure to signal is recorded as
// "draxo: wake packet pump: %w"); dispose ends the ring and lets go of ring and event.
// Start it once the tunnel is up; Close it in teardown after closing the writer. The sink
// takes the batches as packet buffers (PacketSink) or framed (BatchSink).
std::unique_ptr<PacketPump> makeOutboundPump(std::shared_ptr<platform::wintun::Session> ring,
                                             std::shared_ptr<platform::wintun::Event> stopEvent, PacketSink sink,
                                             ErrorRecorder recordError,
                                             std::chrono::milliseconds wait = kOutboundWait);
std::unique_ptr<PacketPump> makeOutboundPump(std::shared_ptr<platform::wintun::Session> ring,
                                             std::shared_ptr<platform::wintun::Event> stopEvent, BatchSink sink,
                                             ErrorRecorder recordError,
                                             std::chrono::milliseconds wait = kOutboundWait);

}  // namespace korvel::core::pump
