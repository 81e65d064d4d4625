#pragma once

// BusinessErrorNotice: where a company screen's action failed, and the inline red notice
// row built from it. The notice counts as seen only while the screen still shows that
// failure and the route it was raised on is the current one.
//
//   const BusinessErrorOrigin origin{.notice = NoticeOrigin::capture(), .route = _route(), .serial = ++_serial};
//   rows.push_back(businessErrorNotice({.key = "business-error-" + std::to_string(origin.serial),
//                                       .text = *_error, .reason = "business_page", .origin = origin,
//                                       .stillShown = [weak](int serial) { ... }}));

#include <functional>
#include <memory>
#include <string>

#include "app/services/notifications/scope/notice_origin.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"
#include "platform/toolkit/ui/widgets/navigation/route.h"

namespace korvel::app {

// The account scope, the screen's route and the action a failure belongs to.
struct BusinessErrorOrigin {
  NoticeOrigin notice;
  std::weak_ptr<toolkit::ui::Route> route;
  int serial = 0;

  // The route the failure was raised on is still alive and on top.
  bool routeIsCurrent() const;
};

struct BusinessErrorNoticeArgs {
  std::string key;
  std::string text;
  std::string reason;
  BusinessErrorOrigin origin;
  // The screen is still mounted and still shows the failure of this action serial.
  std::function<bool(int serial)> stillShown;
};

toolkit::ui::WidgetPtr businessErrorNotice(BusinessErrorNoticeArgs args);

}  // namespace korvel::app
