#pragma once

// ShareSpeedLimitPage (route name "Share Speed Limit Page"): the owner of a given share sets
// the speed limit of the share's guests on one service, and overrides it per guest device.
// Opened by the sharing page from a share card once the service is settled; it reads the
// limits on start and on pull to refresh, and saves each editor's limit through the share
// speed-limit calls. A device that cannot take limits offers the re-creation of the
// service's server when the opener gave that action.
//
//   MyNavigator::pushToRight(context, ShareSpeedLimitPage::kRouteName,
//                            ShareSpeedLimitPage::create({.share = share, .serviceId = "42",
//                                                         .serviceName = "Oslo", .onRecreate = recreate}));

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/models/service_share.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct ShareSpeedLimitPageProps {
  toolkit::ui::KeyRef key;
  OutgoingShare share;
  // The service whose limits are shown and saved.
  std::string serviceId;
  // Its display name; empty: not shown.
  std::string serviceName;
  // Opens the re-creation of the service's server; empty: the hint has no link.
  std::function<void()> onRecreate;
};

class ShareSpeedLimitPage final
    : public toolkit::ui::PropsWidget<ShareSpeedLimitPage, toolkit::ui::StatefulWidget, ShareSpeedLimitPageProps> {
 public:
  static constexpr const char* kRouteName = "Share Speed Limit Page";
  static constexpr const char* kPageKey = "share-speed-limit-page";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

// The analytics code of a speed-limit failure text: "unknown" without a text, then
// "speed_limit_unavailable", "not_found" and "invalid" for the translated
// "speed_limit_unavailable", "speed_limit_share_gone" and "speed_limit_invalid", else
// "request_failed".
std::string speedLimitErrorCode(const std::optional<std::string>& failure);

}  // namespace korvel::app
