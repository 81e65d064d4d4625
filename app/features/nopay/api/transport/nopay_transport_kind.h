#pragma once

// NopayTransportKind: the six kinds every failure of the test drive's transport is reduced
// to. The API client maps them onto its error codes; the base race onto its attempt codes.

#include <string_view>

namespace korvel::app {

enum class NopayTransportKind { timeout, dns, refused, tls, pin, other };

// "timeout", "dns", "refused", "tls", "pin", "other".
std::string_view nopayTransportKindName(NopayTransportKind kind);

}  // namespace korvel::app
