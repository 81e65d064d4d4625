#pragma once

// NopayDoorSettings: the build's door names: the two parent domains (the site's domain,
// then the second API domain), the two built-in door labels, the name of the door TXT
// record and the DNS-over-HTTPS resolvers that serve it. A release build passes its own
// values with -DKORVEL_DOOR_LABEL_1=... and the like; the defaults are test names that only
// the local test world answers for.
//
//   NopayDoorSettings s = NopayDoorSettings::from(ApiHostSettings{});
//   s.builtInHosts()          // {"gate1.korvel-mirror.test", "gate2.korvel-mirror.test"}
//   s.builtInFallbackHosts()  // both labels under both parent domains, label by label

#include <string>
#include <vector>

#include "app/services/api_base/api_host_settings.h"

#ifndef KORVEL_DOOR_LABEL_1
#define KORVEL_DOOR_LABEL_1 "gate1"
#endif
#ifndef KORVEL_DOOR_LABEL_2
#define KORVEL_DOOR_LABEL_2 "gate2"
#endif
#ifndef KORVEL_DOOR_TXT_LABEL
#define KORVEL_DOOR_TXT_LABEL "_doors"
#endif
// The two public DNS-over-HTTPS JSON resolvers, each by name and by literal IPv4 address.
#ifndef KORVEL_DOH_RESOLVER_1_HOST
#define KORVEL_DOH_RESOLVER_1_HOST "doh-one.resolver.test"
#endif
#ifndef KORVEL_DOH_RESOLVER_1_ADDRESS
#define KORVEL_DOH_RESOLVER_1_ADDRESS "192.0.2.53"
#endif
#ifndef KORVEL_DOH_RESOLVER_2_HOST
#define KORVEL_DOH_RESOLVER_2_HOST "doh-two.resolver.test"
#endif
#ifndef KORVEL_DOH_RESOLVER_2_ADDRESS
#define KORVEL_DOH_RESOLVER_2_ADDRESS "198.51.100.53"
#endif

namespace korvel::app {

// A DNS-over-HTTPS resolver: "https://" and a host name or literal address, and the path
// of its JSON queries.
struct NopayDohResolver {
  std::string base;
  std::string path;

  friend bool operator==(const NopayDohResolver&, const NopayDohResolver&) = default;
};

struct NopayDoorSettings {
  std::string siteDomain;
  std::string apiDomain;
  std::vector<std::string> labels = {KORVEL_DOOR_LABEL_1, KORVEL_DOOR_LABEL_2};
  std::string txtRecordName;
  // First resolver by name ("/resolve"), second by name ("/dns-query"), then the same two
  // by address.
  std::vector<NopayDohResolver> resolvers = {
      {"https://" KORVEL_DOH_RESOLVER_1_HOST, "/resolve"},
      {"https://" KORVEL_DOH_RESOLVER_2_HOST, "/dns-query"},
      {"https://" KORVEL_DOH_RESOLVER_1_ADDRESS, "/resolve"},
      {"https://" KORVEL_DOH_RESOLVER_2_ADDRESS, "/dns-query"},
  };

  static NopayDoorSettings from(const ApiHostSettings& hosts);

  // The site's domain, then the second API domain.
  std::vector<std::string> parentDomains() const;
  // Each label under the site's domain.
  std::vector<std::string> builtInHosts() const;
  // Each label under the site's domain and then under the second API domain.
  std::vector<std::string> builtInFallbackHosts() const;
};

}  // namespace korvel::app
