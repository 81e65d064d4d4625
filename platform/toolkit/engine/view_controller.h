#pragma once

// EngineViewController: starts the engine in a view and stops it again.
//
//   EngineViewController controller(400, 720, project, uiExecutor);
//   if (!controller.engine()) return false;          // the app could not start (logged)
//   RegisterPlugins(*controller.engine());
//   controller.engine()->setNextFrameCallback([&] { window.show(); });
//   controller.view()->forceRedraw();
//
// The constructor, on the UI thread: makes the engine and its view (a window of width x
// height physical pixels, or a headless view when asked or when the Qt platform is
// "offscreen"), loads the app library (dlopen, never unloaded), looks up its entry and
// calls it with the AppContext. A missing library, a missing entry symbol, a non-zero entry
// result or a constructor called off the UI thread is logged under the tag "engine" and
// leaves engine() and view() null (the engine is stopped again at once).
//
// The destructor stops the engine (Engine::stop): no app code runs after it returns.

#include <memory>

#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/engine/engine.h"
#include "platform/toolkit/engine/engine_project.h"
#include "platform/toolkit/engine/engine_view.h"
#include "platform/toolkit/engine/engine_view_options.h"

namespace korvel::toolkit::engine {

class EngineViewController {
 public:
  EngineViewController(int width, int height, const EngineProject& project, async::Executor& uiExecutor,
                       EngineViewOptions options = {});
  ~EngineViewController();
  EngineViewController(const EngineViewController&) = delete;
  EngineViewController& operator=(const EngineViewController&) = delete;

  Engine* engine() { return _engine.get(); }
  EngineView* view() { return _view.get(); }

 private:
  bool start(int width, int height, const EngineViewOptions& options);

  std::unique_ptr<Engine> _engine;
  std::unique_ptr<EngineView> _view;
};

}  // namespace korvel::toolkit::engine
