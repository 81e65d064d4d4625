// The updater of the program: AppUpdateFlow::instance() on the default environment.

#include <cstdio>
#include <cstdlib>

#include "app/services/api/client_identity.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/site/site_endpoint.h"
#include "app/services/startup/atomic_prefs_store.h"
#include "app/services/update/app_update_flow.h"
#include "app/services/update/check/update_endpoints.h"
#include "app/services/update/download/update_downloader.h"
#include "app/services/update/install/update_process_runner.h"
#include "app/services/update/update_check.h"
#include "app/utils/file_system.h"
#include "platform/toolkit/async/delay.h"

namespace korvel::app {

namespace {

// Allocated once and never freed, so the lambdas below can still read it while static objects are
// being destroyed. They get the slot itself and not a copy, so values stored after the environment
// was built are seen too.
UpdaterWiring& wiringSlot() {
  static auto* wiring = new UpdaterWiring();
  return *wiring;
}

// Forwards to the runner the wiring names when the install runs (the wiring may come after
// the updater was made).
class WiredProcessRunner final : public UpdateProcessRunner {
 public:
  toolkit::async::Future<int> run(const UpdateLaunch& launch) override {
    return ChannelUpdateProcessRunner(wiringSlot().messenger).run(launch);
  }
};

}  // namespace

// Replaces the whole wiring, so a field left unset in the argument falls back to its default, here
// a null messenger or an empty folder function.
void AppUpdateFlow::configure(UpdaterWiring wiring) { wiringSlot() = std::move(wiring); }

UpdaterEnvironment AppUpdateFlow::defaultEnvironment() {
  UpdaterEnvironment env;
  env.check = [](bool force) { return UpdateCheck::check(force); };
  // Throws std::logic_error instead of returning null. It has to run on a thread whose executor is
  // current, which is why it is a factory and not a ready object.
  env.downloader = [] {
    // Without the program's wiring there is no folder to download into, and nothing is fetched.
    if (!wiringSlot().supportFolder) throw std::logic_error("the updater has no support folder");
    UpdateDownloader::Context context;
    toolkit::async::Executor* executor = toolkit::async::Executor::current();
    if (executor == nullptr) throw std::logic_error("the updater's transport needs the app's executor");
    context.transport = std::make_shared<HttpUpdateTransport>(*executor, UpdateEndpoints::current().transport);
    // Asks for the support folder on each call, so the path follows the wiring and is not fixed
    // when the downloader is made.
    context.folder = [] { return joinPath(wiringSlot().supportFolder(), "updates"); };
    return std::make_shared<UpdateDownloader>(std::move(context));
  };
  env.processRunner = std::make_shared<WiredProcessRunner>();
  env.isVpnUp = [] {
    // Only a fully connected tunnel counts; every other status, such as one still being set up,
    // reads as not up.
    return MyVPN::status().then([](ConnectionStatus status) { return status == ConnectionStatus::connected; });
  };
  // The bool result is dropped to fit Future<void>, so the caller cannot tell true from false
  // here.
  env.disconnectVpn = [] { return MyVPN::disconnect({.source = DisconnectSource::app}).then([](bool) {}); };
  env.flushPreferences = [] { return AtomicPrefsStore::flushInstalled(); };
  env.exitApp = [] {
    // The completed future is not inspected, so the process ends with code 0 even when saving the
    // preferences failed. The exit has to sit inside this callback: placed after the call, it
    // could cut off a write still in progress.
    AtomicPrefsStore::flushInstalled().onComplete([](const toolkit::async::Future<void>&) {
      // std::_Exit runs no destructors or atexit handlers and need not flush open streams, so
      // buffered output is written out here first.
      std::fflush(nullptr);
      std::_Exit(0);
    });
  };
  env.preferMirror = [] { return UpdateEndpoints::onSiteMirror(SiteEndpoint::current()); };
  env.vpnRevision = []() -> toolkit::async::ChangeNotifier* { return &MyVPN::connectionRevision(); };
  env.appVersion = [] { return ClientIdentity::version(); };
  env.record = [](const std::string& name, json::Json properties) {
    AppActionEvents::send(name, properties, /*anywhere=*/true);
  };
  return env;
}

AppUpdateFlow& AppUpdateFlow::instance() {
  // Built on the first call and never destroyed, so ~AppUpdateFlow() does not run for this object.
  static auto* flow = new AppUpdateFlow(defaultEnvironment());
  return *flow;
}

}  // namespace korvel::app
