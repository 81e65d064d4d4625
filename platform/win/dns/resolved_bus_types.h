#pragma once

// The structures of resolved's link calls as D-Bus marshals them: an address (family,
// bytes: "(iay)") and a domain (name, routing only: "(sb)"). Register once before use.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtDBus/QDBusArgument>

namespace korvel::platform::win {

struct ResolvedAddress {
  qint32 family = 0;  // AF_INET, AF_INET6
  QByteArray address;
};

struct ResolvedDomain {
  QString name;
  bool routeOnly = false;
};

QDBusArgument& operator<<(QDBusArgument& out, const ResolvedAddress& value);
const QDBusArgument& operator>>(const QDBusArgument& in, ResolvedAddress& value);
QDBusArgument& operator<<(QDBusArgument& out, const ResolvedDomain& value);
const QDBusArgument& operator>>(const QDBusArgument& in, ResolvedDomain& value);

// Registers both structures and their lists with Qt's D-Bus type system (idempotent).
void registerResolvedBusTypes();

}  // namespace korvel::platform::win

Q_DECLARE_METATYPE(korvel::platform::win::ResolvedAddress)
Q_DECLARE_METATYPE(korvel::platform::win::ResolvedDomain)
