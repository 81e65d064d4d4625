#pragma once

#include "lib/netstack/link/channel_link.h"
#include "lib/runtime/runtime.h"
#include "platform/wintun/adapter_library.h"
#include "platform/wintun/event.h"
#include "testing/netns/fault_injector.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace korvel::testing::netns {

// Moves packets between an adapter session and the stack's link, with faults injected
// on the way, much as the tunnel's adapter pumps do:
//  - towards the stack, a pump thread receives from the session in batches of up to 64,
//    drops the kernel's noise (kernel_noise.h), passes each packet through the
//    towards-stack faults and injects the batch into the link; between batches it waits
//    on the session's read-wait event and its stop event (at most 100 ms, less when a
//    delayed packet falls due);
//  - towards the kernel, a task on the runtime reads what the stack emits, passes it
//    through the towards-kernel faults and writes it into the session.
// stop() (or destruction) wakes both and waits for them; call it while the runtime still
// runs. Time comes from the runtime's clock, which must be a real one (the kernel does
// not run on virtual time).
class TunBridge {
 public:
  struct Options {
    FaultPlan towardStack;
    FaultPlan towardKernel;
    bool dropKernelNoise = true;
  };
  struct Stats {
    std::uint64_t toStack = 0;   // packets injected into the link
    std::uint64_t toKernel = 0;  // packets written into the session
    std::uint64_t noise = 0;     // kernel noise dropped
    std::uint64_t writeFailures = 0;
    FaultStats towardStack;
    FaultStats towardKernel;
  };

  static runtime::Result<std::unique_ptr<TunBridge>> start(runtime::Runtime& runtime,
                                                           std::shared_ptr<platform::wintun::Session> session,
                                                           std::shared_ptr<netstack::ChannelLink> link,
                                                           Options options);
  ~TunBridge();
  void stop();
  Stats stats() const;

  struct Shared;
  explicit TunBridge(std::shared_ptr<Shared> shared);

 private:
  std::shared_ptr<Shared> _shared;
};

}  // namespace korvel::testing::netns
