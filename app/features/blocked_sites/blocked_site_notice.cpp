/*
 * Shows the current blocked site as a banner over the app's content and takes it away again. The
 * current site lives in one process-wide holder; the widget's state listens to it, and each change
 * restarts the hide timer and rebuilds. The open button, the close button and the timer all end in
 * the holder's hide(), so the state never keeps a copy of the site that could go stale.
 */
#include "app/features/blocked_sites/blocked_site_notice.h"

#include "app/features/blocked_sites/blocked_site_banner.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/quality/app_action_events.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_switcher.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/layout/single_child/safe_area.h"

namespace korvel::app {

namespace ui = toolkit::ui;

// Allocated once and deliberately never deleted, so code that runs late during shutdown, such as a
// listener being released, does not meet a destroyed object.
BlockedSiteNotices& BlockedSiteNotices::instance() {
  static BlockedSiteNotices* notices = new BlockedSiteNotices();
  return *notices;
}

namespace {

void recordAction(const char* action) {
  json::Json properties = json::Json::object();
  properties["action"] = action;
  // Without an active service the property is left out altogether, not sent as empty.
  if (const std::optional<std::string>& service = MyVPN::state().activeServiceId) properties["service_id"] = *service;
  AppActionEvents::send(BlockedSiteNotice::kActionEvent, properties);
}

class BlockedSiteNoticeState final : public ui::State<BlockedSiteNotice> {
 public:
  void initState() override {
    // The listener holds only a weak pointer, so it does not keep the state alive, and a change
    // that arrives after the state is gone or unmounted is ignored.
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    _listening = BlockedSiteNotices::instance().addScopedListener([weak] {
      if (auto me = std::static_pointer_cast<BlockedSiteNoticeState>(weak.lock()); me && me->mounted()) me->changed();
    });
    // A site may already be set when this widget appears. No change would be announced for it, so
    // its timer has to be started here.
    armHide();
  }

  // The listener goes first, so that no change can arm the timer again after it is cancelled.
  void dispose() override {
    _listening.reset();
    _hideTimer.cancel();
  }

  ui::WidgetPtr build(ui::BuildContext&) override {
    ui::WidgetPtr child = widget().props.child ? widget().props.child : ui::SizedBox::shrink();
    const std::optional<BlockedSite>& site = BlockedSiteNotices::instance().value();
    ui::WidgetPtr shown = ui::SizedBox::shrink(nullptr, ui::ValueKey<std::string>::make("no-blocked-site"));
    if (site) {
      // The sequence number as key lets the switcher tell one site from the next and fade between
      // them, while a new count for the same event updates the banner in place. The callbacks
      // capture nothing, so they do not depend on this state.
      shown = BlockedSiteBanner::create({.key = ui::ValueKey<std::int64_t>::make(site->seq),
                                          .site = *site,
                                                             .onOpen = [] {
                                                               recordAction("open");
                                                               BlockedSiteNotices::instance().hide();
                                                             },
                                                             .onClose = [] {
                                                               recordAction("close");
                                                               BlockedSiteNotices::instance().hide();
                                                             }});
    }
    // The banner comes last in the stack and so lies above the child. It is pinned to the left,
    // top and right but not the bottom, so it takes only the height it needs.
    return ui::Stack::create({.fit = ui::StackFit::expand, .children = {
        std::move(child),
        ui::Positioned::create({.left = 0, .top = 0, .right = 0,
                                .child = ui::SafeArea::create({.child = ui::Padding::create(
                                    {.padding = ui::EdgeInsets::fromLTRB(12, 8, 12, 0),
                                     .child = ui::AnimatedSwitcher::create({.duration = BlockedSiteNotice::kFade,
                                                                            .child = std::move(shown)})})})}),
    }});
  }

 private:
  void changed() {
    armHide();
    setState();
  }

  // A site is shown for the display time, then hidden unless another took its place.
  void armHide() {
    // Cancelling comes before the check for a site, so a cleared site leaves no timer running, and
    // any change, even of the same site, starts the display time afresh.
    _hideTimer.cancel();
    const std::optional<BlockedSite>& site = BlockedSiteNotices::instance().value();
    if (!site) return;
    // Copied so the callback can compare: if it was set for event 7 and the holder now has event
    // 8, nothing is hidden.
    const std::int64_t seq = site->seq;
    _hideTimer = toolkit::async::Timer(ui::WidgetsBinding::of(context()).executor(), widget().props.displayTime, [seq] {
      const std::optional<BlockedSite>& now = BlockedSiteNotices::instance().value();
      if (now && now->seq == seq) BlockedSiteNotices::instance().hide();
    });
  }

  toolkit::async::ListenerHandle _listening;
  toolkit::async::Timer _hideTimer;
};

}  // namespace

std::shared_ptr<ui::StateBase> BlockedSiteNotice::createState() const {
  return std::make_shared<BlockedSiteNoticeState>();
}

}  // namespace korvel::app
