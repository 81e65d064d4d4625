#include "platform/win/pipe/sim_pipe_port.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>

namespace korvel::platform::win {

std::unique_ptr<PipePort> makeSimPipePort(sim::SimHost& host) { return std::make_unique<sim::SimPipePort>(host); }

namespace sim {
namespace detail {

// One connection between a client and an instance. Guarded by the state's mutex.
struct SimPipeLink {
  std::string user;
  std::deque<std::uint8_t> toServer;
  std::deque<std::uint8_t> toClient;
  std::size_t toClientCapacity = 0;  // set when an instance takes the link
  bool accepted = false;
  bool clientClosed = false;
  bool serverClosed = false;  // disconnected or closed by the server
};

struct SimPipeName {
  std::size_t instances = 0;
  std::size_t waiting = 0;
  PipeSecurity security;
  std::deque<std::shared_ptr<SimPipeLink>> backlog;
};

// The whole table behind one mutex and one condition: every change wakes every waiter,
// which re-checks what it waits for. Simple, and plenty for tests.
struct SimPipeState {
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::map<std::string, SimPipeName, std::less<>> names;
  std::string processUser = "S-1-5-21-3623811015-3361044348-30300820-1013";
  std::optional<std::string> processUserFailure;
  std::set<std::string> administrators;
  bool holdCancellation = false;

  void notify() { changed.notify_all(); }
};

}  // namespace detail

namespace {

using detail::SimPipeLink;
using detail::SimPipeState;

PipeError simError(PipeError::Kind kind, Win32Error error) { return PipeError{kind, code(error), WindowsErrorText(error)}; }

PipeIo cancelledIo(std::size_t bytes = 0) { return PipeIo{PipeIo::Status::cancelled, bytes, {}}; }

class SimPipeInstance final : public PipeInstance {
 public:
  SimPipeInstance(std::shared_ptr<SimPipeState> state, std::string name, PipeInstanceSettings settings)
      : _state(std::move(state)), _name(std::move(name)), _settings(std::move(settings)) {}
  ~SimPipeInstance() override { close(); }

  PipeIo waitForClient() override {
    std::unique_lock lock(_state->mutex);
    if (_closed) return failedIo(Win32Error::pipeNotConnected);
    if (_link && !_link->serverClosed) return PipeIo{};
    _link.reset();  // a disconnected client: the instance waits for the next one
    auto& entry = _state->names[_name];
    ++entry.waiting;
    _state->notify();
    _state->changed.wait(lock, [&] { return _cancelRequested || !entry.backlog.empty(); });
    --entry.waiting;
    _state->notify();
    if (_cancelRequested) return cancelledIo();
    _link = entry.backlog.front();
    entry.backlog.pop_front();
    _link->accepted = true;
    _link->toClientCapacity = std::max<std::size_t>(_settings.outBufferSize, 1);
    return PipeIo{};
  }

  PipeIo read(std::span<std::uint8_t> buffer) override {
    std::unique_lock lock(_state->mutex);
    if (!_link) return failedIo(Win32Error::pipeNotConnected);
    _state->changed.wait(lock, [&] {
      return cancelled() || !_link->toServer.empty() || _link->clientClosed || _link->serverClosed;
    });
    if (cancelled()) return cancelledIo();
    if (_link->serverClosed) return PipeIo{PipeIo::Status::ended, 0, {}};
    if (_link->toServer.empty()) return PipeIo{PipeIo::Status::ended, 0, {}};
    const std::size_t n = std::min(buffer.size(), _link->toServer.size());
    std::copy_n(_link->toServer.begin(), n, buffer.begin());
    _link->toServer.erase(_link->toServer.begin(), _link->toServer.begin() + static_cast<std::ptrdiff_t>(n));
    _state->notify();
    return PipeIo{PipeIo::Status::ok, n, {}};
  }

  PipeIo write(std::span<const std::uint8_t> bytes) override {
    std::unique_lock lock(_state->mutex);
    if (!_link) return failedIo(Win32Error::pipeNotConnected);
    std::size_t written = 0;
    while (written < bytes.size()) {
      _state->changed.wait(lock, [&] {
        return cancelled() || _link->clientClosed || _link->serverClosed ||
               _link->toClient.size() < _link->toClientCapacity;
      });
      if (cancelled()) return cancelledIo(written);
      if (_link->clientClosed || _link->serverClosed) {
        PipeIo io = failedIo(Win32Error::brokenPipe);
        io.error.kind = PipeError::Kind::disconnected;
        io.bytes = written;
        return io;
      }
      const std::size_t n = std::min(bytes.size() - written, _link->toClientCapacity - _link->toClient.size());
      _link->toClient.insert(_link->toClient.end(), bytes.begin() + static_cast<std::ptrdiff_t>(written),
                             bytes.begin() + static_cast<std::ptrdiff_t>(written + n));
      written += n;
      _state->notify();
    }
    return PipeIo{PipeIo::Status::ok, written, {}};
  }

  void cancelIo() override {
    std::lock_guard lock(_state->mutex);
    _cancelRequested = true;
    _state->notify();
  }

  void disconnect() override {
    std::lock_guard lock(_state->mutex);
    if (_link) {
      _link->serverClosed = true;
      _link->toClient.clear();
    }
    _state->notify();
  }

  void close() override {
    std::lock_guard lock(_state->mutex);
    if (_closed) return;
    _closed = true;
    if (_link) {
      _link->serverClosed = true;
      _link->toClient.clear();
    }
    auto it = _state->names.find(_name);
    if (it != _state->names.end() && --it->second.instances == 0) {
      // The name is gone: clients still queued for it are refused.
      for (auto& queued : it->second.backlog) queued->serverClosed = true;
      _state->names.erase(it);
    }
    _state->notify();
  }

 private:
  // Under the mutex.
  bool cancelled() const { return _cancelRequested && !_state->holdCancellation; }
  PipeIo failedIo(Win32Error error) const {
    return PipeIo{PipeIo::Status::failed, 0, simError(PipeError::Kind::other, error)};
  }

  std::shared_ptr<SimPipeState> _state;
  std::string _name;
  PipeInstanceSettings _settings;
  std::shared_ptr<SimPipeLink> _link;
  bool _cancelRequested = false;
  bool _closed = false;
};

}  // namespace

SimPipeClient::SimPipeClient(std::shared_ptr<detail::SimPipeState> state, std::shared_ptr<detail::SimPipeLink> link)
    : _state(std::move(state)), _link(std::move(link)) {}

SimPipeClient::~SimPipeClient() { close(); }

bool SimPipeClient::write(std::string_view bytes) {
  std::lock_guard lock(_state->mutex);
  if (_link->clientClosed || _link->serverClosed) return false;
  _link->toServer.insert(_link->toServer.end(), bytes.begin(), bytes.end());
  _state->notify();
  return true;
}

std::string SimPipeClient::takeReceived() {
  std::lock_guard lock(_state->mutex);
  std::string got(_link->toClient.begin(), _link->toClient.end());
  _link->toClient.clear();
  _receivedTotal += got.size();
  _state->notify();
  return got;
}

bool SimPipeClient::waitForReceived(std::size_t total, std::chrono::milliseconds limit) {
  std::unique_lock lock(_state->mutex);
  return _state->changed.wait_for(lock, limit, [&] {
    if (!_link->toClient.empty()) {
      _receivedTotal += _link->toClient.size();
      _link->toClient.clear();
      _state->notify();
    }
    return _receivedTotal >= total;
  });
}

bool SimPipeClient::waitUntilAccepted(std::chrono::milliseconds limit) {
  std::unique_lock lock(_state->mutex);
  return _state->changed.wait_for(lock, limit, [&] { return _link->accepted; });
}

bool SimPipeClient::waitForServerClose(std::chrono::milliseconds limit) {
  std::unique_lock lock(_state->mutex);
  return _state->changed.wait_for(lock, limit, [&] { return _link->serverClosed; });
}

bool SimPipeClient::accepted() const {
  std::lock_guard lock(_state->mutex);
  return _link->accepted;
}

bool SimPipeClient::closedByServer() const {
  std::lock_guard lock(_state->mutex);
  return _link->serverClosed;
}

std::size_t SimPipeClient::unread() const {
  std::lock_guard lock(_state->mutex);
  return _link->toClient.size();
}

bool SimPipeClient::waitForUnread(std::size_t bytes, std::chrono::milliseconds limit) const {
  std::unique_lock lock(_state->mutex);
  return _state->changed.wait_for(lock, limit, [&] { return _link->toClient.size() >= bytes; });
}

void SimPipeClient::close() {
  std::lock_guard lock(_state->mutex);
  _link->clientClosed = true;
  _state->notify();
}

SimPipeTable::SimPipeTable(SimHost&) : _state(std::make_shared<detail::SimPipeState>()) {}

SimPipeTable::~SimPipeTable() = default;

std::string SimPipeTable::processUser() const {
  std::lock_guard lock(_state->mutex);
  return _state->processUser;
}

void SimPipeTable::setProcessUser(std::string user) {
  std::lock_guard lock(_state->mutex);
  _state->processUser = std::move(user);
}

void SimPipeTable::failProcessUser(std::optional<std::string> failure) {
  std::lock_guard lock(_state->mutex);
  _state->processUserFailure = std::move(failure);
}

void SimPipeTable::addAdministrator(std::string user) {
  std::lock_guard lock(_state->mutex);
  _state->administrators.insert(std::move(user));
}

SimPipeTable::Connect SimPipeTable::connect(std::string_view name, std::optional<std::string> user) {
  std::lock_guard lock(_state->mutex);
  const std::string who = user ? *user : _state->processUser;
  auto it = _state->names.find(name);
  if (it == _state->names.end()) {
    return Connect{nullptr, simError(PipeError::Kind::notFound, Win32Error::fileNotFound)};
  }
  const PipeSecurity& security = it->second.security;
  const bool allowed =
      who == security.user || (security.administrators && _state->administrators.contains(who));
  if (!allowed) {
    return Connect{nullptr, simError(PipeError::Kind::accessDenied, Win32Error::accessDenied)};
  }
  auto link = std::make_shared<SimPipeLink>();
  link->user = who;
  it->second.backlog.push_back(link);
  _state->notify();
  return Connect{std::make_shared<SimPipeClient>(_state, std::move(link)), {}};
}

std::size_t SimPipeTable::instances(std::string_view name) const {
  std::lock_guard lock(_state->mutex);
  auto it = _state->names.find(name);
  return it == _state->names.end() ? 0 : it->second.instances;
}

std::size_t SimPipeTable::waitingInstances(std::string_view name) const {
  std::lock_guard lock(_state->mutex);
  auto it = _state->names.find(name);
  return it == _state->names.end() ? 0 : it->second.waiting;
}

bool SimPipeTable::waitForInstances(std::string_view name, std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(_state->mutex);
  return _state->changed.wait_for(lock, limit, [&] {
    auto it = _state->names.find(name);
    return (it == _state->names.end() ? 0 : it->second.instances) == count;
  });
}

bool SimPipeTable::waitForWaitingInstances(std::string_view name, std::size_t count,
                                           std::chrono::milliseconds limit) const {
  std::unique_lock lock(_state->mutex);
  return _state->changed.wait_for(lock, limit, [&] {
    auto it = _state->names.find(name);
    return (it == _state->names.end() ? 0 : it->second.waiting) == count;
  });
}

void SimPipeTable::holdCancellation(bool hold) {
  std::lock_guard lock(_state->mutex);
  _state->holdCancellation = hold;
  _state->notify();
}

ProcessUser SimPipeTable::readProcessUser() {
  std::lock_guard lock(_state->mutex);
  if (_state->processUserFailure) return ProcessUser{std::nullopt, *_state->processUserFailure};
  return ProcessUser{_state->processUser, {}};
}

PipeOpen SimPipeTable::createInstance(const PipeInstanceSettings& settings) {
  std::lock_guard lock(_state->mutex);
  auto [it, made] = _state->names.try_emplace(settings.name);
  if (!made && settings.firstInstance) {
    return PipeOpen{nullptr, simError(PipeError::Kind::accessDenied, Win32Error::accessDenied)};
  }
  if (made) it->second.security = settings.security;
  ++it->second.instances;
  _state->notify();
  return PipeOpen{std::make_shared<SimPipeInstance>(_state, settings.name, settings), {}};
}

}  // namespace sim
}  // namespace korvel::platform::win
