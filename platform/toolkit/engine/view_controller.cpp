#include "platform/toolkit/engine/view_controller.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <optional>
#include <string>

#include "lib/log/log.h"
#include "platform/toolkit/engine/app_library.h"
#include "platform/toolkit/ui/backend/gui_application.h"

namespace korvel::toolkit::engine {

namespace {

constexpr const char* kTag = "engine";

bool offscreenPlatform() { return QGuiApplication::platformName() == QStringLiteral("offscreen"); }

double primaryScreenRatio() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->devicePixelRatio() : 1.0;
}

std::unique_ptr<EngineView> makeView(async::Executor& executor, int width, int height,
                                     const EngineViewOptions& options) {
  const bool headless = options.headless || offscreenPlatform();
  const double ratio = std::max(0.01, options.devicePixelRatio.value_or(headless ? 1.0 : primaryScreenRatio()));
  const ui::Size logical(width / ratio, height / ratio);
  if (headless) {
    ui::MediaQueryData data;
    data.size = logical;
    data.devicePixelRatio = ratio;
    return EngineView::makeHeadless(executor, std::move(data), options.frameInterval);
  }
  ui::ViewWindowOptions windowOptions;
  windowOptions.size = logical;
  windowOptions.devicePixelRatio = options.devicePixelRatio;
  windowOptions.title = options.title;
  return EngineView::makeWindow(executor, std::move(windowOptions));
}

}  // namespace

EngineViewController::EngineViewController(int width, int height, const EngineProject& project,
                                           async::Executor& uiExecutor, EngineViewOptions options) {
  if (!uiExecutor.isCurrentThread()) {
    log::error(kTag, "the engine must be started on the UI thread; the app was not started");
    return;
  }
  if (width <= 0 || height <= 0) {
    log::error(kTag, "the view size " + std::to_string(width) + " x " + std::to_string(height) +
                         " is empty; the app was not started");
    return;
  }
  ui::ensureGuiApplication();
  _engine = std::make_unique<Engine>(uiExecutor, project);
  if (!start(width, height, options)) {
    _engine->stop(_view);
    _engine.reset();
  }
}

EngineViewController::~EngineViewController() {
  if (_engine) _engine->stop(_view);
  _engine.reset();
  _view.reset();
}

bool EngineViewController::start(int width, int height, const EngineViewOptions& options) {
  Engine& engine = *_engine;
  _view = makeView(engine.executor(), width, height, options);
  engine.attachView(*_view);

  const std::string symbol = engine.project().entrypoint.empty() ? kAppEntrySymbol : engine.project().entrypoint;
  const AppLibraryLoad load = loadAppEntry(engine.project().appLibraryPath, symbol);
  if (load.entry == nullptr) {
    log::error(kTag, load.error + "; the app was not started");
    return false;
  }
  // Unset when the entry threw (the unhandled-error handler has reported it).
  std::optional<int> result;
  engine.guard().runNow([&] { result = load.entry(&engine.appContext()); });
  if (result != 0) {
    log::error(kTag, "the app's entry " + symbol + " failed " +
                         (result ? "with " + std::to_string(*result) : std::string("with an exception")) +
                         "; the engine is stopped");
    return false;
  }
  log::info(kTag, "the app started from " + engine.project().appLibraryPath.string());
  return true;
}

}  // namespace korvel::toolkit::engine
