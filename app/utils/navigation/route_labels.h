#pragma once

// The labels of the screens the app's root pushes for pending links and the free tier; the
// navigator's observers report them as screen names, and pages that push one of those
// screens themselves use the same label.
//
//   MyNavigator::pushToRight<bool>(context, RouteLabels::kFreeVpnRoute, std::move(page));

namespace korvel::app {

struct RouteLabels {
  static constexpr const char* kGiftRoute = "Gift Redeem Page";
  static constexpr const char* kBusinessInviteRoute = "Business invitation";
  static constexpr const char* kDeviceLinkRoute = "Device Link Page";
  static constexpr const char* kExternalServerRoute = "External Server Import Page";
  static constexpr const char* kShareRoute = "Accept Share Page";
  static constexpr const char* kFreeVpnRoute = "FREE VPN";
};

}  // namespace korvel::app
