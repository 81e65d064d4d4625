/*
 * Converts the two structures to and from D-Bus arguments and makes them known to Qt. Each pair of
 * operators must handle the fields in the same order, since D-Bus matches structure members by
 * position.
 */
#include "platform/win/dns/resolved_bus_types.h"

#include <QtDBus/QDBusMetaType>

#include <mutex>

namespace korvel::platform::win {

QDBusArgument& operator<<(QDBusArgument& out, const ResolvedAddress& value) {
  // The begin and end calls group the fields into one structure; without them they would be
  // marshalled as separate values.
  out.beginStructure();
  out << value.family << value.address;
  out.endStructure();
  return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, ResolvedAddress& value) {
  in.beginStructure();
  in >> value.family >> value.address;
  in.endStructure();
  return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const ResolvedDomain& value) {
  out.beginStructure();
  out << value.name << value.routeOnly;
  out.endStructure();
  return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, ResolvedDomain& value) {
  in.beginStructure();
  in >> value.name >> value.routeOnly;
  in.endStructure();
  return in;
}

void registerResolvedBusTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    qDBusRegisterMetaType<ResolvedAddress>();
    // The lists are registered as well, because the calls carry them whole inside a QVariant.
    qDBusRegisterMetaType<QList<ResolvedAddress>>();
    qDBusRegisterMetaType<ResolvedDomain>();
    qDBusRegisterMetaType<QList<ResolvedDomain>>();
  });
}

}  // namespace korvel::platform::win
