#pragma once

// The host of one tunnel: what its start produced (settings, profile facts, the device
// seed) and what the next start of its tunnel uses (envelope, roots, start options), its
// stop signal and its last error. Stop tears it down once; status readers take only the
// engine's lock or read its atomic connected flag.
//
// Today an engine holds no tunnel yet: the tunnel start plugs in behind StartWithFeatures,
// and until then every status reader answers the no-tunnel form.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "lib/crypto/secret_bytes.h"
#include "lib/runtime/cancel_token.h"
#include "lib/runtime/error.h"
#include "lib/runtime/result.h"
#include "lib/time/clock.h"
#include "native/draxo/engine/profile_facts.h"
#include "native/draxo/engine/settings.h"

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
};

class Engine {
 public:
  Engine(EngineStart start, time::Clock& clock);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Fires the stop signal, clears the connected flag, tears down and wipes the seed. Runs
  // once; a call while the first still runs waits for it, later calls return at once.
  void Stop();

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

  // Without a tunnel the routes are kept for the next one: "stored (no tunnel yet)".
  runtime::Result<std::string> SetAppRoutes(std::string routes);
  // "off" without a tunnel.
  std::string AppRoutesStatus() const;

  // Readers for the C interface and tests.
  const Settings& settings() const { return _settings; }
  ProfileFacts facts() const;
  std::string features() const;
  bool forceV1() const;
  std::string appRoutes() const;
  bool seedWiped() const;

 private:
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
  std::atomic<bool> _connected{true};
  runtime::CancelToken _done;
  runtime::CancelFunc _fireDone;
  std::once_flag _stopOnce;
};

}  // namespace korvel::core::engine
