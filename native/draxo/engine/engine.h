#pragma once

// The host of one tunnel: the adapter with its packet ring, the outbound pump and the
// packet writer, the physical protector, the running tunnel, what its start produced
// (settings, profile facts, the device seed) and what the next start of its tunnel uses
// (envelope, roots, start options), its stop signal and its last error. Stop tears it down
// once; status readers take only the engine's lock or read its atomic connected flag. An
// engine lives in a shared pointer: its supervision thread holds it during a pass, so the
// last owner may let go of it at any time.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "lib/crypto/secret_bytes.h"
#include "lib/runtime/cancel_token.h"
#include "lib/runtime/error.h"
#include "lib/runtime/result.h"
#include "lib/time/clock.h"
#include "native/draxo/engine/engine_host.h"
#include "native/draxo/engine/memory_trim.h"
#include "native/draxo/engine/profile_facts.h"
#include "native/draxo/engine/restart_attempt.h"
#include "native/draxo/engine/restart_binder.h"
#include "native/draxo/engine/settings.h"
#include "native/draxo/netplatform/socket_protector.h"
#include "native/draxo/pump/adapter_writer.h"
#include "native/draxo/pump/reactor_pump.h"
#include "native/draxo/start/tunnel.h"
#include "native/draxo/tunnel/tunnel.h"
#include "platform/wintun/adapter_library.h"
#include "platform/wintun/event.h"

namespace korvel::core::engine {

// What a start hands to a new engine.
struct EngineStart {
  Settings settings;
  std::string envelope;
  std::string roots;
  ProfileFacts facts;
  crypto::SecretBytes seed;
  std::string features;
  bool forceV1 = false;
  // The adapter and its ring (none for an engine without an adapter); the writer on the
  // ring; the protector of carrier sockets; the owner lookup of application routes.
  std::shared_ptr<platform::wintun::Adapter> adapter;
  std::shared_ptr<platform::wintun::Session> session;
  std::shared_ptr<pump::AdapterWriter> writer;
  std::shared_ptr<netplatform::SocketProtector> protector;
  tunnel::OwnerResolver owners;
  // Connection requests a moved tunnel left unanswered on this adapter: they reach the
  // tunnel first, when the pump starts.
  std::vector<netstack::PacketBuffer> unanswered;
  // What the pump and restarts of the tunnel run on (none: the engine neither reads its
  // ring nor restarts its tunnel).
  EngineHost* host = nullptr;
};

class Engine : public std::enable_shared_from_this<Engine> {
 public:
  Engine(EngineStart start, time::Clock& clock);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Fires the stop signal and, together, takes the tunnel and the restart in flight and
  // clears the connected flag; cancels that restart, stops the tunnel, then waits for the
  // restart's lease to finish; tears down (writer closed, then the pump with its ring, then
  // the adapter) and wipes the seed. The supervision thread is not waited for:
  // it ends when its current pass does, and a restart that had not registered its lease
  // yet gives up without starting. Runs once; a call while the first still runs waits for
  // it, later calls return at once.
  void Stop();
  // Readies a move: the pump stops reading at once, while the tunnel and its carriers still
  // run, so that what the system sends from then on waits in the device for the next
  // start, and the connection requests the tunnel read and has not answered (and the
  // datagrams of its UDP flows without an answer yet) are taken from it (before anything of
  // the stop ends their dials), and the connections it answered are reset towards their
  // applications: the resets are in the ring when this returns.
  // The stop that follows hands the adapter, with those packets, to `slot`
  // instead of closing it; the session ends, the adapter and its device stay. Called
  // before Stop, from outside the runtime's threads (it waits for the tunnel's stack);
  // `slot` outlives the engine's stop.
  void handAdapterOnStop(HeldAdapter& slot);

  // The outbound pump over the engine's ring, on the host's runtime (the thread the
  // tunnels' tasks run on): its batches go to the current tunnel, its errors become the
  // engine's last error. The connection requests the start brought along go to the tunnel
  // before the pump's first read. Start answers false when it had been closed, or when the
  // engine has no ring or no host runtime to read it on.
  bool StartPump();
  // The running tunnel from now on: connected, its time up recorded.
  void adoptTunnel(std::shared_ptr<start::Tunnel> tunnel);
  // Starts the supervision thread (once): a pass every second on the engine's clock until
  // the stop signal fires. Each pass holds the engine; between passes the thread holds
  // none of it.
  void supervise();
  // One supervision pass at `now`: the connected flag, the pool line, and a restart of a
  // dead or stalled tunnel when its back-off has passed. Blocks while a restart dials.
  // Restarts stop, until a renewal is accepted, when the node refused for good (the dead
  // tunnel's carriers or a failed restart ended with protocol code 4, 5 or 6):
  //   "draxo: restarts stopped: <the carriers' or the start's error>"
  // and when the profile has expired by the engine's wall clock (no start is tried):
  //   "draxo: restarts stopped -- the profile expired at <expiry> and this machine's clock
  //    reads <now>; check the system clock"
  // Other failed restarts set the start's error unchanged as the last error.
  void superviseOnce(time::MonoTime now);
  // The binder whose hooks run around every restart (none: no hooks).
  void SetRestartBinder(std::shared_ptr<RestartBinder> binder);
  // The quality reply of the current tunnel; not live without one.
  std::string QualityMetrics() const;
  // Consecutive failed restarts, and whether restarts stay off until an accepted renewal
  // (the node refused the profile for good, or the profile has expired).
  int restartAttempts() const;
  std::optional<time::MonoTime> retryAt() const;
  bool restartsHalted() const;

  // The current tunnel, or none.
  std::shared_ptr<start::Tunnel> tunnel() const;
  // What the tunnel start writes into the adapter (a closed writer for an engine without an
  // adapter) and binds carrier sockets with.
  pump::PacketWriter& writer();
  std::shared_ptr<pump::AdapterWriter> sharedWriter() const { return _writer; }
  const std::shared_ptr<netplatform::SocketProtector>& protector() const { return _protector; }

  // 0 once the stop signal has fired, 2 while connected, else 1.
  int State() const;
  bool connected() const { return _connected.load(std::memory_order_acquire); }
  // The stop signal: ends when Stop begins.
  const runtime::CancelToken& done() const { return _done; }

  runtime::Error LastError() const;
  void setErr(runtime::Error err);

  // A renewed profile replaces the running one's envelope, roots and facts when it keeps
  // the running identity (winpolicy::CanReplace); otherwise
  // "draxo: renewed profile does not match the running tunnel" and nothing changes. The
  // profile check's errors come back unchanged. The settings and the seed stay. An
  // accepted renewal resets the back-off and lifts a halt of restarts; one with another
  // routing digest stops the running tunnel, and the next pass starts it anew.
  runtime::Error Renew(std::string envelope, std::string roots);
  // The start options and protocol-1 force flag of the next start of the tunnel.
  void SetFeatures(std::string features, bool forceV1);

  // With a tunnel, the tunnel's answer ("cleared", "installed") or its parse error (the
  // stored routes then stay); without one the routes are kept for the next tunnel:
  // "stored (no tunnel yet)".
  runtime::Result<std::string> SetAppRoutes(std::string routes);
  // The tunnel's application-routes status; "off" without a tunnel.
  std::string AppRoutesStatus() const;

  // Readers for the C interface and tests.
  const Settings& settings() const { return _settings; }
  // Whether the adapter is still held (false after teardown).
  bool holdsAdapter() const;
  ProfileFacts facts() const;
  std::string features() const;
  bool forceV1() const;
  std::string appRoutes() const;
  bool seedWiped() const;

 private:
  void teardown();
  // Ends the pump and its ring (idempotent).
  void closePump();
  // A moving tunnel's unanswered connection requests, kept for the next start.
  void handOverUnansweredOpens();
  // Hands one batch of the pump's packets to the current tunnel (NoCurrentTunnel() without one).
  runtime::Error deliverPackets(std::vector<netstack::PacketBuffer> packets);
  static void superviseLoop(std::weak_ptr<Engine> engine, runtime::CancelToken done, runtime::Runtime* rt);
  void journalPool(const start::Tunnel& tunnel, time::MonoTime now);
  void restartTunnel(std::shared_ptr<start::Tunnel> dead, time::MonoTime now);
  void restartFailed(const runtime::Error& err, time::MonoTime now);
  // Whether the running profile has expired at the wall clock's now; with its error.
  runtime::Error expiredProfile() const;

  time::Clock& _clock;
  const Settings _settings;
  mutable std::mutex _mu;
  std::string _envelope;
  std::string _roots;
  ProfileFacts _facts;
  crypto::SecretBytes _seed;
  std::string _features;
  bool _forceV1 = false;
  std::string _appRoutes;
  runtime::Error _lastErr;
  std::shared_ptr<platform::wintun::Adapter> _adapter;  // under _mu
  std::shared_ptr<platform::wintun::Session> _session;
  std::shared_ptr<pump::AdapterWriter> _writer;
  std::shared_ptr<netplatform::SocketProtector> _protector;
  std::shared_ptr<pump::ReactorPump> _pump;  // under _mu
  std::vector<netstack::PacketBuffer> _unanswered;  // under _mu: for the pump's start, or the next start's
  tunnel::OwnerResolver _owners;
  std::shared_ptr<start::Tunnel> _tunnel;  // under _mu
  std::optional<time::MonoTime> _upSince;   // under _mu
  std::optional<time::MonoTime> _downSince;  // under _mu
  std::optional<time::MonoTime> _retryAt;    // under _mu
  std::optional<time::MonoTime> _poolAt;     // under _mu
  int _attempt = 0;                          // under _mu
  bool _halted = false;                      // under _mu
  std::shared_ptr<RestartBinder> _binder;    // under _mu
  std::shared_ptr<RestartAttempt> _restart;  // under _mu
  MemoryTrim _trim;  // the supervision pass's own (one pass at a time)
  std::shared_ptr<start::StartOperation> _op;  // the adopted restart's operation, under _mu
  EngineHost* _host = nullptr;
  HeldAdapter* _handAdapterTo = nullptr;  // under _mu
  std::thread _supervisor;
  std::once_flag _superviseOnce;
  std::atomic<bool> _connected{true};
  runtime::CancelToken _done;
  runtime::CancelFunc _fireDone;
  std::once_flag _stopOnce;
};

}  // namespace korvel::core::engine
