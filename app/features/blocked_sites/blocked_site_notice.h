#pragma once

// BlockedSiteNotice: a wrapper around the application's screens that shows the blocked site
// that BlockedSiteNotices holds, one at a time, as a BlockedSiteBanner over the top of the
// screens (inside the safe area), for `displayTime` each. A new site cross-fades in over
// 220 ms (keyed by its sequence number). The banner's open action records
// "blocked_site_notice_action" {"action": "open", "service_id"} and hides the banner; its
// close action records the same event with "action" "close" and hides it.
//
//   BlockedSiteNotices::instance().show(site);   // what reads the tunnel's blocked sites
//   BlockedSiteNotice::create({.navigatorKey = key, .child = screens})
//
// Nothing calls show() yet: the reader of the tunnel's blocked-site events and the blocked
// sites page (which the open action is to push) belong to split tunnelling, which is not
// built; until then the wrapper shows its child alone.

#include <optional>

#include "app/features/blocked_sites/blocked_site.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/value_notifier.h"
#include "platform/toolkit/ui/widgets/framework/global_key.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

// The blocked site on show, or none. One per process; every BlockedSiteNotice shows it.
class BlockedSiteNotices : public toolkit::async::ValueNotifier<std::optional<BlockedSite>> {
 public:
  static BlockedSiteNotices& instance();
  void show(BlockedSite site) { setValue(std::move(site)); }
  void hide() { setValue(std::nullopt); }
};

struct BlockedSiteNoticeProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::GlobalKeyRef navigatorKey;
  time::Duration displayTime = std::chrono::seconds(6);
  toolkit::ui::WidgetPtr child;
};

class BlockedSiteNotice final
    : public toolkit::ui::PropsWidget<BlockedSiteNotice, toolkit::ui::StatefulWidget, BlockedSiteNoticeProps> {
 public:
  static constexpr time::Duration kFade = std::chrono::milliseconds(220);
  static constexpr const char* kActionEvent = "blocked_site_notice_action";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
