#pragma once

// BlockedSiteNotice: the application root's wrapper that announces a newly blocked site. While
// a tunnel runs and the app is in the foreground it checks the blocked history every
// `interval` (SplitBlockedSites::fetch); an event that the gate lets through
// (BlockedSiteNoticeGate: newer than the last list, its host not announced in the last 10
// minutes) is shown for 6 s as a BlockedSiteBanner over the top of the screens, inside the
// safe area, fading in over 220 ms, and only while blocked-site notifications are on. A new
// blocked-notice start gets a new gate (its history counts as seen); a change of account or
// of the starts' availability that leaves the start stale hides the banner and resets the
// gate.
//
//   BlockedSiteNotice::create({.navigatorKey = rootNavigatorKey, .child = screens})
//
// The banner's open action records "blocked_site_notice_action" {"action": "open",
// "service_id"}, hides it and pushes the blocked sites page on the root navigator (without an
// edit-rules action); its close action records "close" and hides it.

#include <chrono>

#include "lib/time/clock.h"
#include "platform/toolkit/ui/widgets/framework/global_key.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct BlockedSiteNoticeProps {
  toolkit::ui::KeyRef key;
  // The app's root navigator, on which the blocked sites page opens.
  toolkit::ui::GlobalKeyRef navigatorKey;
  // The check period.
  time::Duration interval = std::chrono::seconds(3);
  toolkit::ui::WidgetPtr child;
};

class BlockedSiteNotice final
    : public toolkit::ui::PropsWidget<BlockedSiteNotice, toolkit::ui::StatefulWidget, BlockedSiteNoticeProps> {
 public:
  static constexpr time::Duration kFade = std::chrono::milliseconds(220);
  static constexpr time::Duration kShowFor = std::chrono::seconds(6);
  static constexpr const char* kActionEvent = "blocked_site_notice_action";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
