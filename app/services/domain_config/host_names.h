#pragma once

// Small helpers for host names as the domain configuration compares them.

#include <string_view>

namespace korvel::app {

// The name without a leading "www." or else "ww.".
std::string_view withoutWwwPrefix(std::string_view host);
// True when `host` is a strict subdomain of `domain` (ends with "." + domain).
bool isSubdomainOf(std::string_view host, std::string_view domain);

}  // namespace korvel::app
