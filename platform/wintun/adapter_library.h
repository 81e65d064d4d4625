#pragma once

#include "lib/netstack/buffer/packet_offload.h"
#include "lib/runtime/result.h"
#include "platform/wintun/event.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvel::platform::wintun {

// The adapter library as the tunnel core uses it: a virtual network adapter whose packets
// the core reads and writes through a session (a pair of packet rings). Two
// implementations: MemoryAdapterLibrary (tests drive the system's side) and
// TunAdapterLibrary (a Linux TUN device).

// The tunnel type every adapter of ours is created with, and the core's default name.
inline constexpr std::string_view kTunnelType = "KorvelVPN";
inline constexpr std::string_view kDefaultAdapterName = "KorvelVPN DRAXO";

// Ring capacities a session accepts: a power of two in this range.
inline constexpr std::size_t kMinRingCapacity = 0x20000;   // 128 KiB
inline constexpr std::size_t kMaxRingCapacity = 0x4000000;  // 64 MiB
// The longest packet either direction carries.
inline constexpr std::size_t kMaxIpPacketSize = 0xFFFF;

// The locally unique identifier of a network interface (64 bits).
using Luid = std::uint64_t;
using Guid = std::array<std::uint8_t, 16>;

enum class LogLevel { info, warning, error };
// The library reports its own problems here, one message per call; the time stamp is in
// 100 ns units since 1601-01-01 UTC, as the target platform's file times count.
using Logger = std::function<void(LogLevel level, std::uint64_t timestamp, std::string_view message)>;

// The offloads a session's device may use for the packets it hands up: large TCP segments
// (up to 64 KiB, cut at gsoSize by whoever passes them on), large UDP segments, and
// transport checksums left open. All off by default.
struct Offloads {
  bool checksum = false;         // open checksums (PacketOffload::needsChecksum)
  bool tcpSegmentation = false;  // large TCP segments over IPv4 and IPv6 (needs checksum)
  bool udpSegmentation = false;  // large UDP segments (needs checksum)
  friend bool operator==(const Offloads&, const Offloads&) = default;
};

// A packet the system sent into the adapter, with what the device left to its reader
// (plain unless the session granted offloads). Its bytes belong to the session until
// releaseReceivePacket().
struct ReceivedPacket {
  std::span<const std::byte> bytes;
  std::uint64_t token = 0;
  netstack::PacketOffload offload;
};

// Room for one packet towards the system; fill `bytes` (and `offload` for a large segment
// or an open checksum, where the session sends offloads), then sendPacket().
struct SendPacket {
  std::span<std::byte> bytes;
  std::uint64_t token = 0;
  netstack::PacketOffload offload;
};

// One packet of a batch towards the system: bytes the caller keeps until the call returns,
// in one piece or followed by more pieces where they lie (a segment's payload behind its
// headers).
struct OutboundPacket {
  std::span<const std::byte> bytes;
  netstack::PacketOffload offload;
  std::span<const std::span<const std::byte>> rest;
  std::size_t size() const {
    std::size_t n = bytes.size();
    for (const auto& piece : rest) n += piece.size();
    return n;
  }
};

// The packet rings of one adapter. Receiving (the pump thread) and sending (any thread,
// serialised by the caller or not) may run at the same time.
class Session {
 public:
  virtual ~Session() = default;

  // The next packet, or the noMoreItems failure when none is waiting; handleEof once the
  // session ended or the adapter went away; other failures when the ring is broken.
  virtual runtime::Result<ReceivedPacket> receivePacket() = 0;
  virtual void releaseReceivePacket(const ReceivedPacket& packet) = 0;
  // Signalled while packets are waiting to be received.
  virtual WaitHandle readWaitEvent() const = 0;

  // Room for a packet of `size` bytes (1 to kMaxIpPacketSize, else invalidParameter);
  // bufferOverflow while the ring towards the system is full; handleEof once ended.
  virtual runtime::Result<SendPacket> allocateSendPacket(std::size_t size) = 0;
  // Hands an allocated packet to the system. Fails (and the packet is gone) when the
  // session ended or the system refused it.
  virtual runtime::Error sendPacket(const SendPacket& packet) = 0;

  // Ends the session: later receives and allocations fail with handleEof. Idempotent.
  virtual void end() = 0;

  // Offloads. A session starts with none: every packet it hands up is a whole packet of at
  // most the MTU with a whole checksum, as the target platform's ring gives them.
  //
  // Asks the device to hand up packets with the `wanted` offloads; answers those granted
  // (what the device can of them; none here). Granted offloads show in each received
  // packet's facts; the caller takes every packet as it comes (a large segment, an open
  // checksum) or passes it on to someone who does.
  virtual Offloads enableReceiveOffloads(Offloads wanted) {
    (void)wanted;
    return {};
  }
  // True when the device takes packets with offload facts (SendPacket::offload,
  // OutboundPacket::offload): large TCP segments it cuts itself, open checksums it fills.
  // Elsewhere every packet sent must be plain.
  virtual bool sendsOffloads() const { return false; }
  // Hands packets to the system in order, in one call: a device that can writes them
  // without a copy and without a lock per packet. Stops at the first failure (as
  // sendPacket() fails) and answers it; an empty packet is skipped. This one allocates,
  // copies and sends each.
  virtual runtime::Error sendPackets(std::span<const OutboundPacket> packets);
};

class Adapter {
 public:
  virtual ~Adapter() = default;

  // The adapter's name as given, and the interface's own name on this system.
  virtual const std::string& name() const = 0;
  virtual const std::string& interfaceName() const = 0;
  virtual Luid luid() const = 0;
  // Starts the session with rings of `capacity` bytes. One session at a time.
  virtual runtime::Result<std::shared_ptr<Session>> startSession(std::size_t capacity) = 0;
  // Releases the handle; an adapter this handle created is removed from the system.
  // Ends a session still running. Idempotent.
  virtual void close() = 0;
};

class AdapterLibrary {
 public:
  virtual ~AdapterLibrary() = default;

  // A handle to the existing adapter of that name; fileNotFound when there is none.
  virtual runtime::Result<std::shared_ptr<Adapter>> openAdapter(std::string_view name) = 0;
  // Creates an adapter. An adapter of that name that nobody holds (left by an earlier run)
  // is taken over; one that is held fails with alreadyExists.
  virtual runtime::Result<std::shared_ptr<Adapter>> createAdapter(std::string_view name, std::string_view tunnelType,
                                                                  std::optional<Guid> requestedGuid) = 0;

  // Installs (or, empty, removes) the logger; any thread.
  void setLogger(Logger logger);

 protected:
  // Writes one message to the logger, stamped now.
  void log(LogLevel level, std::string_view message) const;

 private:
  mutable std::mutex _loggerMutex;
  Logger _logger;
};

// True for a ring capacity a session accepts.
bool validRingCapacity(std::size_t capacity);

}  // namespace korvel::platform::wintun
