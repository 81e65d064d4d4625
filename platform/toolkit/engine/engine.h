#pragma once

// Engine: one running app in one view, made by EngineViewController. It owns the guarded
// UI executor, the two linked messenger ends the runner and the app talk over, and the
// plugin registry.
//
//   engine.messenger()                       // the runner's end of the channels to the app
//   engine.plugins().registrarForPlugin(n)   // the runner registers plugins here
//   engine.setNextFrameCallback(fn)          // fn runs once, after the next drawn frame
//
// Stopping (the controller's destructor) runs, in order: the widget tree is disposed (the
// view goes), the messenger's handlers are dropped, the plugins are dropped, and the guard
// closes (pending timers cancelled, later posts dropped). The guard and the messenger
// themselves are kept, closed and empty, for the rest of the process: channels, futures and
// worker threads that still name them after the engine is gone find a harmless object, not
// freed memory. So no app code runs after the engine stopped.

#include <functional>
#include <memory>
#include <optional>

#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "platform/toolkit/engine/app_context.h"
#include "platform/toolkit/engine/engine_project.h"
#include "platform/toolkit/engine/guarded_executor.h"
#include "platform/toolkit/engine/plugin_registry.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::toolkit::engine {

class EngineView;

class Engine {
 public:
  Engine(async::Executor& uiExecutor, EngineProject project);
  // Stops the engine when it still runs.
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The UI thread as the app sees it (the guard).
  async::Executor& executor();
  GuardedExecutor& guard();
  // The runner's end of the channels: handlers set here answer the app's calls, and what
  // the runner sends here reaches the app's handlers.
  channels::BinaryMessenger& messenger();
  // The app's end (what AppContext::messenger() gives).
  channels::BinaryMessenger& appMessenger();
  PluginRegistry& plugins();
  const EngineProject& project() const { return _project; }
  AppContext& appContext() { return _context; }

  // The view's binding; the view must be attached.
  ui::WidgetsBinding& binding();
  EngineView* view() const { return _view; }
  void attachView(EngineView& view);

  // Runs `once` a single time, after the next frame the view draws (replaces an earlier
  // callback that has not run yet).
  void setNextFrameCallback(std::function<void()> once);
  // The system's fonts changed: every element rebuilds and a frame is drawn.
  void reloadSystemFonts();

  // Stops the engine (see above). `view` is the engine's view, destroyed here first so the
  // tree is disposed while the guard is still open. Idempotent.
  void stop(std::unique_ptr<EngineView>& view);
  bool running() const { return _running; }

 private:
  // What outlives the engine: the guard and the messenger on it.
  struct Retained;

  std::shared_ptr<Retained> _retained;
  EngineProject _project;
  std::unique_ptr<PluginRegistry> _plugins;
  AppContext _context;
  EngineView* _view = nullptr;
  std::shared_ptr<std::function<void()>> _nextFrame;
  bool _running = true;
};

}  // namespace korvel::toolkit::engine
