#pragma once

// storePageUriForPlatform: the app's page in an app store, offered by the update prompt:
// its listing in Apple's App Store (United States storefront) for Apple, else its details
// page on Google Play, named by the app's package id. Both are fixed settings of the build.
//
//   launch(storePageUriForPlatform(/*apple=*/false));
//   // "https://play.google.com/store/apps/details?id=com.korvelvpn.vpn"

#include <string>

namespace korvel::app {

inline constexpr const char* kAppStoreListingUrl = "https://apps.apple.com/us/app/korvelvpn/id6477151830";
inline constexpr const char* kPlayStorePackageId = "com.korvelvpn.vpn";
// The stores' own pages where a subscription bought through them is managed.
inline constexpr const char* kAppleSubscriptionsUrl = "https://apps.apple.com/account/subscriptions";
inline constexpr const char* kGoogleSubscriptionsUrl = "https://play.google.com/store/account/subscriptions";

std::string storePageUriForPlatform(bool apple);

}  // namespace korvel::app
