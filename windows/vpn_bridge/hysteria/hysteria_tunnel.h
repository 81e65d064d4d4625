#pragma once

// The Hysteria tunnel: the client library quillon_core (quillon_library.h) makes the real
// handshake with the server and then keeps a SOCKS5 listener on 127.0.0.1, which the packet
// adapter turns into the system-wide tunnel (proxy_adapter/packet_adapter.h). The client
// YAML goes to the library in memory; no file is written. Only a client document reaches
// the library (lib/hyconf/client_document.h), without its own local listeners: the one
// listener is the library's on kListenAddress.
//
//   HysteriaContext hysteria{...};                    // the bridge's
//   std::unique_lock engine(bridge.engineLock);
//   auto failure = HysteriaConnect(hysteria, engine, yaml);   // releases the lock meanwhile
//
// The handshake runs on a thread of its own with a time limit of the runner's (20 s), and
// `engineLock` is not held across it: status and disconnect calls answer meanwhile (the
// status "connecting"), a disconnect or the shutdown stops the client, which ends the
// handshake, and a second Hysteria connect is refused while one is in flight. Every other
// function expects the caller to hold the bridge's engine lock.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/win/modules/module_port.h"
#include "windows/errors/channel_error.h"
#include "windows/vpn_bridge/hysteria/quillon_library.h"
#include "windows/vpn_bridge/proxy_adapter/proxy_engine.h"

namespace korvel::runner::hysteria {

inline constexpr char kProtocol[] = "hysteria2";
inline constexpr char kListenAddress[] = "127.0.0.1:0";
inline constexpr char kNotAClientDocument[] = "Hysteria client.yaml is not a client configuration";
inline constexpr std::chrono::milliseconds kHandshakeLimit{20000};
inline constexpr std::chrono::milliseconds kHandshakePoll{100};
// How long the shutdown gives a stopped handshake to return.
inline constexpr std::chrono::milliseconds kHandshakeStopWait{3000};

// One handshake on its thread; shared by that thread and the connect.
struct Handshake {
  std::mutex lock;
  bool done = false;
  std::string reply;
};

// The bridge's Hysteria state: the library, the handshake in flight and the count of
// connects (a connect that finds it changed after its handshake was replaced).
struct HysteriaRuntime {
  QuillonLibrary library;
  std::mutex handshakeLock;  // guards `inFlight`; never held with engineLock taken inside
  std::shared_ptr<Handshake> inFlight;
  std::uint64_t attempts = 0;  // under engineLock
};

struct HysteriaContext {
  proxy_adapter::ProxyEngineContext engine;
  HysteriaRuntime& runtime;
  platform::win::ModulePort* modules;
};

// nullopt: up (true to the app). Failures: INVALID_CONFIG, KORVEL_ACTIVE, CONNECT_FAILED,
// MISSING_BINARY, HANDSHAKE_FAILED, INTERNAL_ERROR, TIMEOUT, CONNECT_CANCELLED, LAUNCH_FAILED.
// `engine` is held on entry and on return.
std::optional<ChannelFailure> HysteriaConnect(HysteriaContext& context, std::unique_lock<std::mutex>& engine,
                                              const std::string& config);
// Always down (true to the app); another engine's tunnel is left alone.
void HysteriaDisconnect(HysteriaContext& context);
std::string HysteriaGetStatus(HysteriaContext& context);

// For the shutdown, before it waits for the workers: stops the client of a handshake in
// flight and waits (up to kHandshakeStopWait on `clock`) for the handshake to return.
void StopHysteriaHandshake(HysteriaRuntime& runtime, const time::Clock& clock,
                           const std::function<void(time::Duration)>& sleep);

}  // namespace korvel::runner::hysteria
