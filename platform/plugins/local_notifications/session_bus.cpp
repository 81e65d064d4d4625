/*
 * Opens the bus connection and puts yes-or-no questions about names to the bus daemon. Both
 * queries go through one blocking call, bounded by what is left of the caller's deadline, and
 * differ in how they read the reply's first argument.
 */
#include "platform/plugins/local_notifications/session_bus.h"

#include <QtDBus/QDBusMessage>

#include <atomic>
#include <functional>

namespace korvel::plugins {

namespace {

// Asks the bus daemon; false when it answers otherwise or not within the deadline.
bool askBus(QDBusConnection& bus, const char* member, const QList<QVariant>& args, const QDeadlineTimer& deadline,
            const std::function<bool(const QVariant&)>& test) {
  const qint64 left = deadline.remainingTime();
  // A spent deadline reads 0 and is answered here without a call; 300 ms left becomes a 300 ms
  // timeout.
  if (left <= 0) return false;
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                     "org.freedesktop.DBus", member);
  call.setArguments(args);
  const QDBusMessage reply = bus.call(call, QDBus::Block, static_cast<int>(left));
  // The type is checked first because an error's text, read with toBool(), could pass for true.
  return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() && test(reply.arguments().first());
}

}  // namespace

QDBusConnection connectSessionBus(const std::string& address, const char* connectionPrefix) {
  if (address.empty()) return QDBusConnection::sessionBus();
  static std::atomic<int> counter{0};
  // QtDBus returns the existing connection when a name is taken, so the counter keeps names
  // distinct.
  return QDBusConnection::connectToBus(QString::fromStdString(address),
                                       QStringLiteral("%1-%2").arg(QLatin1String(connectionPrefix)).arg(++counter));
}

bool busNameHasOwner(QDBusConnection& bus, const QString& name, const QDeadlineTimer& deadline) {
  return askBus(bus, "NameHasOwner", {name}, deadline, [](const QVariant& v) { return v.toBool(); });
}

bool busCanStart(QDBusConnection& bus, const QString& name, const QDeadlineTimer& deadline) {
  return askBus(bus, "ListActivatableNames", {}, deadline,
                [&name](const QVariant& v) { return v.toStringList().contains(name); });
}

}  // namespace korvel::plugins
