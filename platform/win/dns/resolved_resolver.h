#pragma once

// systemd-resolved as the system resolver: its manager object on the system bus
// (org.freedesktop.resolve1) takes a link's name servers (SetLinkDNS) and domains
// (SetLinkDomains), gives the link its own settings back (RevertLink) and empties its cache
// (FlushCaches). Calls block the calling thread (a bridge worker) for at most a few seconds.
//
//   auto resolved = ResolvedResolver::connect("");   // none when resolved does not run

#include <QtDBus/QDBusConnection>

#include <memory>
#include <string>

#include "platform/win/dns/system_resolver.h"

namespace korvel::platform::win {

inline constexpr const char* kResolvedService = "org.freedesktop.resolve1";
inline constexpr const char* kResolvedPath = "/org/freedesktop/resolve1";
inline constexpr const char* kResolvedManager = "org.freedesktop.resolve1.Manager";

class ResolvedResolver final : public SystemResolver {
 public:
  // The system bus when `busAddress` is empty; none when the bus cannot be reached or
  // resolved's name has no owner there.
  static std::unique_ptr<ResolvedResolver> connect(const std::string& busAddress);
  ~ResolvedResolver() override;

  std::uint32_t apply(int changed, const LinkDns& dns, const std::vector<LinkDnsEntry>& all) override;
  // resolved drops a link's settings itself when the link goes (and refuses calls naming it).
  std::uint32_t forget(int, const std::vector<LinkDnsEntry>&) override { return 0; }
  bool flushCaches() override;

 private:
  explicit ResolvedResolver(QDBusConnection bus) : _bus(std::move(bus)) {}

  QDBusConnection _bus;
};

}  // namespace korvel::platform::win
