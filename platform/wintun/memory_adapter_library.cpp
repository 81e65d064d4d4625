/*
 * Simulates network adapters in memory, with MemoryDevice acting as the system end of each one.
 * The library, its handles, sessions and devices share one MemoryLibraryState by shared_ptr, so
 * they can outlive the library object, and its single mutex guards what changes. A packet from the
 * system moves from toCore to received until it is released; one to the system moves from
 * allocated to toSystem until it is taken. Ring space is charged when a packet enters its path and
 * given back when it leaves.
 */
#include "platform/wintun/memory_adapter_library.h"

#include "platform/wintun/failure.h"
#include "platform/wintun/interface_names.h"
#include "platform/wintun/ring_budget.h"

#include <deque>
#include <mutex>
#include <unordered_map>

namespace korvel::platform::wintun {

namespace detail {

// The state of one started session, shared by the MemorySession and the device. A restart builds a
// new one, so queues, ring fill and the ended flag never carry over.
struct MemorySessionState {
  MemorySessionState(std::size_t capacity, std::shared_ptr<Event> readEvent)
      : receiveRing(capacity), sendRing(capacity), readEvent(std::move(readEvent)) {}
  RingBudget receiveRing;  // packets from the system, until released
  RingBudget sendRing;     // packets towards the system, from allocation until taken
  std::deque<std::vector<std::byte>> toCore;
  std::unordered_map<std::uint64_t, std::vector<std::byte>> received;   // handed out, not released
  std::unordered_map<std::uint64_t, std::vector<std::byte>> allocated;  // not sent yet
  std::deque<std::vector<std::byte>> toSystem;
  std::shared_ptr<Event> readEvent;
  bool ended = false;
};

// Handles and MemoryDevice objects keep this alive after it has left the library's map; the
// removed flag tells them that the adapter is gone.
struct MemoryDeviceState {
  std::string name;
  std::string tunnelType;
  Luid luid = 0;
  bool held = false;     // a created handle owns it
  bool removed = false;  // closed by its creator
  std::shared_ptr<MemorySessionState> session;
};

struct Injected {
  runtime::Error error;
  std::vector<std::string> logLines;
};

struct MemoryLibraryState {
  mutable std::mutex mutex;
  // The transparent comparator lets find() take a string_view without building a string.
  std::map<std::string, std::shared_ptr<MemoryDeviceState>, std::less<>> devices;
  std::map<MemoryAdapterLibrary::Operation, std::deque<Injected>> failures;
  std::uint64_t nextIndex = 1;
  // Counts across all sessions of the library, so a token from an earlier session cannot match a
  // packet of a later one.
  std::uint64_t nextToken = 1;
  MemoryAdapterLibrary* owner = nullptr;  // for logging; cleared when the library goes

  // Advances nextIndex, so the caller must hold the mutex. The first adapter gets index 1, which
  // lands in bit 24.
  Luid makeLuid() {
    // Interface type 53 (proprietary virtual) in the top 16 bits, a net index below.
    return (Luid{53} << 48) | ((nextIndex++ & 0xffffff) << 24);
  }
};

}  // namespace detail

using detail::MemoryDeviceState;
using detail::MemoryLibraryState;
using detail::MemorySessionState;

// A session on an in-memory device. Every call takes the library's one lock.
class MemorySession final : public Session {
 public:
  MemorySession(std::shared_ptr<MemoryLibraryState> library, std::shared_ptr<MemorySessionState> state)
      : _library(std::move(library)), _state(std::move(state)) {}
  // Ends only this session's own state; a newer session on the same device is unaffected.
  ~MemorySession() override { end(); }

  runtime::Result<ReceivedPacket> receivePacket() override {
    // Must come before the lock: injected() takes the same mutex, which is not recursive.
    if (auto e = injected(MemoryAdapterLibrary::Operation::receive)) return e;
    std::lock_guard lock(_library->mutex);
    if (_state->ended) return failure(FailureCode::handleEof);
    // The event is reset under the same lock that systemSend() holds to queue and signal, so a
    // packet arriving in between cannot lose its signal.
    if (_state->toCore.empty()) {
      _state->readEvent->reset();
      return failure(FailureCode::noMoreItems);
    }
    const std::uint64_t token = _library->nextToken++;
    // The packet stays charged to the receive ring while it sits here; only releaseReceivePacket()
    // gives the space back.
    auto& stored = _state->received[token] = std::move(_state->toCore.front());
    _state->toCore.pop_front();
    if (_state->toCore.empty()) _state->readEvent->reset();
    return ReceivedPacket{stored, token};
  }

  void releaseReceivePacket(const ReceivedPacket& packet) override {
    std::lock_guard lock(_library->mutex);
    auto it = _state->received.find(packet.token);
    // An unknown or already released token is ignored, so a second release cannot free the ring
    // space twice.
    if (it == _state->received.end()) return;
    _state->receiveRing.release(it->second.size());
    _state->received.erase(it);
  }

  WaitHandle readWaitEvent() const override { return _state->readEvent->handle(); }

  runtime::Result<SendPacket> allocateSendPacket(std::size_t size) override {
    if (auto e = injected(MemoryAdapterLibrary::Operation::allocate)) return e;
    std::lock_guard lock(_library->mutex);
    if (_state->ended) return failure(FailureCode::handleEof);
    if (size == 0 || size > kMaxIpPacketSize) return failure(FailureCode::invalidParameter);
    // Charged at allocation, not at sending, so packets that are allocated but unsent also fill
    // the ring.
    if (!_state->sendRing.tryCharge(size)) return failure(FailureCode::bufferOverflow);
    const std::uint64_t token = _library->nextToken++;
    auto& stored = _state->allocated[token];
    // The caller fills these zeroed bytes in place before sendPacket(). Other insertions into the
    // unordered_map do not move the element.
    stored.resize(size);
    return SendPacket{stored, token};
  }

  runtime::Error sendPacket(const SendPacket& packet) override {
    // The injected failure is taken even when the token turns out to be unknown, in which case
    // invalidParameter is returned instead.
    auto e = injected(MemoryAdapterLibrary::Operation::send);
    std::lock_guard lock(_library->mutex);
    auto it = _state->allocated.find(packet.token);
    if (it == _state->allocated.end()) return failure(FailureCode::invalidParameter);
    auto bytes = std::move(it->second);
    _state->allocated.erase(it);
    // A failed send still uses up the packet: its token is gone and its charge is returned here,
    // because systemReceive() will never see it.
    if (e || _state->ended) {
      _state->sendRing.release(bytes.size());
      return e ? e : failure(FailureCode::handleEof);
    }
    _state->toSystem.push_back(std::move(bytes));
    return {};
  }

  // Drops packets not yet received and resets the event so that it does not announce them. Packets
  // already in toSystem stay and can still be taken by systemReceive(). Calling it again changes
  // nothing.
  void end() override {
    std::lock_guard lock(_library->mutex);
    _state->ended = true;
    _state->toCore.clear();
    _state->readEvent->reset();
  }

 private:
  runtime::Error injected(MemoryAdapterLibrary::Operation operation);

  std::shared_ptr<MemoryLibraryState> _library;
  std::shared_ptr<MemorySessionState> _state;
};

// One handle to an in-memory adapter.
class MemoryAdapterHandle final : public Adapter {
 public:
  MemoryAdapterHandle(std::shared_ptr<MemoryLibraryState> library, std::shared_ptr<MemoryDeviceState> device,
                      bool created)
      : _library(std::move(library)), _device(std::move(device)), _created(created),
        _interfaceName(linuxInterfaceName(_device->name)) {}
  ~MemoryAdapterHandle() override { close(); }

  // Name and LUID are set before a device enters use and do not change afterwards, so these
  // getters need no lock.
  const std::string& name() const override { return _device->name; }
  const std::string& interfaceName() const override { return _interfaceName; }
  Luid luid() const override { return _device->luid; }

  runtime::Result<std::shared_ptr<Session>> startSession(std::size_t capacity) override;

  // Closing a handle from openAdapter() only marks that handle. Closing the creating handle
  // removes the adapter, ends its session and makes startSession() on every other handle fail with
  // invalidHandle. A second close returns early.
  void close() override {
    std::shared_ptr<MemorySessionState> session;
    {
      std::lock_guard lock(_library->mutex);
      if (_closed) return;
      _closed = true;
      if (!_created) return;
      _device->held = false;
      _device->removed = true;
      // The device lets go of the session, but a MemorySession still held by a caller shares the
      // state and sees ended.
      session = std::move(_device->session);
      auto it = _library->devices.find(_device->name);
      // Erases the entry only while it still refers to this very device, not merely to one of the
      // same name.
      if (it != _library->devices.end() && it->second == _device) _library->devices.erase(it);
      if (session) {
        session->ended = true;
        session->toCore.clear();
      }
    }
    if (session) session->readEvent->reset();
  }

 private:
  std::shared_ptr<MemoryLibraryState> _library;
  std::shared_ptr<MemoryDeviceState> _device;
  bool _created;
  std::string _interfaceName;
  bool _closed = false;  // under the library lock
};

namespace {

// Takes the next injected failure of an operation and writes its log lines.
runtime::Error takeInjected(MemoryLibraryState& state, MemoryAdapterLibrary::Operation operation,
                            const std::function<void(const std::string&)>& log) {
  detail::Injected next;
  {
    std::lock_guard lock(state.mutex);
    auto it = state.failures.find(operation);
    if (it == state.failures.end() || it->second.empty()) return {};
    next = std::move(it->second.front());
    it->second.pop_front();
  }
  // Logging runs after the mutex is released: the session's log callback locks it again, and a
  // logger may call back into the library.
  for (const auto& line : next.logLines) log(line);
  return next.error;
}

}  // namespace

runtime::Error MemorySession::injected(MemoryAdapterLibrary::Operation operation) {
  return takeInjected(*_library, operation, [this](const std::string& line) {
    MemoryAdapterLibrary* owner;
    {
      std::lock_guard lock(_library->mutex);
      owner = _library->owner;
    }
    // A session can outlive the library. Its log lines are then dropped, but the injected error is
    // still returned.
    if (owner) owner->log(LogLevel::error, line);
  });
}

runtime::Result<std::shared_ptr<Session>> MemoryAdapterHandle::startSession(std::size_t capacity) {
  MemoryAdapterLibrary* owner;
  {
    std::lock_guard lock(_library->mutex);
    owner = _library->owner;
  }
  if (owner) {
    if (auto e = owner->takeFailure(MemoryAdapterLibrary::Operation::startSession)) return e;
  }
  // Capacity is checked and the event created before the lock is taken, so a failure here leaves
  // the device as it was.
  if (!validRingCapacity(capacity)) return failure(FailureCode::invalidParameter);
  auto event = Event::create();
  if (!event) return event.error();
  std::lock_guard lock(_library->mutex);
  if (_closed || _device->removed) return failure(FailureCode::invalidHandle);
  // Only a running session blocks a new one. An ended session is replaced below, while its
  // MemorySession keeps the old state.
  if (_device->session && !_device->session->ended) return failure(FailureCode::busy);
  _device->session = std::make_shared<MemorySessionState>(capacity, std::move(*event));
  return std::shared_ptr<Session>(std::make_shared<MemorySession>(_library, _device->session));
}

MemoryDevice::MemoryDevice(std::shared_ptr<MemoryLibraryState> library, std::shared_ptr<MemoryDeviceState> device)
    : _library(std::move(library)), _device(std::move(device)) {}

bool MemoryDevice::systemSend(std::span<const std::byte> packet) {
  std::lock_guard lock(_library->mutex);
  auto& session = _device->session;
  if (!session || session->ended || packet.empty() || packet.size() > kMaxIpPacketSize) return false;
  // Charges the ring before queueing, so a refused packet leaves no trace. A 60-byte packet takes
  // 64 bytes.
  if (!session->receiveRing.tryCharge(packet.size())) return false;
  session->toCore.emplace_back(packet.begin(), packet.end());
  (void)session->readEvent->set();
  return true;
}

// Does not check ended, so packets sent before the session ended can still be drained until a new
// session starts or the creating handle closes.
std::optional<std::vector<std::byte>> MemoryDevice::systemReceive() {
  std::lock_guard lock(_library->mutex);
  auto& session = _device->session;
  if (!session || session->toSystem.empty()) return std::nullopt;
  auto bytes = std::move(session->toSystem.front());
  session->toSystem.pop_front();
  session->sendRing.release(bytes.size());
  return bytes;
}

std::size_t MemoryDevice::waitingForSystem() const {
  std::lock_guard lock(_library->mutex);
  return _device->session ? _device->session->toSystem.size() : 0;
}

bool MemoryDevice::sessionRunning() const {
  std::lock_guard lock(_library->mutex);
  return _device->session && !_device->session->ended;
}

Luid MemoryDevice::luid() const { return _device->luid; }

MemoryAdapterLibrary::MemoryAdapterLibrary() : _state(std::make_shared<MemoryLibraryState>()) { _state->owner = this; }

// Handles and sessions keep the state alive, so the pointer back to this object has to be cleared.
MemoryAdapterLibrary::~MemoryAdapterLibrary() {
  std::lock_guard lock(_state->mutex);
  _state->owner = nullptr;
}

runtime::Error MemoryAdapterLibrary::takeFailure(Operation operation) {
  return takeInjected(*_state, operation, [this](const std::string& line) { log(LogLevel::error, line); });
}

runtime::Result<std::shared_ptr<Adapter>> MemoryAdapterLibrary::openAdapter(std::string_view name) {
  if (auto e = takeFailure(Operation::open)) return e;
  std::lock_guard lock(_state->mutex);
  auto it = _state->devices.find(name);
  if (it == _state->devices.end()) return failure(FailureCode::fileNotFound);
  return std::shared_ptr<Adapter>(std::make_shared<MemoryAdapterHandle>(_state, it->second, false));
}

runtime::Result<std::shared_ptr<Adapter>> MemoryAdapterLibrary::createAdapter(std::string_view name,
                                                                              std::string_view tunnelType,
                                                                              std::optional<Guid> requestedGuid) {
  (void)requestedGuid;
  if (auto e = takeFailure(Operation::create)) return e;
  if (name.empty() || linuxInterfaceName(name).empty()) return failure(FailureCode::invalidParameter);
  std::lock_guard lock(_state->mutex);
  // Inserts a null pointer for a new name. It is filled in before the lock is released, so other
  // calls never see a null entry.
  auto& device = _state->devices[std::string(name)];
  if (device && device->held) return failure(FailureCode::alreadyExists);
  if (!device) {
    device = std::make_shared<MemoryDeviceState>();
    device->name = std::string(name);
    device->luid = _state->makeLuid();
  }
  // A device that nobody holds is taken over as it is: it keeps its LUID and only its tunnel type
  // and held flag change.
  device->tunnelType = std::string(tunnelType);
  device->held = true;
  return std::shared_ptr<Adapter>(std::make_shared<MemoryAdapterHandle>(_state, device, true));
}

void MemoryAdapterLibrary::failNext(Operation operation, runtime::Error error, std::vector<std::string> logLines) {
  std::lock_guard lock(_state->mutex);
  _state->failures[operation].push_back({std::move(error), std::move(logLines)});
}

// Leaves held false, so openAdapter() finds the adapter and createAdapter() can take it over. An
// existing adapter of that name is left untouched.
void MemoryAdapterLibrary::addLeftOver(std::string name) {
  std::lock_guard lock(_state->mutex);
  auto& device = _state->devices[name];
  if (device) return;
  device = std::make_shared<MemoryDeviceState>();
  device->name = std::move(name);
  device->luid = _state->makeLuid();
}

// The returned object stays usable after the adapter is removed; it then has no session, so
// systemSend() returns false and systemReceive() returns nothing.
std::shared_ptr<MemoryDevice> MemoryAdapterLibrary::device(std::string_view name) const {
  std::lock_guard lock(_state->mutex);
  auto it = _state->devices.find(name);
  if (it == _state->devices.end()) return nullptr;
  return std::make_shared<MemoryDevice>(_state, it->second);
}

bool MemoryAdapterLibrary::exists(std::string_view name) const {
  std::lock_guard lock(_state->mutex);
  return _state->devices.find(name) != _state->devices.end();
}

std::size_t MemoryAdapterLibrary::adapterCount() const {
  std::lock_guard lock(_state->mutex);
  return _state->devices.size();
}

std::string MemoryAdapterLibrary::tunnelType(std::string_view name) const {
  std::lock_guard lock(_state->mutex);
  auto it = _state->devices.find(name);
  return it == _state->devices.end() ? std::string() : it->second->tunnelType;
}

}  // namespace korvel::platform::wintun
