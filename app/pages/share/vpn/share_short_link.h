#pragma once

// The short display form of an invitation link: a leading "http://" or "https://" (lower
// case only) is dropped; a rest of at most 34 characters stays whole, a longer one becomes
// its first 22 characters, "…" and its last 6. Characters are code points.
//
//   shareShortLink("https://korvel.test/s/abc") == "korvel.test/s/abc"

#include <string>
#include <string_view>

namespace korvel::app {

inline constexpr std::size_t kShareShortLinkWhole = 34;
inline constexpr std::size_t kShareShortLinkHead = 22;
inline constexpr std::size_t kShareShortLinkTail = 6;

std::string shareShortLink(std::string_view link);

// The link with a leading "http://" or "https://" (lower case only) removed.
std::string withoutWebScheme(std::string_view link);

}  // namespace korvel::app
