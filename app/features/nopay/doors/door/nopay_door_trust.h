#pragma once

// NopayDoorTrust: the rule every door must pass before anything reaches it.
// 1. Its host, lower-cased, is one of the signed domain configuration's door hosts, or one
//    DNS label ("^[a-z0-9][a-z0-9-]{0,62}$") under a parent domain, the label "api" under
//    the second API domain excepted.
// 2. Its base is "https://" + that host (port 443, written or not), no user info, query or
//    fragment, and the path "/__api/api" with at most one "/" after it.
// Every door list drops untrusted doors without a word.
//
//   NopayDoorTrust trust(settings, [] { return DomainConfig::doorHosts(); });
//   trust.isTrusted(Door::fromHost("gate1.korvel-mirror.test"));   // true

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/features/nopay/doors/door/door.h"
#include "app/features/nopay/doors/door/nopay_door_settings.h"

namespace korvel::app {

class NopayDoorTrust {
 public:
  // The signed domain configuration's door hosts, in priority order.
  using HostSupplier = std::function<std::vector<std::string>()>;

  NopayDoorTrust(NopayDoorSettings settings, HostSupplier configuredHosts);

  bool isTrusted(const Door& door) const;
  bool isTrustedHost(std::string_view host) const;
  // The configured door hosts, each trimmed and lower-cased (empty without a supplier).
  std::vector<std::string> configuredHosts() const;
  const NopayDoorSettings& settings() const { return _settings; }

  static bool isDnsLabel(std::string_view label);

 private:
  bool isParentDomainHost(std::string_view host) const;

  NopayDoorSettings _settings;
  HostSupplier _configuredHosts;
};

}  // namespace korvel::app
