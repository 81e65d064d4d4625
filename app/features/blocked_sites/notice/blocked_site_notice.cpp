#include "app/features/blocked_sites/notice/blocked_site_notice.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/features/blocked_sites/blocked_site_banner.h"
#include "app/models/blocked_site.h"
#include "app/services/api/my_api.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/notifications/blocked/blocked_os_notifications.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/split_blocked_sites/blocked_site_notice_gate.h"
#include "app/services/split_blocked_sites/split_blocked_sites.h"
#include "app/utils/navigation/app_routes.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_switcher.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding_observer.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/layout/single_child/safe_area.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace ui = toolkit::ui;

namespace {

const std::optional<std::string>& runningServiceId() { return MyVPN::state().activeServiceId; }

void recordAction(const char* action) {
  json::Json properties = json::Json::object();
  properties["action"] = action;
  if (const std::optional<std::string>& service = runningServiceId()) properties["service_id"] = *service;
  AppActionEvents::send(BlockedSiteNotice::kActionEvent, properties);
}

class BlockedSiteNoticeState final : public ui::State<BlockedSiteNotice>, public ui::WidgetsBindingObserver {
 public:
  void initState() override {
    ui::WidgetsBinding& binding = ui::WidgetsBinding::of(context());
    _binding = &binding;
    binding.addObserver(this);
    _gate = std::make_unique<BlockedSiteNoticeGate>(binding.executor().clock());
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    auto stale = [weak] {
      if (auto self = alive(weak)) self->withdrawStale();
    };
    _accountListener = MyAPI::accountRevision().addScopedListener(stale);
    _availabilityListener = BlockedOsNotifications::availability().addScopedListener(stale);
    _poll = async::Timer::periodic(binding.executor(), widget().props.interval, [weak] {
      if (auto self = alive(weak)) check(self).ignore();
    });
  }

  void dispose() override {
    if (_binding != nullptr) _binding->removeObserver(this);
    _accountListener.reset();
    _availabilityListener.reset();
    _poll.cancel();
    _hide.cancel();
  }

  void didChangeAppLifecycleState(ui::AppLifecycleState state) override {
    _foreground = state == ui::AppLifecycleState::resumed;
  }

  ui::WidgetPtr build(ui::BuildContext&) override {
    ui::WidgetPtr child = widget().props.child ? widget().props.child : ui::SizedBox::shrink();
    ui::WidgetPtr shown = ui::SizedBox::shrink(nullptr, ui::ValueKey<std::string>::make("no-blocked-site"));
    if (_shown) {
      const std::weak_ptr<ui::StateBase> weak = weak_from_this();
      shown = BlockedSiteBanner::create({.key = ui::ValueKey<std::int64_t>::make(_shown->seq),
                                          .site = *_shown,
                                          .onOpen = [weak] {
                                            if (auto self = alive(weak)) self->open();
                                          },
                                          .onClose = [weak] {
                                            if (auto self = alive(weak)) self->close();
                                          }});
    }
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
  static std::shared_ptr<BlockedSiteNoticeState> alive(const std::weak_ptr<ui::StateBase>& weak) {
    auto self = std::static_pointer_cast<BlockedSiteNoticeState>(weak.lock());
    return self && self->mounted() ? self : nullptr;
  }
  std::shared_ptr<BlockedSiteNoticeState> self() {
    return std::static_pointer_cast<BlockedSiteNoticeState>(shared_from_this());
  }

  void freshGate() { _gate = std::make_unique<BlockedSiteNoticeGate>(_binding->executor().clock()); }

  void setShown(std::optional<BlockedSite> site) {
    _shown = std::move(site);
    setState();
  }

  static async::Task<> check(std::shared_ptr<BlockedSiteNoticeState> self) {
    if (self->_checking || !self->_foreground || !runningServiceId()) co_return;
    const BlockedOsStartPtr start = BlockedOsNotifications::current();
    if (start != self->_start) {
      self->_start = start;
      self->freshGate();
      self->_hide.cancel();
      self->setShown(std::nullopt);
    }
    const bool wasCurrent = BlockedOsNotifications::isCurrentReceipt(start);
    const std::weak_ptr<ui::StateBase> weak = self;
    self->_checking = true;
    // Clears the flag however the check ends, also when the notice went away meanwhile.
    struct Done {
      std::shared_ptr<BlockedSiteNoticeState> state;
      ~Done() {
        if (state) state->_checking = false;
      }
    } done{self};
    self.reset();
    async::Future<std::vector<BlockedSite>> fetching = SplitBlockedSites::fetch();
    const std::vector<BlockedSite> sites = co_await fetching;
    if (wasCurrent && !BlockedOsNotifications::isCurrentReceipt(start)) co_return;
    if (!runningServiceId()) co_return;
    std::optional<BlockedSite> next = done.state->_gate->next(sites);
    if (!next || !alive(weak)) co_return;
    async::Future<bool> asking = SplitBlockedSites::notificationsOn();
    const bool on = co_await asking;
    if (!on) co_return;
    if (wasCurrent && !BlockedOsNotifications::isCurrentReceipt(start)) co_return;
    auto me = alive(weak);
    if (!me) co_return;
    me->setShown(std::move(next));
    me->armHide();
  }

  void armHide() {
    _hide.cancel();
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    _hide = async::Timer(_binding->executor(), BlockedSiteNotice::kShowFor, [weak] {
      if (auto self = alive(weak)) self->setShown(std::nullopt);
    });
  }

  void withdrawStale() {
    if (!_start || BlockedOsNotifications::isCurrentReceipt(_start)) return;
    _hide.cancel();
    freshGate();
    if (_shown) setShown(std::nullopt);
  }

  void open() {
    recordAction("open");
    _hide.cancel();
    setShown(std::nullopt);
    const ui::GlobalKeyRef& key = widget().props.navigatorKey;
    ui::NavigatorState* navigator = key ? key->currentState<ui::NavigatorState>() : nullptr;
    if (navigator == nullptr) return;
    AppRoutes::push(*navigator, app_route::blockedSites).ignore();
  }

  void close() {
    recordAction("close");
    _hide.cancel();
    setShown(std::nullopt);
  }

  ui::WidgetsBinding* _binding = nullptr;
  std::unique_ptr<BlockedSiteNoticeGate> _gate;
  BlockedOsStartPtr _start;
  async::Timer _poll;
  async::Timer _hide;
  std::optional<BlockedSite> _shown;
  bool _foreground = true;
  bool _checking = false;
  async::ListenerHandle _accountListener;
  async::ListenerHandle _availabilityListener;
};

}  // namespace

std::shared_ptr<ui::StateBase> BlockedSiteNotice::createState() const { return std::make_shared<BlockedSiteNoticeState>(); }

}  // namespace korvel::app
