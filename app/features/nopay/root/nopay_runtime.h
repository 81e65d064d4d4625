#pragma once

// NopayRuntime: the test drive's composition root. The first `ensure` builds every
// test-drive object once for the process (transport over the door pins, base race, API
// client and its recording form, event outbox and feed, trial store, native side and tunnel
// starter, route checks, banner probes, picker, other-VPN detector, door TXT resolver,
// controller, offer service, live engine) and hands the live engine to the holder `Nopay`.
// Callers during a build share it; a failed build answers the holder's current engine (the
// off engine) and leaves nothing behind, so that a later `ensure` builds again.
//
//   NopayRuntime::setContext({.executor = &executor, .messenger = &messenger, ...});  // app entry
//   std::shared_ptr<NopayEngine> engine = co_await NopayRuntime::ensure("de");
//
// Runs on the app's event loop; what a successful build made lives until the process ends.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/features/nopay/checks/nopay_check_targets.h"
#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "app/features/nopay/engine/engine/nopay_live_engine.h"
#include "app/services/api/client_identity.h"
#include "app/services/draxo/entry/ssh_banner_probe_runner.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "platform/toolkit/http/curl_adapter_settings.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::app {

struct NopayRuntimeContext {
  // The app's loop and its channel to the runner (the native side speaks over it).
  toolkit::async::Executor* executor = nullptr;
  toolkit::channels::BinaryMessenger* messenger = nullptr;
  // The app's package information (the app's entry hands in the build's); empty: no build.
  std::function<toolkit::async::Future<PackageInfo>()> packageInfo;
  // The operating system's version text; empty: the toolkit's.
  std::function<std::string()> osVersion;
  // Where the life-cycle observers attach; null: the current binding (none: not attached).
  toolkit::ui::WidgetsBinding* binding = nullptr;
  // Host names to addresses for the banner probes; empty: the system's resolver.
  SshBannerProbeRunner::LookUp lookUp;
  // The sites the route checks probe through the tunnel; none: the public sites.
  std::optional<NopayCheckTargets> checkTargets;
  // The settings of the check probes' transport (roots, fixed name resolutions); default:
  // the system's roots and resolver.
  toolkit::http::CurlAdapterSettings checkTransport;
};

class NopayRuntime {
 public:
  static void setContext(NopayRuntimeContext context);
  static const NopayRuntimeContext& context();

  // The live engine once built; the holder's current engine when the build fails.
  static toolkit::async::Future<std::shared_ptr<NopayEngine>> ensure(std::string lang);

  // Whether a build is running or has succeeded.
  static bool memoHeld();
  // Forgets the memo (not the holder's engine), for a test's fresh world.
  static void reset();

 private:
  static toolkit::async::Task<std::shared_ptr<NopayEngine>> ensureTask(std::string lang, std::uint64_t build);
  static toolkit::async::Task<std::shared_ptr<NopayLiveEngine>> _build(std::string lang);
};

}  // namespace korvel::app
