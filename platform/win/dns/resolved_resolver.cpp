/*
 * Drives the resolver service over a private bus connection. connect opens it, checks that the
 * service's name has an owner and hands the connection to the object, whose destructor closes it.
 * After that, apply and flushCaches send blocking method calls, and codeOfReply turns each reply
 * into a Win32 code, logging refusals. No link state is kept here.
 */
#include "platform/win/dns/resolved_resolver.h"

#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>

#include <atomic>

#include <sys/socket.h>

#include "lib/log/log.h"
#include "platform/toolkit/io/net/ip_address.h"
#include "platform/win/dns/resolved_bus_types.h"
#include "platform/win/errors/win32_error.h"

namespace korvel::platform::win {

namespace {

// apply can make two such calls in a row, so it may block for up to 10 seconds.
constexpr int kCallTimeoutMs = 5000;
constexpr int kOwnerTimeoutMs = 2000;

QString connectionName() {
  // Qt keeps connections in a table by name and returns the existing one for a name in use. The
  // counter gives each object its own, "korvel-resolved-0" first, so closing one does not cut off
  // another.
  static std::atomic<int> next{0};
  return QStringLiteral("korvel-resolved-%1").arg(next.fetch_add(1));
}

QDBusMessage managerCall(const char* method) {
  return QDBusMessage::createMethodCall(kResolvedService, kResolvedPath, kResolvedManager, method);
}

// The Win32 code a failed call is reported with.
std::uint32_t codeOfReply(const QDBusMessage& reply) {
  // A timeout also arrives as an error message and, matching none of the names below, becomes
  // genFailure.
  if (reply.type() != QDBusMessage::ErrorMessage) return 0;
  log::error("dns", "resolved refused " + reply.errorName().toStdString() + ": " + reply.errorMessage().toStdString());
  const QString name = reply.errorName();
  if (name == QStringLiteral("org.freedesktop.resolve1.NoSuchLink")) return code(Win32Error::notFound);
  if (name == QStringLiteral("org.freedesktop.DBus.Error.AccessDenied") ||
      name == QStringLiteral("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired")) {
    return code(Win32Error::accessDenied);
  }
  if (name == QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs")) return code(Win32Error::invalidParameter);
  return code(Win32Error::genFailure);
}

}  // namespace

std::unique_ptr<ResolvedResolver> ResolvedResolver::connect(const std::string& busAddress) {
  registerResolvedBusTypes();
  const QString name = connectionName();
  QDBusConnection bus = busAddress.empty() ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, name)
                                           : QDBusConnection::connectToBus(QString::fromStdString(busAddress), name);
  if (!bus.isConnected()) {
    // Qt holds the name even when connecting failed, so it is released here too.
    QDBusConnection::disconnectFromBus(name);
    return nullptr;
  }
  // The bus itself is asked, because a call to the service could make the bus start it.
  auto ask = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                            "NameHasOwner");
  ask << QString::fromLatin1(kResolvedService);
  const QDBusMessage reply = bus.call(ask, QDBus::Block, kOwnerTimeoutMs);
  // A reply without arguments yields an invalid variant, which reads as false and counts as no
  // owner.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().value(0).toBool() != true) {
    QDBusConnection::disconnectFromBus(name);
    return nullptr;
  }
  return std::unique_ptr<ResolvedResolver>(new ResolvedResolver(std::move(bus)));
}

ResolvedResolver::~ResolvedResolver() { QDBusConnection::disconnectFromBus(_bus.name()); }

std::uint32_t ResolvedResolver::apply(int changed, const LinkDns& dns, const std::vector<LinkDnsEntry>&) {
  if (dns.empty()) {
    auto revert = managerCall("RevertLink");
    revert << qint32(changed);
    return codeOfReply(_bus.call(revert, QDBus::Block, kCallTimeoutMs));
  }
  QList<ResolvedAddress> addresses;
  for (const auto& server : dns.servers) {
    const auto address = toolkit::io::net::IpAddress::parse(server);
    // All addresses are parsed before the first call, so one bad server leaves the link as it was.
    if (!address) return code(Win32Error::invalidParameter);
    const bool v4 = address->isV4();
    addresses.push_back({v4 ? AF_INET : AF_INET6,
                         QByteArray(reinterpret_cast<const char*>(address->bytes().data()), v4 ? 4 : 16)});
  }
  auto setServers = managerCall("SetLinkDNS");
  setServers << qint32(changed) << QVariant::fromValue(addresses);
  // Domains are sent only after the servers were accepted. Each call replaces the link's whole
  // list, so an empty list is sent too and clears the previous one.
  if (const auto result = codeOfReply(_bus.call(setServers, QDBus::Block, kCallTimeoutMs)); result != 0) return result;
  QList<ResolvedDomain> domains;
  // With routeOnly false the domain also completes short names, besides routing matching lookups
  // to this link.
  for (const auto& domain : dns.domains) domains.push_back({QString::fromStdString(domain), false});
  auto setDomains = managerCall("SetLinkDomains");
  setDomains << qint32(changed) << QVariant::fromValue(domains);
  return codeOfReply(_bus.call(setDomains, QDBus::Block, kCallTimeoutMs));
}

bool ResolvedResolver::flushCaches() {
  return codeOfReply(_bus.call(managerCall("FlushCaches"), QDBus::Block, kCallTimeoutMs)) == 0;
}

}  // namespace korvel::platform::win
