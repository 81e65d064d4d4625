#pragma once

// AppRun: one run of the app inside the engine. It builds the app's world from the engine's
// context (executor, messenger, plugins, binding, arguments, assets), hands the start-up
// sequence its hooks (the first of which loads the app's fonts and gives the view the app's
// images) and runs the entry:
//
//   auto run = AppRun::start(*context);     // on the UI thread, inside the entry symbol
//
// The first screen is the start-up gate (then the application), attached to the engine's
// binding, so the engine draws a frame.

#include <memory>
#include <optional>
#include <string>

#include "app/main/app_main.h"
#include "app/services/preferences/preferences_locale_store.h"
#include "app/main/root/my_app_services.h"
#include "app/utils/file_system.h"
#include "platform/toolkit/async/worker_pool.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "platform/toolkit/engine/app_context.h"
#include "platform/toolkit/l10n/localization_controller.h"
#include "platform/toolkit/ui/painting/font_registry.h"
#include "platform/toolkit/ui/widgets/binding/app_lifecycle_listener.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

class AppRun {
 public:
  static std::unique_ptr<AppRun> start(toolkit::engine::AppContext& context);

  explicit AppRun(toolkit::engine::AppContext& context);
  AppRun(const AppRun&) = delete;
  AppRun& operator=(const AppRun&) = delete;

  AppMain& main() { return *_main; }
  const std::shared_ptr<AppMain>& mainPtr() const { return _main; }
  const toolkit::async::Future<void>& entry() const { return _entry; }
  // What the application root is handed (before the first screen adds the start's own).
  MyAppServices rootServices() const;

 private:
  static constexpr std::size_t kSealWorkers = 2;

  StartupSteps steps();

  toolkit::engine::AppContext& _context;
  // The app's fonts, loaded before anything is drawn (the current registry of the process).
  std::shared_ptr<const toolkit::ui::FontRegistry> _fonts;
  std::shared_ptr<FileSystem> _files;
  // The cache sealer's cipher work runs here, off the UI loop.
  std::shared_ptr<toolkit::async::WorkerPool> _sealWorkers;
  std::unique_ptr<plugins::UrlLauncher> _launcher;
  std::unique_ptr<toolkit::l10n::AssetTranslationLoader> _translationLoader;
  PreferencesLocaleStore _localeStore;
  std::unique_ptr<toolkit::l10n::LocalizationController> _localization;
  std::unique_ptr<toolkit::ui::AppLifecycleListener> _lifecycle;
  std::shared_ptr<AppMain> _main;
  toolkit::async::Future<void> _entry;
};

// The device's language code from the process's locale settings (LC_ALL, LC_MESSAGES,
// LANG: "ru_RU.UTF-8" gives "ru"); "en" when none is set or it is "C"/"POSIX".
std::string deviceLanguageFromEnvironment();

}  // namespace korvel::app
