#include "native/draxo/engine/engine.h"

#include "native/draxo/engine/profile_checks.h"

namespace korvel::core::engine {

Engine::Engine(EngineStart start, time::Clock& clock)
    : _clock(clock),
      _settings(std::move(start.settings)),
      _envelope(std::move(start.envelope)),
      _roots(std::move(start.roots)),
      _facts(std::move(start.facts)),
      _seed(std::move(start.seed)),
      _features(std::move(start.features)),
      _forceV1(start.forceV1),
      _adapter(std::move(start.adapter)),
      _session(std::move(start.session)),
      _writer(std::move(start.writer)),
      _protector(std::move(start.protector)),
      _unanswered(std::move(start.unanswered)),
      _owners(std::move(start.owners)),
      _host(start.host) {
  auto [token, cancel] = runtime::CancelToken::background().withCancel();
  _done = token;
  _fireDone = cancel;
  // The ring is read on the runtime the tunnels run on, so that a batch reaches the
  // tunnel's stack on the same thread.
  if (_session && _host && _host->rt) {
    _pump = std::make_shared<pump::ReactorPump>(
        *_host->rt, _session,
        pump::PacketSink([this](std::vector<netstack::PacketBuffer> packets) { return deliverPackets(std::move(packets)); }),
        [this](runtime::Error err) { setErr(std::move(err)); });
  }
}

Engine::~Engine() {
  Stop();
  // The last owner let go: on the supervision thread itself when a pass held the engine
  // last, else between passes, where the thread wakes on the stop signal and ends.
  if (_supervisor.joinable()) {
    if (_supervisor.get_id() == std::this_thread::get_id()) {
      _supervisor.detach();
    } else {
      _supervisor.join();
    }
  }
}

void Engine::Stop() {
  std::call_once(_stopOnce, [this] {
    // The signal fires before the lock is taken, so that whatever waits on it never runs
    // under the engine's lock; an action that holds the lock already finishes first. A
    // restart registers its lease under the lock only while the signal has not fired, so
    // the lease taken here is the last one, and a restart that finishes later adopts
    // nothing.
    _fireDone();
    std::shared_ptr<start::Tunnel> taken;
    std::shared_ptr<RestartAttempt> restart;
    {
      std::lock_guard lock(_mu);
      taken = std::move(_tunnel);
      _tunnel.reset();
      restart = _restart;
      _connected.store(false, std::memory_order_release);
    }
    // The restart's start is cancelled first, so that it stops dialling while the tunnel
    // goes down; it then fails, stops what it made and finishes its lease.
    if (restart) restart->Cancel();
    if (taken) taken->Stop();
    if (restart) restart->Wait();
    teardown();
    std::lock_guard lock(_mu);
    _seed.wipe();
  });
}

void Engine::handAdapterOnStop(HeldAdapter& slot) {
  {
    std::lock_guard lock(_mu);
    _handAdapterTo = &slot;
  }
  // The tunnel stops reading the adapter now, while its carriers still run: what the
  // system sends from here on stays queued in the device for the next tunnel, and the
  // connection requests still being dialled are taken before the stop's cancel ends their
  // dials (and answers them with a reset). The ring stays open until the resets of the
  // connections the tunnel answered are in it: the stop's teardown ends it.
  std::shared_ptr<pump::ReactorPump> pump;
  {
    std::lock_guard lock(_mu);
    pump = _pump;
  }
  if (pump) pump->StopReading();
  handOverUnansweredOpens();
  if (_writer) _writer->flush();
}

void Engine::closePump() {
  std::shared_ptr<pump::ReactorPump> pump;
  {
    std::lock_guard lock(_mu);
    pump = std::move(_pump);
  }
  if (pump) pump->Close();
}

void Engine::teardown() {
  // The writer refuses further writes before the ring ends under it; the pump lets go of
  // its watch on the runtime and then ends the ring; the adapter goes last, closed or
  // handed on to the next start.
  if (_writer) _writer->close();
  closePump();
  std::shared_ptr<platform::wintun::Adapter> adapter;
  HeldAdapter* handTo = nullptr;
  {
    std::lock_guard lock(_mu);
    adapter = std::move(_adapter);
    handTo = _handAdapterTo;
  }
  if (_session) _session->end();
  _session.reset();
  if (!adapter) return;
  if (handTo != nullptr) {
    std::vector<netstack::PacketBuffer> unanswered;
    {
      std::lock_guard lock(_mu);
      unanswered = std::move(_unanswered);
    }
    handTo->hold(std::move(adapter), std::move(unanswered));
  } else {
    adapter->close();
  }
}

void Engine::handOverUnansweredOpens() {
  std::shared_ptr<start::Tunnel> current = tunnel();
  if (!current) return;
  std::vector<netstack::PacketBuffer> handed = current->handOverUnansweredOpens();
  std::lock_guard lock(_mu);
  // Behind whatever this engine's start brought and never delivered.
  for (auto& packet : handed) _unanswered.push_back(std::move(packet));
}

bool Engine::StartPump() {
  std::vector<netstack::PacketBuffer> unanswered;
  {
    std::lock_guard lock(_mu);
    if (!_pump) return false;
    unanswered = std::move(_unanswered);
  }
  // Queued on the stack before anything the pump reads.
  if (!unanswered.empty()) (void)deliverPackets(std::move(unanswered));
  std::lock_guard lock(_mu);
  return _pump && _pump->Start();
}

runtime::Error Engine::deliverPackets(std::vector<netstack::PacketBuffer> packets) {
  std::shared_ptr<start::Tunnel> current;
  {
    std::lock_guard lock(_mu);
    current = _tunnel;
  }
  if (!current || !current->alive()) return pump::NoCurrentTunnel();
  return current->WritePacketList(std::move(packets));
}

void Engine::adoptTunnel(std::shared_ptr<start::Tunnel> tunnel) {
  std::lock_guard lock(_mu);
  _tunnel = std::move(tunnel);
  _upSince = _clock.now();
  _downSince.reset();
  _poolAt.reset();
  _connected.store(true, std::memory_order_release);
}

std::shared_ptr<start::Tunnel> Engine::tunnel() const {
  std::lock_guard lock(_mu);
  return _tunnel;
}

pump::PacketWriter& Engine::writer() {
  static pump::AdapterWriter closed(nullptr);
  return _writer ? static_cast<pump::PacketWriter&>(*_writer) : closed;
}

bool Engine::holdsAdapter() const {
  std::lock_guard lock(_mu);
  return _adapter != nullptr;
}

int Engine::State() const {
  if (_done.isDone()) return 0;
  return connected() ? 2 : 1;
}

runtime::Error Engine::LastError() const {
  std::lock_guard lock(_mu);
  return _lastErr;
}

void Engine::setErr(runtime::Error err) {
  std::lock_guard lock(_mu);
  _lastErr = std::move(err);
}

runtime::Error Engine::Renew(std::string envelope, std::string roots) {
  const time::WallTime now = _clock.wallNow();
  auto renewed = profileFacts(envelope, roots, now);
  if (!renewed) return renewed.error();
  std::shared_ptr<start::Tunnel> stale;
  {
    std::lock_guard lock(_mu);
    if (!winpolicy::CanReplace(_facts, *renewed, now)) {
      return runtime::Error::make(runtime::ErrorKind::invalidArgument,
                                  "draxo: renewed profile does not match the running tunnel");
    }
    // Another routing digest means other routes in the tunnel: the running one ends and
    // the next pass starts it with the renewed profile. It leaves the engine here, so that
    // the pass restarts it at once rather than reading its end as the node's verdict; so
    // does the dead tunnel kept while restarts were halted.
    if (renewed->RoutingSHA256 != _facts.RoutingSHA256 || _halted) {
      stale = std::move(_tunnel);
      _tunnel.reset();
      _connected.store(false, std::memory_order_release);
    }
    _envelope = std::move(envelope);
    _roots = std::move(roots);
    _facts = std::move(*renewed);
    _attempt = 0;
    _retryAt.reset();
    _halted = false;
  }
  if (stale) stale->Stop();
  return {};
}

void Engine::SetFeatures(std::string features, bool forceV1) {
  std::lock_guard lock(_mu);
  _features = std::move(features);
  _forceV1 = forceV1;
}

runtime::Result<std::string> Engine::SetAppRoutes(std::string routes) {
  std::shared_ptr<start::Tunnel> current = tunnel();
  if (!current) {
    std::lock_guard lock(_mu);
    _appRoutes = std::move(routes);
    return std::string("stored (no tunnel yet)");
  }
  auto status = current->SetAppRoutes(routes, _owners);
  if (!status) return status;
  std::lock_guard lock(_mu);
  _appRoutes = std::move(routes);
  return status;
}

std::string Engine::AppRoutesStatus() const {
  std::shared_ptr<start::Tunnel> current = tunnel();
  return current ? current->AppRoutesStatus() : std::string("off");
}

ProfileFacts Engine::facts() const {
  std::lock_guard lock(_mu);
  return _facts;
}

std::string Engine::features() const {
  std::lock_guard lock(_mu);
  return _features;
}

bool Engine::forceV1() const {
  std::lock_guard lock(_mu);
  return _forceV1;
}

std::string Engine::appRoutes() const {
  std::lock_guard lock(_mu);
  return _appRoutes;
}

bool Engine::seedWiped() const {
  std::lock_guard lock(_mu);
  return _seed.empty();
}

}  // namespace korvel::core::engine
