#include "windows/vpn_bridge/hysteria/hysteria_tunnel.h"

#include <thread>

#include "lib/hyconf/client_document.h"
#include "windows/vpn_bridge/hysteria/hysteria_config.h"
#include "windows/vpn_bridge/system_dns/dns_hardening.h"

namespace korvel::runner::hysteria {

namespace {

bool ours(std::string_view protocol) { return protocol == kProtocol; }

void log(HysteriaContext& c, const std::string& line) { c.engine.adapter.log(line); }

void forget(HysteriaContext& c) {
  c.engine.adapter.engineState = 0;
  c.engine.activeProtocol.clear();
}

ChannelFailure failWithStop(HysteriaContext& c, ChannelFailure failure) {
  StopQuillonClient(c.runtime.library);
  forget(c);
  return failure;
}

// Runs HysteriaStart on a thread of its own; the library stays loaded for the process, so
// the thread may outlive the connect that started it.
std::shared_ptr<Handshake> startHandshake(QuillonLibrary& library, const std::string& config) {
  auto handshake = std::make_shared<Handshake>();
  // The functions, not the bridge's record of them: the thread may outlive the bridge.
  std::thread([handshake, start = library.start, freeString = library.freeString, config] {
    char* raw = start(config.c_str(), kListenAddress);
    std::string reply = raw != nullptr ? std::string(raw) : std::string();
    if (raw != nullptr) freeString(raw);
    std::lock_guard lock(handshake->lock);
    handshake->reply = std::move(reply);
    handshake->done = true;
  }).detach();
  return handshake;
}

bool handshakeDone(Handshake& handshake) {
  std::lock_guard lock(handshake.lock);
  return handshake.done;
}

// Waits for the handshake until the limit; nullopt when it did not finish.
std::optional<std::string> awaitHandshake(HysteriaContext& c, Handshake& handshake) {
  auto& a = c.engine.adapter;
  const auto deadline = a.clock.now() + kHandshakeLimit;
  while (!handshakeDone(handshake)) {
    if (a.clock.now() >= deadline) return std::nullopt;
    a.sleep(kHandshakePoll);
  }
  std::lock_guard lock(handshake.lock);
  return handshake.reply;
}

void setInFlight(HysteriaRuntime& runtime, std::shared_ptr<Handshake> handshake) {
  std::lock_guard lock(runtime.handshakeLock);
  runtime.inFlight = std::move(handshake);
}

bool handshakeInFlight(HysteriaRuntime& runtime) {
  std::lock_guard lock(runtime.handshakeLock);
  return runtime.inFlight != nullptr;
}

}  // namespace

std::optional<ChannelFailure> HysteriaConnect(HysteriaContext& c, std::unique_lock<std::mutex>& engine,
                                              const std::string& config) {
  if (config.empty()) {
    return ChannelFailure{channel_error::kEmptyHysteriaConfig.code,
                          std::string(channel_error::kEmptyHysteriaConfig.message)};
  }
  // The library runs with the runner's rights: it gets only a client document, and without
  // listeners of the document's own; the one it opens is on the address the runner gives.
  const std::optional<hyconf::ClientDocument> document = hyconf::readClientDocument(config);
  if (!document) {
    return ChannelFailure{ChannelErrorCode::invalidConfig, std::string(kNotAClientDocument)};
  }
  const std::string clientConfig = hyconf::withoutLocalListeners(config, *document);
  if (handshakeInFlight(c.runtime)) {
    return ChannelFailure{ChannelErrorCode::connectFailed, "A Hysteria connect is already in progress"};
  }
  const auto undoOwn = [&c] { StopQuillonClient(c.runtime.library); };
  if (auto refused = proxy_adapter::BeginProxyConnect(c.engine, ours, "Hysteria", undoOwn)) return refused;

  auto& a = c.engine.adapter;
  a.engineState = 1;
  c.engine.activeProtocol = kProtocol;
  const std::uint64_t attempt = ++c.runtime.attempts;
  c.engine.openLogAndRestartClock();
  log(c, "=== HysteriaConnect() called ===");

  if (std::string message; !LoadQuillonCore(c.runtime.library, c.modules, a.vpnFolder, &message)) {
    log(c, "ERROR: " + message);
    forget(c);
    return ChannelFailure{ChannelErrorCode::missingBinary, message};
  }

  log(c, "step1: calling HysteriaStart (real handshake against the server)");
  auto handshake = startHandshake(c.runtime.library, clientConfig);
  setInFlight(c.runtime, handshake);
  engine.unlock();
  std::optional<std::string> reply = awaitHandshake(c, *handshake);
  if (!reply) {
    // The stop ends a handshake still running.
    StopQuillonClient(c.runtime.library);
  }
  engine.lock();
  setInFlight(c.runtime, nullptr);

  // A disconnect or the shutdown came meanwhile: it stopped the client and owns the state.
  if (c.runtime.attempts != attempt || !ours(c.engine.activeProtocol) || a.engineState != 1) {
    log(c, "ERROR: Hysteria connect was cancelled while handshaking");
    return ChannelFailure{ChannelErrorCode::connectCancelled, "Hysteria connect was cancelled"};
  }
  if (!reply) {
    log(c, "ERROR: Hysteria handshake timed out");
    forget(c);
    return ChannelFailure{ChannelErrorCode::timeout, "Hysteria handshake did not finish within 20 seconds"};
  }

  const StartReply parsed = ParseStartReply(*reply);
  if (parsed.kind == StartReply::Kind::failed) {
    log(c, "ERROR: Hysteria handshake failed: " + parsed.error);
    return failWithStop(c, ChannelFailure{ChannelErrorCode::handshakeFailed, parsed.error});
  }
  if (parsed.kind == StartReply::Kind::unparsable) {
    log(c, "ERROR: could not parse local SOCKS5 port from '" + *reply + "'");
    return failWithStop(c, ChannelFailure{ChannelErrorCode::internalError, "Could not parse local SOCKS5 address"});
  }
  log(c, "step1: handshake OK, local socks5=" + parsed.listener);

  proxy_adapter::PacketAdapterStart start{.socksPort = static_cast<std::uint16_t>(parsed.port),
                                          .serverHost = ReadYamlServerHost(clientConfig),
                                          .furtherHosts = std::nullopt,
                                          .firstStep = 2,
                                          .undoEngine =
                                              [&c] {
                                                StopQuillonClient(c.runtime.library);
                                                c.engine.activeProtocol.clear();
                                              },
                                          .hardeningDoneLine = system_dns::kHysteriaHardeningDoneLine};
  if (auto failure = proxy_adapter::StartPacketAdapter(a, start)) {
    log(c, "ERROR: " + failure->message);
    return failure;
  }
  log(c, "=== HysteriaConnect() done: kConnected ===");
  return std::nullopt;
}

void HysteriaDisconnect(HysteriaContext& c) {
  c.engine.openLogAndRestartClock();
  log(c, "=== HysteriaDisconnect() ===");
  // Another engine's tunnel is that engine's to take down.
  if (proxy_adapter::OtherEngineRecorded(c.engine, ours).empty()) {
    const bool owner = ours(c.engine.activeProtocol);
    if (owner) c.engine.adapter.engineState = 3;
    proxy_adapter::TearDownProxyTunnel(c.engine);
    StopQuillonClient(c.runtime.library);
    if (owner) forget(c);
  }
  log(c, "=== HysteriaDisconnect() done ===");
}

std::string HysteriaGetStatus(HysteriaContext& c) {
  if (!ours(c.engine.activeProtocol)) return "disconnected";
  auto& a = c.engine.adapter;
  if (a.engineState == 2) {
    const bool clientStopped = c.runtime.library.loaded.load() && c.runtime.library.isRunning() == 0;
    const bool adapterEnded = [&] {
      if (!a.adapterProcess) return true;
      const auto exit = a.children.ExitCodeOf(*a.adapterProcess);
      return exit.ok && exit.exitCode != platform::win::kStillActive;
    }();
    if (clientStopped || adapterEnded) {
      log(c, "WARNING: the Hysteria client or tun2socks.exe ended; taking the tunnel down");
      proxy_adapter::TearDownProxyTunnel(c.engine);
      StopQuillonClient(c.runtime.library);
      forget(c);
    }
  }
  return proxy_adapter::ProxyEngineStateText(a.engineState);
}

void StopHysteriaHandshake(HysteriaRuntime& runtime, const time::Clock& clock,
                           const std::function<void(time::Duration)>& sleep) {
  std::shared_ptr<Handshake> handshake;
  {
    std::lock_guard lock(runtime.handshakeLock);
    handshake = runtime.inFlight;
  }
  if (!handshake) return;
  StopQuillonClient(runtime.library);
  const auto deadline = clock.now() + kHandshakeStopWait;
  while (!handshakeDone(*handshake) && clock.now() < deadline) sleep(kHandshakePoll);
}

}  // namespace korvel::runner::hysteria
