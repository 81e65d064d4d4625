#pragma once

// For tests that run a real program against a fake notification service: the service on a
// thread of its own with its own Qt event loop, so that it answers the program while the test
// waits on it. Its state is touched only on that thread; the test reads copies.
//
//   NotificationServiceThread service("korvel-my-live-test");
//   ASSERT_TRUE(service.start(bus->address()));
//   ... the program notifies ...
//   service.invoke(service.calls().back().desktopId, "default");

#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QThread>
#include <QtDBus/QDBusConnection>

#include <memory>
#include <vector>

#include "platform/plugins/local_notifications/testing/fake_notification_server.h"

namespace korvel::plugins::testing {

class NotificationServiceThread {
 public:
  // `connectionName` names the service's own bus connection within the test process.
  explicit NotificationServiceThread(QString connectionName) : _connectionName(std::move(connectionName)) {}
  ~NotificationServiceThread() {
    if (_thread.isRunning()) {
      run([this] {
        _server.reset();
        _bus.reset();
        QDBusConnection::disconnectFromBus(_connectionName);
      });
      _thread.quit();
      _thread.wait();
    }
  }
  NotificationServiceThread(const NotificationServiceThread&) = delete;
  NotificationServiceThread& operator=(const NotificationServiceThread&) = delete;

  // Connects to the bus at `address` and owns the notification service there.
  bool start(const QString& address) {
    _context.moveToThread(&_thread);
    _thread.start();
    bool started = false;
    run([&] {
      _bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, _connectionName));
      _server = std::make_unique<FakeNotificationServer>();
      started = _bus->isConnected() && _server->start(*_bus);
    });
    return started;
  }

  std::vector<FakeNotificationServer::Call> calls() {
    std::vector<FakeNotificationServer::Call> copy;
    run([&] { copy = _server->calls; });
    return copy;
  }

  // The user presses an action of a notification ("default": a click on its body).
  void invoke(uint desktopId, const QString& action) {
    run([&] { _server->invoke(desktopId, action); });
  }

 private:
  template <typename F>
  void run(F work) {
    QMetaObject::invokeMethod(&_context, work, Qt::BlockingQueuedConnection);
  }

  QString _connectionName;
  QThread _thread;
  QObject _context;
  std::unique_ptr<QDBusConnection> _bus;
  std::unique_ptr<FakeNotificationServer> _server;
};

}  // namespace korvel::plugins::testing
