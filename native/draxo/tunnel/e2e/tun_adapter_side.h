#pragma once

// The adapter's side of the end-to-end tests, much as the engine's pumps are: a thread
// reads what the namespace's kernel sends into the TUN device, frames it into batches and
// hands them to the tunnel; the tunnel's batches go back into the device through the
// PacketWriter interface. Kernel noise (router and neighbour discovery, multicast) is
// dropped on the way in.

#include "lib/runtime/result.h"
#include "native/draxo/pump/packet_writer.h"
#include "native/draxo/tunnel/tunnel.h"
#include "platform/wintun/event.h"
#include "testing/netns/tun_namespace.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace korvel::core::tunnel::e2e {

class TunAdapterSide final : public pump::PacketWriter {
 public:
  static runtime::Result<std::unique_ptr<TunAdapterSide>> create();
  ~TunAdapterSide() override;

  // Starts feeding the tunnel; stop() ends it (and waits). It may start again, for another
  // tunnel, after a stop: what the device queued meanwhile waits for that one.
  void start(std::shared_ptr<Tunnel> tunnel);
  void stop();

  runtime::Error WritePacket(std::span<const std::byte> packet) override;
  runtime::Error WritePackets(std::span<const std::byte> batch) override;

  testing::netns::TunNamespace& tun() { return *_tun; }
  testing::netns::NetworkNamespace& ns() { return _tun->ns(); }
  std::uint64_t ringFullDrops() const { return _ringFull.load(); }

 private:
  TunAdapterSide() = default;
  void pump(std::shared_ptr<Tunnel> tunnel);
  runtime::Error send(std::span<const std::byte> packet);

  std::unique_ptr<testing::netns::TunNamespace> _tun;
  std::shared_ptr<platform::wintun::Event> _stopEvent;
  std::thread _thread;
  std::mutex _writeMutex;
  std::atomic<std::uint64_t> _ringFull{0};
};

}  // namespace korvel::core::tunnel::e2e
