#include "platform/toolkit/engine/host_application.h"

#include <QGuiApplication>

#include <cstdlib>

#include "platform/toolkit/async/qt_executor.h"

namespace korvel::toolkit::engine {

namespace {

bool hasDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

}  // namespace

struct HostApplication::Impl {
  Impl(int& argc, char** argv) : application(argc, argv) {}

  QGuiApplication application;
  async::QtExecutor executor;
};

HostApplication::HostApplication(int& argc, char** argv, HostApplicationOptions options) {
  if (options.headless || (std::getenv("QT_QPA_PLATFORM") == nullptr && !hasDisplay())) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  _impl = std::make_unique<Impl>(argc, argv);
}

HostApplication::~HostApplication() = default;

async::Executor& HostApplication::executor() { return _impl->executor; }

bool HostApplication::headless() const { return QGuiApplication::platformName() == QStringLiteral("offscreen"); }

int HostApplication::run() { return QGuiApplication::exec(); }

void HostApplication::quit(int code) { QGuiApplication::exit(code); }

}  // namespace korvel::toolkit::engine
