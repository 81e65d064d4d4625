#pragma once

// SystemResolver: where the Linux DNS port puts the name servers and search domains it was
// given for an interface, so that the machine's name lookups use them: systemd-resolved's
// per-link settings (resolved_resolver.h) or the namespace's resolv.conf
// (resolv_conf_resolver.h).
//
//   resolver.apply(link, dns, all);   // `link` changed; `all` holds every link that has settings
//   resolver.forget(link, all);       // `link` is gone

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace korvel::platform::win {

// What one link was given: IPv4 name servers and search domains (the connection-specific
// domain first), each checked already.
struct LinkDns {
  std::vector<std::string> servers;
  std::vector<std::string> domains;

  bool empty() const { return servers.empty() && domains.empty(); }
  friend bool operator==(const LinkDns&, const LinkDns&) = default;
};

// One link's settings as the resolver gets them; links given later come later in `order`.
struct LinkDnsEntry {
  int linkIndex = 0;
  LinkDns dns;
  std::uint64_t order = 0;
};

class SystemResolver {
 public:
  virtual ~SystemResolver() = default;
  // Puts `changed`'s settings in place (an empty LinkDns: the link's own settings back);
  // `all` is every link with settings after the change, `changed` among them unless empty.
  // 0, or a Win32 code.
  virtual std::uint32_t apply(int changed, const LinkDns& dns, const std::vector<LinkDnsEntry>& all) = 0;
  // `gone` left the namespace with its settings; `all` is every link that still has some.
  // By default the rest are put in place as after clearing it.
  virtual std::uint32_t forget(int gone, const std::vector<LinkDnsEntry>& all) { return apply(gone, {}, all); }
  // True when the resolver's cache is empty afterwards.
  virtual bool flushCaches() = 0;
};

}  // namespace korvel::platform::win
