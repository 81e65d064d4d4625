#include "app/services/domain_config/host_names.h"

namespace korvel::app {

std::string_view withoutWwwPrefix(std::string_view host) {
  if (host.starts_with("www.")) return host.substr(4);
  if (host.starts_with("ww.")) return host.substr(3);
  return host;
}

bool isSubdomainOf(std::string_view host, std::string_view domain) {
  return !domain.empty() && host.size() > domain.size() + 1 && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

}  // namespace korvel::app
