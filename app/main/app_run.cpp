/*
 * Builds one run of the app on the engine's context. The constructor configures the process-wide
 * services and creates AppMain with the hooks from steps(); start() then calls main(), which runs
 * them. The runner registers its plugins after the entry has begun, so code here keeps the
 * registry and looks a plugin up when it is needed. Fonts, localization and the lifecycle listener
 * are made later, inside hooks. Hooks and callbacks hold plain pointers to the run, the context or
 * its registry, so these must outlive whatever may still call them.
 */
#include "app/main/app_run.h"

#include <cstdlib>

#include "app/main/app_fonts.h"
#include "app/main/app_images.h"
#include "app/main/app_support_folder.h"
#include "app/main/draxo_wiring.h"
#include "app/main/font_licence.h"
#include "app/main/late_plugins.h"
#include "app/main/package_info.h"
#include "app/main/app_first_screen.h"
#include "app/main/root/localization_root.h"
#include "app/main/root/my_app_services.h"
#include "app/main/gate/network_reset.h"
#include "app/main/service_wiring.h"
#include "app/main/tray_wiring.h"
#include "app/services/caches/cache_sealer.h"
#include "app/services/links/share_links.h"
#include "app/services/quality/diagnostics/client_diagnostics.h"
#include "app/services/control/cli_control_server.h"
#include "app/services/notifications/notifier/local_notifier.h"
#include "app/services/tray/desktop_tray.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/quality/diagnostics/app_start_timing.h"
#include "app/services/startup/atomic_prefs_store.h"
#include "app/features/nopay/checks/nopay_check_targets.h"
#include "app/features/nopay/root/nopay.h"
#include "app/features/nopay/root/nopay_runtime.h"
#include "app/localization/app_language.h"
#include "app/localization/language_facility.h"
#include "app/utils/local_file_system.h"
#include "app/widgets/share/system_share_sheet.h"
#include "lib/log/log.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/exceptions.h"
#include "lib/files/durable_files.h"
#include "platform/plugins/app_links/app_links.h"
#include "platform/plugins/local_notifications/make_local_notifications.h"
#include "platform/plugins/secure_storage/secure_storage.h"
#include "platform/plugins/sharing/sharing.h"
#include "platform/plugins/time_zone/local_time_zone.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "platform/plugins/window_manager/window_manager.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace l10n = toolkit::l10n;
using toolkit::async::Future;

// The first variable that is set and not empty decides, even if it names no language: LC_ALL=C
// with LANG=ru_RU.UTF-8 gives "en", not "ru".
std::string deviceLanguageFromEnvironment() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string text(value);
    // Cuts at the first separator: "pt_BR.UTF-8" becomes "pt", "sr@latin" becomes "sr", and
    // "C.UTF-8" becomes "C", which the next line turns into "en".
    text = text.substr(0, text.find_first_of("_.@-"));
    if (text == "C" || text == "POSIX" || text.empty()) return "en";
    return text;
  }
  return "en";
}

std::unique_ptr<AppRun> AppRun::start(toolkit::engine::AppContext& context) {
  auto run = std::make_unique<AppRun>(context);
  // Called after construction is complete, because the hooks reach the run's members through this,
  // _main among them.
  run->_entry = run->_main->main(context.arguments());
  run->_entry.onComplete([](const Future<void>& done) {
    if (std::exception_ptr e = done.error()) log::error("app", "start failed: " + toolkit::async::describe(e));
  });
  return run;
}

AppRun::AppRun(toolkit::engine::AppContext& context) : _context(context) {
  // AppMain's constructor requires a current executor; the scope provides it for the whole of this
  // constructor.
  toolkit::async::Executor::Scope scope(context.executor());
  const std::shared_ptr<FileSystem> files = std::make_shared<LocalFileSystem>();
  // Given the registry and not a plugin, since the runner has not registered its plugins at this
  // point.
  const std::shared_ptr<plugins::SecureStorage> secureStorage = std::make_shared<LateSecureStorage>(context.plugins());
  _launcher = std::make_unique<LateUrlLauncher>(context.plugins());
  ShareLinks::instance().setAppLinks([registry = &context.plugins()] { return registry->get<plugins::AppLinks>(); });
  SystemShareSheet::setSource([registry = &context.plugins()] { return registry->get<plugins::Sharing>(); });
  _files = files;
  // One pool of two workers, shared by the cache sealer and the Draxo wiring below.
  _sealWorkers = std::make_shared<toolkit::async::WorkerPool>(kSealWorkers);
  CacheSealer::configure({.storage = secureStorage,
                          .files = files,
                          .workers = _sealWorkers,
                          .recordDiagnostic = [](std::string_view event, const json::Json& properties) {
                            ClientDiagnostics::recordEvent(std::string(event), properties);
                          }});
  wireServices({
      .executor = &context.executor(),
      .secureStorage = secureStorage,
      .files = files,
      .supportFolder = [] { return appSupportFolder(); },
      .launcher = _launcher.get(),
      .messenger = &context.messenger(),
      .backend = BackendAddress::fromEnvironment(),
      .package = appPackageInfo(),
      .localUtcOffset = [registry = &context.plugins()] {
        // The runner registers the zone plugin after the entry; until then the offset is UTC's.
        const std::shared_ptr<plugins::LocalTimeZone> zone = registry->get<plugins::LocalTimeZone>();
        // Asked for the present moment at each call, so a change to or from daylight saving time
        // during the run is picked up.
        return zone ? zone->utcOffsetAt(time::SystemClock::instance().wallNow()) : std::chrono::minutes{0};
      },
      .texts = [this] { return _localization ? _localization->current() : nullptr; },
  });
  wireDraxo({.messenger = &context.messenger(),
             .clock = &context.executor().clock(),
             .workers = _sealWorkers,
             .files = files,
             .secureStorage = secureStorage});
  CliControlServer::instance().configure({.messenger = &context.messenger()});
  // A run builds its own test drive on its own loop: what an earlier run in this process
  // built holds that run's loop and clock.
  NopayRuntime::reset();
  Nopay::reset();
  NopayRuntime::setContext({.executor = &context.executor(),
                            .messenger = &context.messenger(),
                            .packageInfo = [] { return toolkit::async::makeReadyFuture(appPackageInfo()); },
                            .checkTargets = NopayCheckTargets::fromEnvironment()});
  // The desktop starts the program and opens korvelvpn: links through its bus name too (its
  // entry is activatable): the window comes up, and links reach the same place as a second
  // start's.
  LocalNotifier::configure(plugins::makeLocalNotifications(
      context.executor(), {},
      {.activate =
           [registry = &context.plugins()] {
             // The lookup answers null until the runner has registered its window manager; an
             // activation before that does nothing.
             if (const std::shared_ptr<plugins::WindowManager> windows = registry->get<plugins::WindowManager>()) {
               windows->show().ignore();
               windows->focus().ignore();
             }
           },
       .openLink =
           [registry = &context.plugins()](std::string link) {
             if (const std::shared_ptr<plugins::AppLinks> links = registry->get<plugins::AppLinks>()) {
               links->receiveLink(std::move(link));
             }
           }}));
  AppStartTiming::configure(&context.executor().clock());
  // Must exist before the loadTranslations hook runs, as the hook dereferences it without a check.
  _translationLoader = std::make_unique<l10n::AssetTranslationLoader>(context.assetsPath() / "translations");
  // Comes last, when the services the hooks rely on are configured. The hooks are just stored
  // here; none of them runs before start() calls main().
  _main = AppMain::create(steps());
}

MyAppServices AppRun::rootServices() const { return defaultMyAppServices(); }

// Starts from the default hooks and replaces those that need the engine's context or this run's
// members; a hook not assigned here keeps its default. The order of the assignments does not
// matter, since AppMain decides when each is called.
StartupSteps AppRun::steps() {
  StartupSteps s = defaultStartupSteps();
  toolkit::engine::AppContext* context = &_context;
  // The engine made the view's binding before the entry; the app's work finds it current.
  s.initialiseBinding = [this, context] {
    ui::WidgetsBinding& binding = context->binding();
    // The current binding is replaced only when it is a different one, so the usual case changes
    // nothing.
    if (ui::WidgetsBinding::current() != &binding) ui::WidgetsBinding::setCurrent(&binding);
    // Before the first frame, so that the splash is drawn in the app's typeface with its
    // artwork.
    _fonts = loadAppFonts(context->assetsPath());
    installAppImages(binding, context->assetsPath());
  };
  s.registerFontLicence = [this, context] { registerFontLicence(context->assetsPath(), _files); };
  // Captures nothing and makes its own file system object, so the installed store does not depend
  // on this run's lifetime.
  s.installPreferencesStore = [] {
    AtomicPrefsStore::install({.files = std::make_shared<LocalFileSystem>(),
                               .folder = [] { return appSupportFolder(); },
                               .processId = files::currentProcessId()});
  };
  s.installExitHook = [this, context] {
    // Kept in a member so that the listener lives as long as the run. It needs the binding, which
    // runMain has already set up by the time it calls this hook.
    _lifecycle = std::make_unique<ui::AppLifecycleListener>(
        context->binding(), ui::AppLifecycleCallbacks{.onExitRequested = [] {
          // The exit is answered after the diagnostics have been handed over, not at the moment it
          // is requested.
          return ClientDiagnostics::handOverBeforeExit().then([] { return ui::AppExitResponse::exit; });
        }});
  };
  // Already a bare code such as "ru", so the cut at "-" or "_" in AppMain leaves it as it is.
  s.deviceLanguage = [] { return deviceLanguageFromEnvironment(); };
  s.loadTranslations = [this] {
    l10n::LocalizationSettings settings{.supportedLocales = AppLanguage::supportedLocales()};
    // The controller is stored before its loading starts, so it exists for the first screen even
    // when AppMain stops waiting after 3 s. The loader and the locale store are declared before it
    // in the class and are therefore destroyed after it.
    _localization = std::make_unique<l10n::LocalizationController>(
        settings, *_translationLoader, _localeStore, l10n::Locale(deviceLanguageFromEnvironment()));
    // Installed before initialize(), so the facility has its controller while the translations are
    // still loading.
    LanguageFacility::install(_localization.get());
    return _localization->initialize();
  };
  // Relies on the order in runMain: loadTranslations has been called, so the controller passed to
  // the root is there. It reads _main through this because _main is still null while steps()
  // builds the hook; a copy captured then would stay empty.
  s.showFirstScreen = [this, context](std::optional<std::string>) {
    // The runner has registered its plugins by now (it does so after the entry began).
    DesktopTray::configure({.tray = context->plugins().get<plugins::TrayIcon>(),
                            .windows = context->plugins().get<plugins::WindowManager>(),
                            .assetsPath = context->assetsPath().string(),
                            .services = wiredTrayServices()});
    // The gate starts the start-up steps itself once it is shown.
    context->binding().attachRootWidget(LocalizationRoot::create(
        {.controller = _localization.get(), .child = appFirstScreen(_main, rootServices(), [this] {
                      // Looks the texts up at each call, so the screen gets those current at that
                      // time and not the ones from when it was attached.
                      return _localization ? _localization->current() : nullptr;
                    })}));
  };
  // Adapts a plain callback to the binding's post-frame callback, whose frame time is dropped.
  s.scheduleAfterFrame = [context](std::function<void()> once) {
    context->binding().addPostFrameCallback([once = std::move(once)](time::MonoTime) { once(); });
  };
  s.networkStops = [context] { return runnerNetworkStops(context->messenger()); };
  s.openInBrowser = [this](std::string url) { return _launcher->launch(std::move(url)); };
  return s;
}

}  // namespace korvel::app
