#pragma once

// HostApplication: the program's Qt application and UI executor.
//
//   HostApplication app(argc, argv);            // offscreen when there is no display
//   EngineViewController controller(w, h, project, app.executor(), {.headless = app.headless()});
//   return app.run();                           // until quit(code)
//
// The QGuiApplication runs on the "offscreen" platform when headless is asked or when
// neither DISPLAY nor WAYLAND_DISPLAY is set and no platform was chosen (QT_QPA_PLATFORM).
// The executor is a QtExecutor on the calling thread, which is the UI thread from then on.

#include <memory>

#include "platform/toolkit/async/executor.h"

namespace korvel::toolkit::engine {

struct HostApplicationOptions {
  bool headless = false;
};

class HostApplication {
 public:
  // argc and argv must outlive the application (Qt keeps them).
  HostApplication(int& argc, char** argv, HostApplicationOptions options = {});
  ~HostApplication();
  HostApplication(const HostApplication&) = delete;
  HostApplication& operator=(const HostApplication&) = delete;

  async::Executor& executor();
  // Whether the application runs on the offscreen platform.
  bool headless() const;

  // Runs the event loop; answers the code given to quit().
  int run();
  // Ends run() with `code` (UI thread; from elsewhere post it to the executor).
  void quit(int code);

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

}  // namespace korvel::toolkit::engine
