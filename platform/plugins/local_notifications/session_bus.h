#pragma once

// The session bus as the notification plugins speak on it: the desktop's own bus, or the one
// at an address a test made, and the bus daemon's answers about a name on it.
//
//   QDBusConnection bus = connectSessionBus(settings.busAddress, "korvel-notifications");
//   const bool there = busNameHasOwner(bus, "org.gtk.Notifications", QDeadlineTimer(1000));

#include <QtCore/QDeadlineTimer>
#include <QtCore/QString>
#include <QtDBus/QDBusConnection>

#include <string>

namespace korvel::plugins {

// The session bus when `address` is empty, else a connection of its own (named
// "<connectionPrefix>-<n>") to the bus at `address`. Check isConnected().
QDBusConnection connectSessionBus(const std::string& address, const char* connectionPrefix);

// Whether `name` has an owner now; false when the bus answers otherwise or not before the
// deadline.
bool busNameHasOwner(QDBusConnection& bus, const QString& name, const QDeadlineTimer& deadline);

// Whether the bus would start a service for `name` on its first call; false when it answers
// otherwise or not before the deadline.
bool busCanStart(QDBusConnection& bus, const QString& name, const QDeadlineTimer& deadline);

}  // namespace korvel::plugins
