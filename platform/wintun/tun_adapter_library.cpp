#include "platform/wintun/tun_adapter_library.h"

#include "platform/wintun/failure.h"
#include "platform/wintun/interface_names.h"
#include "platform/wintun/ring_budget.h"

#include "lib/netstack/link/segment_offload.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <net/if.h>
#include <linux/if_tun.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace korvel::platform::wintun {

namespace {

std::string osText(int error) { return std::strerror(error); }

// UDP segmentation offload, newer than some system headers.
#ifndef TUN_F_USO4
#define TUN_F_USO4 0x20
#endif
#ifndef TUN_F_USO6
#define TUN_F_USO6 0x40
#endif

// The virtio-net header in front of every packet of a device made with IFF_VNET_HDR:
// flags, GSO type, header length, GSO size, checksum start and offset (little-endian
// fields on this platform, the kernel's default for TUN). The kernel's own header
// (linux/virtio_net.h) does not compile as C++, hence the values here.
constexpr std::size_t kVnetHeader = 10;
constexpr unsigned VIRTIO_NET_HDR_F_NEEDS_CSUM = 1;
constexpr unsigned VIRTIO_NET_HDR_GSO_NONE = 0;
constexpr unsigned VIRTIO_NET_HDR_GSO_TCPV4 = 1;
constexpr unsigned VIRTIO_NET_HDR_GSO_TCPV6 = 4;
constexpr unsigned VIRTIO_NET_HDR_GSO_UDP_L4 = 5;
constexpr unsigned VIRTIO_NET_HDR_GSO_ECN = 0x80;
// The longest packet a device hands up: 64 KiB of large segment and its headers.
constexpr std::size_t kMaxReceived = 0x10000 + 256;

std::uint16_t le16(const std::byte* p) {
  return static_cast<std::uint16_t>(std::to_integer<unsigned>(p[0]) | (std::to_integer<unsigned>(p[1]) << 8));
}
void putLe16(std::byte* p, std::uint16_t v) {
  p[0] = static_cast<std::byte>(v & 0xff);
  p[1] = static_cast<std::byte>(v >> 8);
}

netstack::PacketOffload decodeVnetHeader(const std::byte* header) {
  netstack::PacketOffload facts;
  const unsigned flags = std::to_integer<unsigned>(header[0]);
  switch (std::to_integer<unsigned>(header[1]) & ~unsigned{VIRTIO_NET_HDR_GSO_ECN}) {
    case VIRTIO_NET_HDR_GSO_TCPV4: facts.gso = netstack::GsoType::tcpV4; break;
    case VIRTIO_NET_HDR_GSO_TCPV6: facts.gso = netstack::GsoType::tcpV6; break;
    case VIRTIO_NET_HDR_GSO_UDP_L4: facts.gso = netstack::GsoType::udp; break;
    default: break;
  }
  if (facts.gso != netstack::GsoType::none) facts.gsoSize = le16(header + 4);
  if (flags & VIRTIO_NET_HDR_F_NEEDS_CSUM) {
    facts.needsChecksum = true;
    facts.checksumStart = le16(header + 6);
    facts.checksumOffset = le16(header + 8);
  }
  return facts;
}

// `packet` holds the packet's headers at least; `size` is the whole packet's.
void encodeVnetHeader(const netstack::PacketOffload& facts, std::span<const std::byte> packet, std::size_t size,
                      std::byte* header) {
  std::memset(header, 0, kVnetHeader);
  unsigned type = VIRTIO_NET_HDR_GSO_NONE;
  switch (facts.gso) {
    case netstack::GsoType::tcpV4: type = VIRTIO_NET_HDR_GSO_TCPV4; break;
    case netstack::GsoType::tcpV6: type = VIRTIO_NET_HDR_GSO_TCPV6; break;
    case netstack::GsoType::udp: type = VIRTIO_NET_HDR_GSO_UDP_L4; break;
    case netstack::GsoType::none: break;
  }
  header[1] = static_cast<std::byte>(type);
  if (facts.needsChecksum) {
    header[0] = static_cast<std::byte>(VIRTIO_NET_HDR_F_NEEDS_CSUM);
    putLe16(header + 6, facts.checksumStart);
    putLe16(header + 8, facts.checksumOffset);
  }
  if (type != VIRTIO_NET_HDR_GSO_NONE) {
    putLe16(header + 4, facts.gsoSize);
    // The headers in front of the payload: IP and transport.
    std::size_t headers = facts.checksumStart;
    if (facts.gso == netstack::GsoType::udp) {
      headers += 8;
    } else if (packet.size() > headers + 12u) {
      headers += static_cast<std::size_t>(std::to_integer<unsigned>(packet[headers + 12]) >> 4) * 4;
    }
    putLe16(header + 2, static_cast<std::uint16_t>(std::min(headers, size)));
  }
}

// Sets the interface's link up, as a session start does to the target platform's adapter;
// empty on success, else why not (the device is not in this namespace, no right to).
std::string setLinkUp(const std::string& interfaceName) {
  const int control = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (control < 0) return "socket: " + osText(errno);
  ifreq request{};
  std::strncpy(request.ifr_name, interfaceName.c_str(), IFNAMSIZ - 1);
  std::string why;
  if (::ioctl(control, SIOCGIFFLAGS, &request) != 0) {
    why = "read the flags of " + interfaceName + ": " + osText(errno);
  } else if ((request.ifr_flags & IFF_UP) == 0) {
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    if (::ioctl(control, SIOCSIFFLAGS, &request) != 0) why = "set " + interfaceName + " up: " + osText(errno);
  }
  ::close(control);
  return why;
}

// Makes the system queue at least `packets` packets towards the session before it drops
// what comes (it never shortens the queue): empty on success, else why not. The target platform's ring takes packets until its bytes
// run out; the system's queue counts packets, 500 by default, which a burst of small packets
// (a download's acknowledgements and a resolver's queries at once) fills while the ring
// would still have room.
std::string setQueueLength(const std::string& interfaceName, std::size_t packets) {
  const int control = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (control < 0) return "socket: " + osText(errno);
  ifreq request{};
  std::strncpy(request.ifr_name, interfaceName.c_str(), IFNAMSIZ - 1);
  std::string why;
  if (::ioctl(control, SIOCGIFTXQLEN, &request) != 0) {
    why = "read the queue of " + interfaceName + ": " + osText(errno);
  } else if (request.ifr_qlen >= 0 && static_cast<std::size_t>(request.ifr_qlen) < packets) {
    request.ifr_qlen = static_cast<int>(packets);
    if (::ioctl(control, SIOCSIFTXQLEN, &request) != 0) why = "set the queue of " + interfaceName + ": " + osText(errno);
  }
  ::close(control);
  return why;
}

// The descriptor of one TUN device, shared by its adapter handle and session; closing it
// (when the creating handle closes) removes a non-persistent device.
struct TunDevice {
  // Guards fd against close while a read or write runs. Reads and writes share it, so the
  // receiving pump never waits for a write (which runs the system's whole receive path
  // for the packet) nor a write for a read; close takes it alone.
  std::shared_mutex mutex;
  int fd = -1;
  // Made with IFF_VNET_HDR: every read and write starts with a virtio-net header.
  bool vnetHeader = false;
  ~TunDevice() {
    if (fd >= 0) ::close(fd);
  }
  void close() {
    std::unique_lock lock(mutex);
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// Buffers of one direction: handed out by token, charged to the ring, reused (a reused
// buffer keeps its storage, so a 64 KiB read buffer is not cleared for every packet).
// Slots are found by the token's index, so a packet costs no map insert or erase; the
// token's upper half is the slot's generation, so a stale or unknown token is refused.
class BufferPool {
 public:
  explicit BufferPool(std::size_t capacity) : _ring(capacity) {}

  // A buffer of `size` bytes, or nothing when the ring would overflow.
  std::optional<std::pair<std::uint64_t, std::span<std::byte>>> take(std::size_t size) {
    if (!_ring.tryCharge(size)) return std::nullopt;
    std::size_t index;
    if (!_free.empty()) {
      index = _free.back();
      _free.pop_back();
    } else {
      index = _slots.size();
      _slots.emplace_back();
    }
    Slot& slot = _slots[index];
    if (slot.storage.size() < size) slot.storage.resize(size);
    slot.size = size;
    slot.out = true;
    ++slot.generation;
    return std::make_pair(tokenOf(index, slot.generation), slot.bytes());
  }
  // Returns a buffer; false for an unknown token.
  bool give(std::uint64_t token) {
    Slot* slot = find(token);
    if (!slot) return false;
    _ring.release(slot->size);
    slot->out = false;
    // Past a few idle buffers, storage goes back rather than waiting for a burst again.
    if (_free.size() >= 64) std::vector<std::byte>().swap(slot->storage);
    _free.push_back(static_cast<std::size_t>(token & 0xffffffffu));
    return true;
  }
  std::span<std::byte> bytes(std::uint64_t token) {
    Slot* slot = find(token);
    return slot ? slot->bytes() : std::span<std::byte>();
  }
  // Cuts a taken buffer to the bytes actually used, adjusting the charge.
  void shrink(std::uint64_t token, std::size_t size) {
    Slot* slot = find(token);
    if (!slot) return;
    _ring.release(slot->size);
    slot->size = size;
    (void)_ring.tryCharge(size);
  }

 private:
  struct Slot {
    std::vector<std::byte> storage;
    std::size_t size = 0;
    std::uint32_t generation = 0;
    bool out = false;
    std::span<std::byte> bytes() { return {storage.data(), size}; }
  };
  static std::uint64_t tokenOf(std::size_t index, std::uint32_t generation) {
    return (std::uint64_t{generation} << 32) | index;
  }
  Slot* find(std::uint64_t token) {
    const std::size_t index = static_cast<std::size_t>(token & 0xffffffffu);
    if (index >= _slots.size()) return nullptr;
    Slot& slot = _slots[index];
    if (!slot.out || slot.generation != static_cast<std::uint32_t>(token >> 32)) return nullptr;
    return &slot;
  }

  RingBudget _ring;
  std::vector<Slot> _slots;
  std::vector<std::size_t> _free;
};

class TunSession final : public Session {
 public:
  TunSession(std::shared_ptr<TunDevice> device, int fd, std::size_t capacity)
      : _device(std::move(device)), _fd(fd), _vnet(_device->vnetHeader), _receive(capacity), _send(capacity) {}
  ~TunSession() override { end(); }

  runtime::Result<ReceivedPacket> receivePacket() override {
    std::lock_guard lock(_receiveMutex);
    if (_ended.load()) return failure(FailureCode::handleEof);
    // A whole packet of any size: the buffer is cut to what the read gave.
    const std::size_t room = (_vnet ? kVnetHeader : 0) + (_vnet ? kMaxReceived : kMaxIpPacketSize);
    auto slot = _receive.take(room);
    if (!slot) return failure(FailureCode::noMoreItems);  // unreleased packets fill the ring
    ssize_t n;
    {
      std::shared_lock fdLock(_device->mutex);
      if (_device->fd < 0) {
        _receive.give(slot->first);
        return failure(FailureCode::handleEof);
      }
      n = ::read(_fd, slot->second.data(), slot->second.size());
    }
    const std::size_t header = _vnet ? kVnetHeader : 0;
    if (n <= static_cast<ssize_t>(header)) {
      const int error = n < 0 ? errno : EIO;
      _receive.give(slot->first);
      if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR) return failure(FailureCode::noMoreItems);
      if (error == EBADF || error == EBADFD) return failure(FailureCode::handleEof);
      return failure(FailureCode::generalFailure, "read: " + osText(error));
    }
    _receive.shrink(slot->first, static_cast<std::size_t>(n));
    auto bytes = _receive.bytes(slot->first);
    ReceivedPacket packet{bytes.subspan(header), slot->first, {}};
    if (_vnet) {
      packet.offload = decodeVnetHeader(bytes.data());
      // Facts the reader did not ask for are settled here where that is possible: an open
      // checksum is completed (the device only leaves one open when told it may).
      if (packet.offload.needsChecksum && !_granted.checksum &&
          netstack::completeChecksum(bytes.subspan(header), packet.offload)) {
        packet.offload.needsChecksum = false;
      }
    }
    return packet;
  }

  void releaseReceivePacket(const ReceivedPacket& packet) override {
    std::lock_guard lock(_receiveMutex);
    _receive.give(packet.token);
  }

  WaitHandle readWaitEvent() const override { return {_fd}; }

  runtime::Result<SendPacket> allocateSendPacket(std::size_t size) override {
    std::lock_guard lock(_sendMutex);
    if (_ended.load()) return failure(FailureCode::handleEof);
    if (size == 0 || size > kMaxIpPacketSize) return failure(FailureCode::invalidParameter);
    auto slot = _send.take(size);
    if (!slot) return failure(FailureCode::bufferOverflow);
    return SendPacket{slot->second, slot->first, {}};
  }

  runtime::Error sendPacket(const SendPacket& packet) override {
    std::lock_guard lock(_sendMutex);
    auto bytes = _send.bytes(packet.token);
    if (bytes.empty()) return failure(FailureCode::invalidParameter);
    runtime::Error result;
    if (_ended.load()) {
      result = failure(FailureCode::handleEof);
    } else {
      std::shared_lock fdLock(_device->mutex);
      if (_device->fd < 0) {
        result = failure(FailureCode::handleEof);
      } else {
        result = writeOne(bytes, packet.offload);
      }
    }
    _send.give(packet.token);
    return result;
  }

  runtime::Error sendPackets(std::span<const OutboundPacket> packets) override {
    if (_ended.load()) return failure(FailureCode::handleEof);
    // One hold of the descriptor for the whole batch, and no buffer: each packet goes from
    // the caller's bytes straight into the device.
    std::shared_lock fdLock(_device->mutex);
    if (_device->fd < 0) return failure(FailureCode::handleEof);
    for (const auto& packet : packets) {
      const std::size_t size = packet.size();
      if (size == 0) continue;
      if (size > kMaxIpPacketSize) return failure(FailureCode::invalidParameter);
      if (auto err = writeOne(packet.bytes, packet.offload, packet.rest)) return err;
    }
    return {};
  }

  Offloads enableReceiveOffloads(Offloads wanted) override {
    if (!_vnet) return {};
    // Every offload needs open checksums; UDP segmentation is newer than TCP's, so a kernel
    // without it is asked again for less.
    const bool segments = wanted.tcpSegmentation || wanted.udpSegmentation;
    const unsigned base = (wanted.checksum || segments) ? TUN_F_CSUM : 0;
    const unsigned tcp = wanted.tcpSegmentation ? (TUN_F_TSO4 | TUN_F_TSO6) : 0;
    const unsigned udp = wanted.udpSegmentation ? (TUN_F_USO4 | TUN_F_USO6) : 0;
    const unsigned tries[] = {base | tcp | udp, base | tcp, base, 0};
    Offloads granted;
    {
      std::shared_lock fdLock(_device->mutex);
      if (_device->fd < 0) return {};
      for (const unsigned flags : tries) {
        if (::ioctl(_fd, TUNSETOFFLOAD, static_cast<unsigned long>(flags)) == 0) {
          granted = {(flags & TUN_F_CSUM) != 0, (flags & TUN_F_TSO4) != 0, (flags & TUN_F_USO4) != 0};
          break;
        }
      }
    }
    // Taken after the descriptor's lock is let go: a receive takes the two the other way.
    std::lock_guard lock(_receiveMutex);
    _granted = granted;
    return granted;
  }

  bool sendsOffloads() const override { return _vnet; }

  void end() override { _ended.store(true); }
  bool ended() const { return _ended.load(); }

 private:
  // Writes one packet (the descriptor held), `bytes` followed by the pieces of `rest`: in
  // one write behind its virtio-net header where the device has one; a packet with facts
  // towards a device without is cut and completed first. A packet in pieces is joined first
  // where one write cannot take them all or the device takes no header.
  runtime::Error writeOne(std::span<const std::byte> bytes, const netstack::PacketOffload& facts,
                          std::span<const std::span<const std::byte>> rest = {}) {
    constexpr std::size_t kMostPieces = 32;
    if (!rest.empty() && (!_vnet || rest.size() > kMostPieces)) {
      std::vector<std::byte> whole(bytes.begin(), bytes.end());
      for (const auto& piece : rest) whole.insert(whole.end(), piece.begin(), piece.end());
      return writeOne(whole, facts);
    }
    if (!_vnet) {
      if (facts.plain()) return writeRaw(bytes);
      std::vector<netstack::PacketBuffer> pieces;
      if (!netstack::segmentLarge(bytes, facts, pieces)) return failure(FailureCode::invalidParameter);
      for (const auto& piece : pieces) {
        if (auto err = writeRaw(piece.bytes())) return err;
      }
      return {};
    }
    std::size_t size = bytes.size();
    for (const auto& piece : rest) size += piece.size();
    std::byte header[kVnetHeader];
    encodeVnetHeader(facts, bytes, size, header);
    iovec parts[kMostPieces + 2];
    parts[0] = {header, kVnetHeader};
    parts[1] = {const_cast<std::byte*>(bytes.data()), bytes.size()};
    int count = 2;
    for (const auto& piece : rest) parts[count++] = {const_cast<std::byte*>(piece.data()), piece.size()};
    if (::writev(_fd, parts, count) < 0) return failure(FailureCode::generalFailure, "write: " + osText(errno));
    return {};
  }
  runtime::Error writeRaw(std::span<const std::byte> bytes) {
    if (::write(_fd, bytes.data(), bytes.size()) < 0) return failure(FailureCode::generalFailure, "write: " + osText(errno));
    return {};
  }

  std::shared_ptr<TunDevice> _device;
  int _fd;
  const bool _vnet;
  std::atomic<bool> _ended{false};
  std::mutex _receiveMutex;
  BufferPool _receive;
  Offloads _granted;  // under _receiveMutex
  std::mutex _sendMutex;
  BufferPool _send;
};

class TunAdapter final : public Adapter {
 public:
  TunAdapter(std::string name, std::string interfaceName, std::shared_ptr<TunDevice> device, Luid luid)
      : _name(std::move(name)), _interfaceName(std::move(interfaceName)), _device(std::move(device)), _luid(luid) {}
  ~TunAdapter() override { close(); }

  const std::string& name() const override { return _name; }
  const std::string& interfaceName() const override { return _interfaceName; }
  Luid luid() const override { return _luid; }

  runtime::Result<std::shared_ptr<Session>> startSession(std::size_t capacity) override {
    if (!validRingCapacity(capacity)) return failure(FailureCode::invalidParameter);
    std::lock_guard lock(_mutex);
    if (!_device) return failure(FailureCode::invalidHandle);
    if (auto running = _session.lock(); running && !running->ended()) return failure(FailureCode::busy);
    // A device moved into another namespace is configured there by whoever moved it.
    (void)setLinkUp(_interfaceName);
    (void)setQueueLength(_interfaceName, queuedPacketsFor(capacity));
    // Each session starts without offloads, whatever an earlier one asked for.
    if (_device->vnetHeader) (void)::ioctl(_device->fd, TUNSETOFFLOAD, 0UL);
    auto session = std::make_shared<TunSession>(_device, _device->fd, capacity);
    _session = session;
    return std::shared_ptr<Session>(std::move(session));
  }

  void close() override {
    std::shared_ptr<TunDevice> device;
    std::shared_ptr<TunSession> session;
    {
      std::lock_guard lock(_mutex);
      device = std::move(_device);
      session = _session.lock();
    }
    if (session) session->end();
    if (device) device->close();
  }

 private:
  std::string _name;
  std::string _interfaceName;
  std::mutex _mutex;
  std::shared_ptr<TunDevice> _device;
  std::weak_ptr<TunSession> _session;
  Luid _luid;
};

Luid luidOf(unsigned index) { return (Luid{53} << 48) | ((Luid{index} & 0xffffff) << 24); }

}  // namespace

runtime::Result<std::shared_ptr<Adapter>> TunAdapterLibrary::createAdapter(std::string_view name,
                                                                           std::string_view tunnelType,
                                                                           std::optional<Guid> requestedGuid) {
  (void)tunnelType;  // TUN devices have no type; every one of ours is a layer-3 tunnel
  (void)requestedGuid;
  const std::string interfaceName = linuxInterfaceName(name);
  if (interfaceName.empty()) return failure(FailureCode::invalidParameter);
  auto device = std::make_shared<TunDevice>();
  device->fd = ::open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (device->fd < 0) {
    const int error = errno;
    log(LogLevel::error, "Failed to open /dev/net/tun: " + osText(error));
    return failure(error == EACCES || error == EPERM ? FailureCode::accessDenied : FailureCode::fileNotFound,
                   "open /dev/net/tun");
  }
  ifreq request{};
  request.ifr_flags = IFF_TUN | IFF_NO_PI | IFF_VNET_HDR;
  std::memcpy(request.ifr_name, interfaceName.data(), interfaceName.size());
  int made = ::ioctl(device->fd, TUNSETIFF, &request);
  if (made < 0 && errno == EINVAL) {
    // A kernel without virtio-net headers on TUN: plain packets, no offloads.
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    made = ::ioctl(device->fd, TUNSETIFF, &request);
  }
  if (made == 0 && (request.ifr_flags & IFF_VNET_HDR) != 0) {
    device->vnetHeader = true;
    // Offloads stay off until a session asks for them (a device taken over may have some).
    if (::ioctl(device->fd, TUNSETOFFLOAD, 0UL) != 0) {
      log(LogLevel::warning, "Failed to clear the offloads of " + interfaceName + ": " + osText(errno));
    }
  }
  if (made < 0) {
    const int error = errno;
    log(LogLevel::error, "Failed to create adapter " + interfaceName + ": " + osText(error));
    if (error == EBUSY || error == EEXIST) return failure(FailureCode::alreadyExists);
    if (error == EPERM || error == EACCES) return failure(FailureCode::accessDenied);
    return failure(FailureCode::generalFailure, "create " + interfaceName + ": " + osText(error));
  }
  const unsigned index = ::if_nametoindex(interfaceName.c_str());
  return std::shared_ptr<Adapter>(
      std::make_shared<TunAdapter>(std::string(name), interfaceName, std::move(device), luidOf(index)));
}

runtime::Result<std::shared_ptr<Adapter>> TunAdapterLibrary::openAdapter(std::string_view name) {
  const std::string interfaceName = linuxInterfaceName(name);
  if (interfaceName.empty()) return failure(FailureCode::invalidParameter);
  // Opening must not create: only an interface that exists now is attached.
  if (::if_nametoindex(interfaceName.c_str()) == 0) return failure(FailureCode::fileNotFound);
  return createAdapter(name, kTunnelType, std::nullopt);
}

}  // namespace korvel::platform::wintun
