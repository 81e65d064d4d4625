#pragma once

// The host of one tunnel: the adapter with its packet ring, the outbound pump and the
// packet writer, the physical protector, the running tunnel, what its start produced
// (settings, profile facts, the device seed) and what the next start of its tunnel uses
// (envelope, roots, start options), its stop signal and its last error. Stop tears it down
// once; status readers take only the engine's lock or read its atomic connected flag.

#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "lib/crypto/secret_bytes.h"
#include "lib/runtime/cancel_token.h"
#include "lib/runtime/error.h"
#include "lib/runtime/result.h"
#include "lib/time/clock.h"
#include "native/draxo/engine/profile_facts.h"
#include "native/draxo/engine/settings.h"
#include "native/draxo/netplatform/socket_protector.h"
#include "native/draxo/pump/adapter_writer.h"
#include "native/draxo/pump/packet_pump.h"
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
  // The adapter, its ring and the pump's stop event (none for an engine without an
  // adapter); the writer on the ring; the protector of carrier sockets; the owner lookup of
  // application routes.
  std::shared_ptr<platform::wintun::Adapter> adapter;
  std::shared_ptr<platform::wintun::Session> session;
  std::shared_ptr<platform::wintun::Event> pumpStop;
  std::shared_ptr<pump::AdapterWriter> writer;
  std::shared_ptr<netplatform::SocketProtector> protector;
  tunnel::OwnerResolver owners;
};

class Engine {
 public:
  Engine(EngineStart start, time::Clock& clock);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Fires the stop signal, takes and stops the tunnel, clears the connected flag, tears
  // down (writer closed, then the pump with its ring and event, then the adapter) and wipes
  // the seed. Runs once; a call while the first still runs waits for it, later calls
  // return at once.
  void Stop();

  // The outbound pump over the engine's ring: its batches go to the current tunnel, its
  // errors become the engine's last error. Start answers false when it had been closed.
  bool StartPump();
  // The running tunnel from now on: connected, its time up recorded.
  void adoptTunnel(std::shared_ptr<start::Tunnel> tunnel);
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
  // profile check's errors come back unchanged. The settings and the seed stay.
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
  runtime::Error deliverBatch(std::span<const std::byte> batch);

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
  std::shared_ptr<platform::wintun::Event> _pumpStop;
  std::shared_ptr<pump::AdapterWriter> _writer;
  std::shared_ptr<netplatform::SocketProtector> _protector;
  std::unique_ptr<pump::PacketPump> _pump;  // under _mu
  tunnel::OwnerResolver _owners;
  std::shared_ptr<start::Tunnel> _tunnel;  // under _mu
  time::MonoTime _upSince{};               // under _mu
  std::atomic<bool> _connected{true};
  runtime::CancelToken _done;
  runtime::CancelFunc _fireDone;
  std::once_flag _stopOnce;
};

}  // namespace korvel::core::engine
