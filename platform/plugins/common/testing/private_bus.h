#pragma once

// For tests of the plugins that speak D-Bus: a Qt application, loops that pump Qt's events
// (and the executor on them), and a bus of the test's own — a dbus-daemon whose
// configuration lets anyone own any name.
//
//   PrivateBus bus;
//   if (!bus.start()) KORVEL_PEER_UNAVAILABLE("dbus-daemon did not start");
//   bus.start(servicesDir);   // also starts the services whose files are in servicesDir
//   ASSERT_TRUE(pumpUntil([&] { return seen; }));

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>

#include <functional>

namespace korvel::plugins::testing {

inline QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "korvel_plugins_bus_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app =
      QCoreApplication::instance() != nullptr ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
  return *app;
}

// Runs the Qt loop until done() holds or five seconds pass.
inline bool pumpUntil(const std::function<bool()>& done) {
  QTimer wake;
  wake.start(10);
  QDeadlineTimer deadline(5000);
  while (!done() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  }
  return done();
}

// Runs the Qt loop for a moment, for checks that something does not happen.
inline void pumpFor(int ms) {
  QTimer wake;
  wake.start(10);
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
}

class PrivateBus {
 public:
  bool start(const QString& servicesDir = {}) {
    if (!_dir.isValid()) return false;
    const QString config = _dir.filePath("bus.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                              "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
                              "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                              "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>%2</busconfig>")
                   .arg(_dir.path(), servicesDir.isEmpty() ? QString() : "<servicedir>" + servicesDir + "</servicedir>")
                   .toUtf8());
    file.close();
    _daemon.start("dbus-daemon", {"--config-file=" + config, "--nofork", "--print-address=1"});
    if (!_daemon.waitForStarted(5000)) return false;
    if (!_daemon.waitForReadyRead(5000)) return false;
    address = QString::fromUtf8(_daemon.readLine()).trimmed();
    return !address.isEmpty();
  }
  ~PrivateBus() {
    if (_daemon.state() != QProcess::NotRunning) {
      _daemon.kill();
      _daemon.waitForFinished(5000);
    }
  }

  QString address;

 private:
  QTemporaryDir _dir;
  QProcess _daemon;
};

}  // namespace korvel::plugins::testing
