#pragma once

// Small helpers for host names as the domain configuration compares them.

#include <string>
#include <string_view>

namespace korvel::app {

// The text without surrounding ASCII white space.
std::string_view trimmedHost(std::string_view text);
std::string asciiLower(std::string_view text);
// The name without a leading "www." or else "ww.".
std::string_view withoutWwwPrefix(std::string_view host);
// True when `host` is a strict subdomain of `domain` (ends with "." + domain).
bool isSubdomainOf(std::string_view host, std::string_view domain);

}  // namespace korvel::app
