#pragma once

// What every engine of the process runs on: the runtime of the tunnels' tasks, the clock,
// the adapter library, the network platform the physical protector and the owner lookup
// read, and the folder of the per-network mode policy files. The C interface makes
// the production host once (productionHost); tests make their own with the in-memory
// adapter library.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "lib/time/clock.h"
#include "native/draxo/engine/held_adapter.h"
#include "native/draxo/netplatform/net_platform.h"
#include "native/draxo/tunnel/tunnel.h"
#include "platform/wintun/adapter_library.h"

namespace korvel::core::engine {

struct EngineHost {
  runtime::Runtime* rt = nullptr;
  time::Clock* clock = nullptr;
  platform::wintun::AdapterLibrary* adapters = nullptr;
  // The network platform of a new engine's physical protector; a failure to open it fails
  // nothing: the engine then runs without a protector.
  std::function<runtime::Result<std::shared_ptr<netplatform::NetPlatform>>()> platform;
  // The application-owner lookup handed to every tunnel's application routes.
  tunnel::OwnerResolver owners;
  // The per-network mode policy folder, made at each start (policy_folder.h); empty: none.
  std::string policyFolder;
  // The adapter a tunnel that moved left open for the next start (held_adapter.h).
  HeldAdapter heldAdapter;
};

// The tunnel's tasks run on one thread. A flow's bytes pass a chain of tasks (the carrier's
// reader, the session, the stack, the relay, the output task); on a pool of threads each
// step is a wake-up of another thread, which cost more than the steps themselves (a download
// took 2.8 CPU seconds per GB on four threads, 1.3 on one, at the same speed; small round
// trips took 630 µs instead of 420). The adapter's receive pump reads on this thread too
// (pump::ReactorPump), so a batch from the system reaches the stack without a hop. What one
// task hands to the next runs from the runtime's own queue (Options::queueHandOvers), not
// after a look at the event loop's descriptors each.
inline constexpr std::size_t kRuntimeThreads = 1;

// The process's host: a runtime of kRuntimeThreads, the TUN adapter library, the Linux network
// platform of the calling thread's namespace, its owner lookup, and the policy folder by
// the system's convention from the environment (its absence logged once). Made on first
// use, never freed.
EngineHost& productionHost(time::Clock& clock);

}  // namespace korvel::core::engine
