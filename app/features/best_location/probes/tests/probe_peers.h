#pragma once

// What the probe tests share: the Qt loop and its executor (the HTTP adapter runs on real
// sockets), waiting on a future while the loop runs, and transports made through the
// process-wide overrides with the tests' trusted roots and name resolutions.

#include <QCoreApplication>
#include <QEventLoop>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/qt_executor.h"
#include "platform/toolkit/http/http_overrides.h"
#include "platform/toolkit/http/security_context.h"
#include "platform/toolkit/ui/backend/gui_application.h"

namespace korvel::app::testing {

// Transports with the tests' roots; the main clients and IPv4-only clients each get their
// own fixed name resolutions ("host:port:address").
class ProbeTestOverrides final : public toolkit::http::HttpOverrides {
 public:
  std::shared_ptr<toolkit::http::HttpClientAdapter> createAdapter(
      toolkit::async::Executor& executor, const toolkit::http::CurlAdapterSettings& settings) override {
    toolkit::http::CurlAdapterSettings s = settings;
    if (!s.security) s.security = security;
    const std::vector<std::string>& extra = s.ipv4Only ? ipv4Resolve : mainResolve;
    s.resolve.insert(s.resolve.end(), extra.begin(), extra.end());
    ++made;
    return HttpOverrides::createAdapter(executor, s);
  }

  std::shared_ptr<toolkit::http::SecurityContext> security = std::make_shared<toolkit::http::SecurityContext>(false);
  std::vector<std::string> mainResolve;
  std::vector<std::string> ipv4Resolve;
  int made = 0;
};

class ProbeLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { toolkit::http::HttpOverrides::setCurrent(overrides); }
  void TearDown() override { toolkit::http::HttpOverrides::setCurrent(nullptr); }

  template <class T>
  bool pump(const toolkit::async::Future<T>& f, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    return pumpUntil([&] { return f.isReady(); }, limit);
  }
  bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
  }

  bool guiApplication = (toolkit::ui::ensureGuiApplication(), true);
  toolkit::async::QtExecutor executor;
  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<ProbeTestOverrides> overrides = std::make_shared<ProbeTestOverrides>();
};

}  // namespace korvel::app::testing
