#pragma once

// SimHysteriaLibrary: the Hysteria client library "quillon_core.dll" on the simulated host,
// a facet of the SimHost, with the module port that loads it (makeSimModulePort). The
// library's four exports behave as the bridge relies on: HysteriaStart blocks for the
// scripted handshake on the host's clock and answers "OK <host>:<port>" (opening the SOCKS
// listener there) or "ERR <text>"; HysteriaStop ends the client and its listener and makes
// a start still in its handshake answer "ERR stopped"; HysteriaIsRunning tells whether the
// client runs; HysteriaFreeString takes back each answer once.
//
//   auto& hysteria = host.facet<SimHysteriaLibrary>();
//   auto modules = makeSimModulePort(host);     // loads a present "quillon_core.dll" only
//   hysteria.script({.reply = "ERR auth failed"});
//   hysteria.script({.handshake = std::nullopt});   // hangs until HysteriaStop
//   hysteria.clientDies();                          // HysteriaIsRunning answers 0 from now
//
// The file itself must be in the simulated file system for the library to load. One host
// with this facet at a time per process: the exports are plain C functions.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lib/time/clock.h"
#include "platform/win/modules/module_port.h"

namespace korvel::platform::win::sim {

class SimHost;
class SimWaits;

struct SimHysteriaScript {
  // The answer of a handshake that ends; nullopt: no text at all. "{port}" is replaced by
  // `listenerPort`.
  std::optional<std::string> reply = "OK 127.0.0.1:{port}";
  std::uint16_t listenerPort = 40123;
  // How long the handshake takes; nullopt: until HysteriaStop.
  std::optional<time::Duration> handshake = std::chrono::milliseconds(400);
};

struct SimHysteriaCall {
  std::string name;  // "HysteriaStart", "HysteriaStop", ...
  std::string config;
  std::string listen;
};

class SimHysteriaLibrary {
 public:
  explicit SimHysteriaLibrary(SimHost& host);
  ~SimHysteriaLibrary();
  SimHysteriaLibrary(const SimHysteriaLibrary&) = delete;
  SimHysteriaLibrary& operator=(const SimHysteriaLibrary&) = delete;

  void script(SimHysteriaScript script);
  void clientDies();
  bool running() const;
  std::vector<SimHysteriaCall> calls() const;
  // Answers handed out and not yet taken back.
  int outstandingAnswers() const;

  // The exports' bodies.
  char* start(const char* config, const char* listen);
  void stop();
  int isRunning();
  void freeString(char* text);

 private:
  SimHost& _host;
  SimWaits& _waits;
  mutable std::mutex _mutex;
  SimHysteriaScript _script;
  bool _running = false;
  std::uint64_t _stops = 0;
  std::uint16_t _openPort = 0;
  int _outstanding = 0;
  std::vector<SimHysteriaCall> _calls;
};

// Loads "quillon_core.dll" when the simulated file system holds it (its probe asks that file
// system). Any other library goes to `others` (the real loader of a sim bundle, which loads
// the tunnel core); without it, it is not a valid image there.
std::unique_ptr<ModulePort> makeSimModulePort(SimHost& host, std::unique_ptr<ModulePort> others = nullptr);

}  // namespace korvel::platform::win::sim
