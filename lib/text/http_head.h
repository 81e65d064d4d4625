#pragma once

// Where an HTTP request head ends: just after the first empty line ("\r\n\r\n"). Every
// reader of a request head (the LAN proxy, the sign-in redirect listener, the bypass proxy)
// waits for this before it parses anything.
//
//   httpHeadEnd("CONNECT a:1 HTTP/1.1\r\n\r\nrest") == 24

#include <cstddef>
#include <optional>
#include <string_view>

namespace korvel::text {

// The offset just after "\r\n\r\n"; none while the head is incomplete.
std::optional<std::size_t> httpHeadEnd(std::string_view buffer);

}  // namespace korvel::text
