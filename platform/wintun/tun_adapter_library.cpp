#include "platform/wintun/tun_adapter_library.h"

#include "platform/wintun/failure.h"
#include "platform/wintun/interface_names.h"
#include "platform/wintun/ring_budget.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <net/if.h>
#include <linux/if_tun.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvel::platform::wintun {

namespace {

std::string osText(int error) { return std::strerror(error); }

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

// The descriptor of one TUN device, shared by its adapter handle and session; closing it
// (when the creating handle closes) removes a non-persistent device.
struct TunDevice {
  // Guards fd against close while a read or write runs. Reads and writes share it, so the
  // receiving pump never waits for a write (which runs the system's whole receive path
  // for the packet) nor a write for a read; close takes it alone.
  std::shared_mutex mutex;
  int fd = -1;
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
class BufferPool {
 public:
  explicit BufferPool(std::size_t capacity) : _ring(capacity) {}

  // A buffer of `size` bytes, or nothing when the ring would overflow.
  std::optional<std::pair<std::uint64_t, std::span<std::byte>>> take(std::size_t size) {
    if (!_ring.tryCharge(size)) return std::nullopt;
    Buffer buffer;
    if (!_free.empty()) {
      buffer = std::move(_free.back());
      _free.pop_back();
    }
    if (buffer.storage.size() < size) buffer.storage.resize(size);
    buffer.size = size;
    const std::uint64_t token = _next++;
    auto& stored = _out[token] = std::move(buffer);
    return std::make_pair(token, stored.bytes());
  }
  // Returns a buffer; false for an unknown token.
  bool give(std::uint64_t token) {
    auto it = _out.find(token);
    if (it == _out.end()) return false;
    _ring.release(it->second.size);
    if (_free.size() < 64) _free.push_back(std::move(it->second));
    _out.erase(it);
    return true;
  }
  std::span<std::byte> bytes(std::uint64_t token) {
    auto it = _out.find(token);
    return it == _out.end() ? std::span<std::byte>() : it->second.bytes();
  }
  // Cuts a taken buffer to the bytes actually used, adjusting the charge.
  void shrink(std::uint64_t token, std::size_t size) {
    auto& buffer = _out[token];
    _ring.release(buffer.size);
    buffer.size = size;
    (void)_ring.tryCharge(size);
  }

 private:
  struct Buffer {
    std::vector<std::byte> storage;
    std::size_t size = 0;
    std::span<std::byte> bytes() { return {storage.data(), size}; }
  };
  RingBudget _ring;
  std::unordered_map<std::uint64_t, Buffer> _out;
  std::vector<Buffer> _free;
  std::uint64_t _next = 1;
};

class TunSession final : public Session {
 public:
  TunSession(std::shared_ptr<TunDevice> device, int fd, std::size_t capacity)
      : _device(std::move(device)), _fd(fd), _receive(capacity), _send(capacity) {}
  ~TunSession() override { end(); }

  runtime::Result<ReceivedPacket> receivePacket() override {
    std::lock_guard lock(_receiveMutex);
    if (_ended.load()) return failure(FailureCode::handleEof);
    // A whole packet of any size: the buffer is cut to what the read gave.
    auto slot = _receive.take(kMaxIpPacketSize);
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
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      _receive.give(slot->first);
      if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR) return failure(FailureCode::noMoreItems);
      if (error == EBADF || error == EBADFD) return failure(FailureCode::handleEof);
      return failure(FailureCode::generalFailure, "read: " + osText(error));
    }
    _receive.shrink(slot->first, static_cast<std::size_t>(n));
    return ReceivedPacket{_receive.bytes(slot->first), slot->first};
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
    return SendPacket{slot->second, slot->first};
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
        const ssize_t n = ::write(_fd, bytes.data(), bytes.size());
        if (n < 0) result = failure(FailureCode::generalFailure, "write: " + osText(errno));
      }
    }
    _send.give(packet.token);
    return result;
  }

  void end() override { _ended.store(true); }
  bool ended() const { return _ended.load(); }

 private:
  std::shared_ptr<TunDevice> _device;
  int _fd;
  std::atomic<bool> _ended{false};
  std::mutex _receiveMutex;
  BufferPool _receive;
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
  request.ifr_flags = IFF_TUN | IFF_NO_PI;
  std::memcpy(request.ifr_name, interfaceName.data(), interfaceName.size());
  if (::ioctl(device->fd, TUNSETIFF, &request) < 0) {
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
