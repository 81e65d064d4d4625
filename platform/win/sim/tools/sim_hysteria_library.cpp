/*
 * Plays a loadable client library without any real module. The module port hands out the library
 * facet's address as the handle and plain C functions as symbols; those reach the facet through
 * one process-wide pointer. A start blocks in SimWaits until its scripted handshake time passes or
 * a stop is counted, then returns a heap string that the caller gives back through freeString().
 * The facet's mutex guards the script, the call log and the running state, and is not held during
 * the wait.
 */
#include "platform/win/sim/tools/sim_hysteria_library.h"

#include <atomic>
#include <cstring>

#include "platform/win/files/path_text.h"
#include "platform/win/files/sim_file_system.h"
#include "platform/win/net/sim_loopback_listeners.h"
#include "platform/win/sim/sim_host.h"
#include "platform/win/sim/sim_waits.h"

namespace korvel::platform::win::sim {

namespace {

// C exports carry no context argument, so they find the facet here; with none registered they
// answer null or 0, or do nothing.
std::atomic<SimHysteriaLibrary*> gLibrary{nullptr};

char* exportStart(const char* config, const char* listen) {
  auto* library = gLibrary.load();
  return library != nullptr ? library->start(config, listen) : nullptr;
}
void exportStop() {
  if (auto* library = gLibrary.load()) library->stop();
}
int exportIsRunning() {
  auto* library = gLibrary.load();
  return library != nullptr ? library->isRunning() : 0;
}
void exportFreeString(char* text) {
  if (auto* library = gLibrary.load()) library->freeString(text);
}

// Either slash ends the folder part, and a path without one is taken whole.
std::string fileNameOf(const std::string& path) {
  const auto slash = path.find_last_of("\\/");
  return lowerPathText(slash == std::string::npos ? path : path.substr(slash + 1));
}

bool isHysteria(const std::string& path) { return fileNameOf(path) == "quillon_core.dll"; }

class SimModulePort final : public ModulePort {
 public:
  SimModulePort(SimHost& host, std::unique_ptr<ModulePort> others) : _host(host), _others(std::move(others)) {}

  ModuleProbe probe(const std::string& path) override {
    // Without another port, other paths fall through to the simulated file system's answer.
    if (!isHysteria(path) && _others) return _others->probe(path);
    return {_host.facet<SimFileSystem>().exists(path) ? ModulePresence::present : ModulePresence::missing, {}};
  }
  ModuleLoad load(const std::string& path) override {
    if (!isHysteria(path) && _others) return _others->load(path);
    if (!_host.facet<SimFileSystem>().exists(path)) return {std::nullopt, "The specified module could not be found."};
    // Reached only for another library's file that exists while there is no other port to load it.
    if (!isHysteria(path)) return {std::nullopt, "not a valid application image"};
    // Asking for the facet also creates it if needed, which sets gLibrary before any export can be
    // looked up.
    return {ModuleHandle{&_host.facet<SimHysteriaLibrary>()}, {}};
  }
  ModuleSymbol symbol(ModuleHandle module, const char* name) override {
    // A handle that is not the facet's address came from the other port, so its symbols are looked
    // up there.
    if (module.raw != &_host.facet<SimHysteriaLibrary>()) return _others ? _others->symbol(module, name) : nullptr;
    const std::string wanted = name;
    if (wanted == "HysteriaStart") return reinterpret_cast<ModuleSymbol>(&exportStart);
    if (wanted == "HysteriaStop") return reinterpret_cast<ModuleSymbol>(&exportStop);
    if (wanted == "HysteriaIsRunning") return reinterpret_cast<ModuleSymbol>(&exportIsRunning);
    if (wanted == "HysteriaFreeString") return reinterpret_cast<ModuleSymbol>(&exportFreeString);
    return nullptr;
  }

 private:
  SimHost& _host;
  std::unique_ptr<ModulePort> _others;
};

}  // namespace

SimHysteriaLibrary::SimHysteriaLibrary(SimHost& host) : _host(host), _waits(host.facet<SimWaits>()) {
  gLibrary.store(this);
}

// Clears the pointer only if it still names this object; a library registered later stays in
// place. The exchange needs a variable it can overwrite, hence the local copy.
SimHysteriaLibrary::~SimHysteriaLibrary() {
  SimHysteriaLibrary* self = this;
  gLibrary.compare_exchange_strong(self, nullptr);
}

void SimHysteriaLibrary::script(SimHysteriaScript script) {
  std::lock_guard lock(_mutex);
  _script = std::move(script);
}

// Leaves _openPort set, so a later stop() still closes the listener.
void SimHysteriaLibrary::clientDies() {
  std::lock_guard lock(_mutex);
  _running = false;
}

// Unlike isRunning(), this adds nothing to the call log, so tests can look without changing what
// they check.
bool SimHysteriaLibrary::running() const {
  std::lock_guard lock(_mutex);
  return _running;
}

std::vector<SimHysteriaCall> SimHysteriaLibrary::calls() const {
  std::lock_guard lock(_mutex);
  return _calls;
}

int SimHysteriaLibrary::outstandingAnswers() const {
  std::lock_guard lock(_mutex);
  return _outstanding;
}

char* SimHysteriaLibrary::start(const char* config, const char* listen) {
  SimHysteriaScript script;
  std::uint64_t stopsBefore = 0;
  {
    std::lock_guard lock(_mutex);
    _calls.push_back({"HysteriaStart", config != nullptr ? config : "", listen != nullptr ? listen : ""});
    script = _script;
    // A count rather than a flag: earlier stops do not matter, only one that comes during this
    // handshake. With 2 stops before, the wait ends when it reads 3.
    stopsBefore = _stops;
  }
  std::optional<time::MonoTime> deadline;
  if (script.handshake) deadline = _host.clock().now() + *script.handshake;
  // True means a stop came; false means the handshake time ran out. Without a deadline only a stop
  // ends it.
  const bool stopped = _waits.waitUntil(
      [&] {
        std::lock_guard lock(_mutex);
        return _stops != stopsBefore;
      },
      deadline);
  std::optional<std::string> reply = stopped ? std::optional<std::string>("ERR stopped") : script.reply;
  // No text is handed out here, so nothing is added to _outstanding.
  if (!reply) return nullptr;
  if (const auto at = reply->find("{port}"); at != std::string::npos) {
    reply->replace(at, 6, std::to_string(script.listenerPort));
  }
  {
    std::lock_guard lock(_mutex);
    // Any other reply, such as an "ERR" one, is passed on without starting the client or opening a
    // port.
    if (!stopped && reply->starts_with("OK ")) {
      _running = true;
      _openPort = script.listenerPort;
      _host.facet<SimLoopbackListeners>().listen(_openPort);
    }
    ++_outstanding;
  }
  char* text = new char[reply->size() + 1];
  std::memcpy(text, reply->c_str(), reply->size() + 1);
  return text;
}

void SimHysteriaLibrary::stop() {
  {
    std::lock_guard lock(_mutex);
    _calls.push_back({"HysteriaStop", {}, {}});
    ++_stops;
    _running = false;
    // 0 means no open listener, so a second stop closes nothing.
    if (_openPort != 0) {
      _host.facet<SimLoopbackListeners>().close(_openPort);
      _openPort = 0;
    }
  }
  // Sent after _mutex is released: the waiting start's condition takes _mutex while holding the
  // SimWaits lock, so notifying under _mutex could deadlock.
  _waits.notifyAll();
}

int SimHysteriaLibrary::isRunning() {
  std::lock_guard lock(_mutex);
  _calls.push_back({"HysteriaIsRunning", {}, {}});
  return _running ? 1 : 0;
}

void SimHysteriaLibrary::freeString(char* text) {
  {
    std::lock_guard lock(_mutex);
    --_outstanding;
  }
  // Matches the new char[] in start().
  delete[] text;
}

std::unique_ptr<ModulePort> makeSimModulePort(SimHost& host, std::unique_ptr<ModulePort> others) {
  return std::make_unique<SimModulePort>(host, std::move(others));
}

}  // namespace korvel::platform::win::sim
