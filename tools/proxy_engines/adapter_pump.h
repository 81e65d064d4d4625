#pragma once

// Moves packets between an adapter session and the stack's link: a thread takes what the
// system sent into the adapter (in batches of up to 64, waiting on the session's read-wait
// event and a stop event between them) and injects it into the link; a task on the runtime
// writes what the stack emits into the session. stop() (or destruction) wakes both and
// waits for them; call it while the runtime still runs.

#include <memory>

#include "lib/netstack/link/channel_link.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "platform/wintun/adapter_library.h"

namespace korvel::tools::proxy_engines {

class AdapterPump {
 public:
  static runtime::Result<std::unique_ptr<AdapterPump>> start(runtime::Runtime& runtime,
                                                             std::shared_ptr<platform::wintun::Session> session,
                                                             std::shared_ptr<netstack::ChannelLink> link);
  ~AdapterPump();
  void stop();
  // False once the session ended (the adapter went away).
  bool running() const;

  struct Shared;
  explicit AdapterPump(std::shared_ptr<Shared> shared);

 private:
  std::shared_ptr<Shared> _shared;
};

}  // namespace korvel::tools::proxy_engines
