/*
 * Moves packets between a TUN device and a tunnel. One thread drains the device's receive ring
 * into batches for the tunnel, while the tunnel's own calls write packets back under a mutex. The
 * stop event ends the thread both between batches and during a wait, and joining it releases its
 * hold on the tunnel.
 */
#include "native/draxo/tunnel/e2e/tun_adapter_side.h"

#include "native/draxo/pump/packet_batch.h"
#include "platform/wintun/failure.h"
#include "testing/netns/kernel_noise.h"

#include <array>
#include <chrono>
#include <cstring>
#include <vector>

namespace korvel::core::tunnel::e2e {

using platform::wintun::FailureCode;
using platform::wintun::isFailure;

runtime::Result<std::unique_ptr<TunAdapterSide>> TunAdapterSide::create() {
  std::unique_ptr<TunAdapterSide> side(new TunAdapterSide());
  auto tun = testing::netns::TunNamespace::create();
  if (!tun) return tun.error();
  side->_tun = std::move(*tun);
  auto event = platform::wintun::Event::create();
  if (!event) return event.error();
  side->_stopEvent = std::move(*event);
  return side;
}

TunAdapterSide::~TunAdapterSide() { stop(); }

void TunAdapterSide::start(std::shared_ptr<Tunnel> tunnel) {
  // Clears the signal an earlier stop() left, or the new thread would return at once. The side
  // must be stopped here: assigning over a joinable std::thread terminates the process.
  _stopEvent->reset();
  _thread = std::thread([this, tunnel = std::move(tunnel)] { pump(tunnel); });
}

void TunAdapterSide::stop() {
  // The event is null when create() failed before making it and the destructor runs.
  if (_stopEvent) (void)_stopEvent->set();
  if (_thread.joinable()) _thread.join();
}

void TunAdapterSide::pump(std::shared_ptr<Tunnel> tunnel) {
  constexpr std::size_t kBatchPackets = 64;
  auto session = _tun->session();
  const std::array<platform::wintun::WaitHandle, 2> handles{session->readWaitEvent(), _stopEvent->handle()};
  std::vector<std::byte> batch;
  for (;;) {
    // Checked before every batch, so a steady stream of packets cannot hold off a stop.
    if (_stopEvent->isSet()) return;
    batch.clear();
    bool empty = false;
    for (std::size_t n = 0; n < kBatchPackets; ++n) {
      auto received = session->receivePacket();
      if (!received) {
        if (!isFailure(received.error(), FailureCode::noMoreItems)) return;
        empty = true;
        break;
      }
      if (!testing::netns::isKernelNoise(received->bytes)) pump::AppendRecord(batch, received->bytes);
      // The bytes belong to the ring until this call, so the record is framed first; noise is
      // released as well, to free its place.
      session->releaseReceivePacket(*received);
    }
    if (!batch.empty()) (void)tunnel->WritePacketBatch(batch);
    // A full batch of 64 may have left more in the ring, so the wait is for a drained ring.
    if (!empty) continue;
    auto woke = platform::wintun::waitAny(handles, std::chrono::milliseconds(100));
    if (!woke) return;
  }
}

// Callers hold _writeMutex, which keeps allocating, filling and sending one packet together.
runtime::Error TunAdapterSide::send(std::span<const std::byte> packet) {
  auto session = _tun->session();
  auto room = session->allocateSendPacket(packet.size());
  if (!room) {
    // A full ring drops the packet, as a real adapter's would; the transports send again.
    if (isFailure(room.error(), FailureCode::bufferOverflow)) {
      _ringFull.fetch_add(1);
      return {};
    }
    return room.error();
  }
  std::memcpy(room->bytes.data(), packet.data(), packet.size());
  return session->sendPacket(*room);
}

runtime::Error TunAdapterSide::WritePacket(std::span<const std::byte> packet) {
  std::lock_guard lock(_writeMutex);
  return send(packet);
}

runtime::Error TunAdapterSide::WritePackets(std::span<const std::byte> batch) {
  std::lock_guard lock(_writeMutex);
  runtime::Error failure;
  (void)pump::ForEachRecord(batch, [&](std::span<const std::byte> packet) {
    // A full ring counts as success here, so if the second of three packets is dropped the third
    // is still tried. Another failure asks the walk to end, which keeps a later success from
    // overwriting it.
    failure = send(packet);
    return !failure;
  });
  return failure;
}

}  // namespace korvel::core::tunnel::e2e
