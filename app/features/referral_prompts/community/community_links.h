#pragma once

// The community card's links: the address of the product's community channel, and the test
// for a referral link the card may copy: https, no user information, one of the product's
// own website hosts (SiteEndpoint::isOwnedWebsiteHost), a path beginning "/r/".
//
//   isOwnReferralLink("https://korvelvpn.com/r/KRVL2346") == true
//   isOwnReferralLink("https://me@korvelvpn.com/r/KRVL2346") == false

#include <string_view>

namespace korvel::app {

inline constexpr const char* kCommunityChannelUrl = "https://t.me/korvelvpn";

bool isOwnReferralLink(std::string_view link);

}  // namespace korvel::app
