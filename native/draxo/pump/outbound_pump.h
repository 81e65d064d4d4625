#pragma once

#include "lib/netstack/buffer/packet_buffer.h"
#include "lib/runtime/cancel_token.h"
#include "lib/runtime/error.h"
#include "platform/wintun/adapter_library.h"
#include "platform/wintun/event.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <span>
#include <vector>

namespace korvel::core::pump {

// Packets per outbound batch, the room the batch buffer is made with (64 records of a
// 1500-byte packet and its length; it grows for larger packets), and the longest wait for
// the ring.
inline constexpr std::size_t outboundBatch = 64;
inline constexpr std::size_t kOutboundBatchBytes = 96128;
inline constexpr std::chrono::milliseconds kOutboundWait{100};
// A batch holding this many bytes goes at once, however few (large) packets it holds.
inline constexpr std::size_t kOutboundFlushBytes = 256 * 1024;

// Takes one framed batch (packet_batch.h) of packets the system sent: the engine hands it
// to its current tunnel. The answer is no error, the tunnel's error, or NoCurrentTunnel()
// when the batch was dropped because there is no live tunnel to take it (between
// restarts, or the tunnel stopped while taking it); the pump records only real errors.
// An empty sink drops every batch the same way.
using BatchSink = std::function<runtime::Error(std::span<const std::byte> batch)>;
// The same answers for a batch handed on as the packets' own buffers (each with its
// offload facts), which the sink may keep: the packet path takes them without a copy.
using PacketSink = std::function<runtime::Error(std::vector<netstack::PacketBuffer> packets)>;
// Records an error as the engine's last error.
using ErrorRecorder = std::function<void(runtime::Error)>;

// The sink's answer for a batch dropped for want of a live tunnel (test it with
// runtime::is(err, NoCurrentTunnel())).
const runtime::Error& NoCurrentTunnel();

// The outbound pump: reads the packets the system sends into the ring, frames up to 64 of
// them (or 256 KiB of them) into one batch and hands it to the sink, flushing early
// whenever the ring runs dry so that a lone packet is not held back; it reads until the
// ring is dry before it waits. It asks the ring for open checksums and large TCP segments
// (enableReceiveOffloads): a packet goes into the batch with its offload facts (a large
// segment whole, an open checksum open: the tunnel's link deals with both), and only what a
// record cannot carry (more than 65535 bytes) is cut into packets of its segment size. While the ring is empty it waits for the ring's
// read-wait event or the stop event, at most 100 ms at a time, and it looks at the stop
// signal before each receive. Empty packets are skipped; every
// packet is released back to the ring at once.
//
// Returns when the stop signal has fired, or after recording a fatal error: a receive
// failure other than "no more items", or a failed wait ("draxo: wait for packet: %w"); what
// it had taken from the ring goes to the sink first. A batch the sink fails is recorded
// and the pump goes on.
//
// The pump is the ring's only reader; it blocks its thread (never run it on an event loop;
// ReactorPump is the pump that reads on the runtime).
// `wait` is the longest single wait (tests lengthen it to see that the events wake it).
//
// Each packet is copied once, from the ring into a packet buffer of its own; the batch goes
// to a PacketSink as those buffers, or to a BatchSink framed (packet_batch.h).
void pumpOutbound(platform::wintun::Session& ring, platform::wintun::WaitHandle stopEvent,
                  const runtime::CancelToken& stop, const PacketSink& sink, const ErrorRecorder& recordError,
                  std::chrono::milliseconds wait = kOutboundWait);
void pumpOutbound(platform::wintun::Session& ring, platform::wintun::WaitHandle stopEvent,
                  const runtime::CancelToken& stop, const BatchSink& sink, const ErrorRecorder& recordError,
                  std::chrono::milliseconds wait = kOutboundWait);

}  // namespace korvel::core::pump
