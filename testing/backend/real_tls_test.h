#pragma once

// RealTlsTest: the GoogleTest fixture of tests that talk to the local HTTPS backend over real
// TLS in real time. It makes the Qt application and its executor (the HTTP adapter runs on
// it), starts the backend on the host and ports the peer settings give (0: ports of the
// system's choosing) and pumps the Qt loop while a test waits.
//
//   class MyTlsTest : public korvel::testing::backend::RealTlsTest {};
//   TEST_F(MyTlsTest, Answers) {
//     auto answer = client.get(...);      // on `executor`
//     ASSERT_TRUE(pump(answer));          // the limit is a safety bound, not a timing check
//   }
//
// A backend that cannot start skips the test with its reason (and fails it under CI=true).

#include <QCoreApplication>
#include <QEventLoop>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/qt_executor.h"
#include "platform/toolkit/ui/backend/gui_application.h"
#include "testing/backend/backend_server.h"
#include "testing/support/peer.h"

namespace korvel::testing::backend {

class RealTlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BackendSettings settings;
    settings.bindAddress = address;
    settings.port = std::stoi(peerSetting("KORVEL_TEST_BACKEND_PORT", "0"));
    settings.mirrorPort = std::stoi(peerSetting("KORVEL_TEST_BACKEND_MIRROR_PORT", "0"));
    configure(settings);
    server = std::make_unique<BackendServer>(settings);
    try {
      server->start();
    } catch (const std::exception& e) {
      KORVEL_PEER_UNAVAILABLE(std::string("test backend: ") + e.what());
    }
  }

  // A fixture's changes to the backend's settings before it starts (its clock, its keys).
  virtual void configure(BackendSettings&) {}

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
  // The same for a test that runs a loop of its own (a widget tester's frames): `step` runs
  // before every test of done. The limit is a safety bound, not a timing.
  bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
                 const std::function<void()>& step) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
      step();
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
  }

  const std::string address = peerSetting("KORVEL_TEST_BACKEND_HOST", "127.0.0.1");
  // The application the executor runs on: a GUI one on the offscreen platform, so that pages
  // drawn by the widget tester in these tests have their fonts and images.
  bool guiApplication = (toolkit::ui::ensureGuiApplication(), true);
  toolkit::async::QtExecutor executor;
  std::unique_ptr<BackendServer> server;
};

}  // namespace korvel::testing::backend
