/*
 * Shows the blocked sites and keeps the list current by polling. Opening the page starts the first
 * fetch, a repeating timer and a read of the notifications choice, and listens for account
 * changes. Each call to the service runs in a static coroutine that lets go of the state before it
 * waits, then writes its result only if the page is still mounted and the account scope it
 * captured still holds. The results land in a few fields, setState asks for a rebuild, and the
 * view is drawn from those fields alone, apart from the clock and the notification permission,
 * which are read while building.
 */
#include "app/pages/settings/blocked_sites/blocked_sites_page.h"

#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/features/blocked_sites/blocked_sites_empty.h"
#include "app/features/blocked_sites/blocked_sites_palette.h"
#include "app/features/blocked_sites/site_tile.h"
#include "app/models/blocked_site.h"
#include "app/pages/settings/blocked_sites/blocked_site_age.h"
#include "app/pages/settings/blocked_sites/open_location_split_editor.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/notifications/blocked/blocked_os_notifications.h"
#include "app/services/notifications/blocked/notices/blocked_os_text.h"
#include "app/services/notifications/scope/reminder_account.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/split_blocked_sites/split_blocked_sites.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/indicators.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/notice_impression.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/settings/settings_tiles.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/layout/single_child/safe_area.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace ui = toolkit::ui;

namespace {

// A value key compares by its string, so a test that builds a key from the same constant finds the
// control.
ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// The text styles made in this file all come from here, which keeps them on one font family.
ui::TextStyle style(double size, ui::Color colour, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = colour, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

// Both actions share one event and differ only in the action parameter. It is sent before the work
// starts, so a clear that later fails is recorded as well.
void recordAction(const char* action) {
  AppActionEvents::send(BlockedSitesPage::kActionEvent, {{"action", action}});
}

// Call this before the first co_await. Captured after the wait, the scope would describe whichever
// account is current by then, and the later isCurrent test could not notice a switch.
AccountRequestScope currentScope() { return captureAccountRequestScope(MyApiAccountClient::instance()); }

class BlockedSitesPageState final : public ui::State<BlockedSitesPage> {
 public:
  // Each accepted fetch replaces the whole list. It is empty before the first answer as well as
  // when nothing was blocked, so _loading and _availability are needed to tell these cases apart.
  std::vector<BlockedSite> sites;

  void initState() override {
    AppActionEvents::send("screen_view", {{"screen", BlockedSitesPage::kScreenName}}, true);
    // The timer and the listener get a weak reference, because a strong one in their callbacks
    // would keep a closed page's state alive for as long as the callbacks exist.
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    // Without this listener the previous account's sites would stay on screen until a later poll
    // answered.
    _accountListener = MyAPI::accountRevision().addScopedListener([weak] {
      if (auto self = alive(weak)) self->withdrawHistory();
    });
    // The timer first fires after a full interval, so the page would show its loading sign for 3 s
    // without this fetch. The coroutine handles the service's errors itself, hence the ignored
    // result.
    refresh(self()).ignore();
    // The interval is read once, here: a rebuild with another pollInterval leaves the running
    // timer as it is.
    _poll = async::Timer::periodic(ui::WidgetsBinding::of(context()).executor(), props().pollInterval, [weak] {
      if (auto self = alive(weak)) refresh(self).ignore();
    });
    // Asked once and not polled; afterwards the switch follows the changes made on this page.
    askNotificationsOn(self()).ignore();
  }

  // Stops new work from starting. Calls already waiting are not cancelled: they run on, find
  // through alive that the page is gone, and end without writing.
  void dispose() override {
    _poll.cancel();
    _accountListener.reset();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const auto& texts = ui::Localizations::of(context);
    ui::WidgetList actions;
    // This looks at the rows alone. A failed clear keeps the rows, so the button stays and the
    // user can try again.
    if (!sites.empty()) {
      actions.push_back(ui::TextButton::create(
          {.key = key(BlockedSitesPage::kClearKey),
           .onPressed = [this] { clearHistory(self()).ignore(); },
           .style = ui::ButtonStyle{.foregroundColor = BlockedSitesPalette::teal},
           .child = ui::Text::create({.data = texts.tr("blocked_sites_clear"),
                                      .style = style(14, BlockedSitesPalette::teal, ui::FontWeight::w700)})}));
    }
    // The column grows to kMaxContentWidth and is then centred: in a window 1200 wide it takes 820
    // and leaves 190 free on each side. The unbounded maximum height leaves the height to the
    // scroll view.
    ui::WidgetPtr content = ui::Align::create({
        .alignment = ui::Alignment::topCenter,
        .child = ui::ConstrainedBox::create({
            .constraints = ui::BoxConstraints(0, BlockedSitesPage::kMaxContentWidth, 0,
                                              std::numeric_limits<double>::infinity()),
            .child = ui::SingleChildScrollView::create({
                .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(16, 8, 16, 24)),
                .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                             .children = body(texts)}),
            }),
        }),
    });
    // Expanded gives the scrolling content the height left between the app bar and the bottom bar,
    // so the edit-rules button stays in view however long the list grows.
    return PrimaryBackground::create({.child = ui::Column::create({
        .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
        .children = {KorvelAppBar::create({.actions = std::move(actions),
                                           .title = AppBarTitleText::create({.text = texts.tr("blocked_sites_title")})}),
                     ui::Expanded::create({.child = std::move(content)}), bottomBar(texts)},
    })});
  }

 private:
  // Gives the state back, or null once it is destroyed or unmounted. Both tests are needed, since
  // a strong reference held elsewhere can keep an unmounted state in memory. The downcast relies
  // on callers passing only pointers taken from this class.
  static std::shared_ptr<BlockedSitesPageState> alive(const std::weak_ptr<ui::StateBase>& weak) {
    auto self = std::static_pointer_cast<BlockedSitesPageState>(weak.lock());
    return self && self->mounted() ? self : nullptr;
  }
  // Works only once a shared_ptr owns the state, so not from a constructor.
  std::shared_ptr<BlockedSitesPageState> self() {
    return std::static_pointer_cast<BlockedSitesPageState>(shared_from_this());
  }
  const BlockedSitesPageProps& props() const { return widget().props; }

  // ---- the history ----

  static async::Task<> refresh(std::shared_ptr<BlockedSitesPageState> self) {
    // The account, the notifications start and a weak reference are all taken before the wait and
    // tested after it. A fetch sent for one account at 3 s that answers after a switch at 4 s
    // therefore cannot fill the next account's list.
    const AccountRequestScope scope = currentScope();
    const BlockedOsStartPtr start = BlockedOsNotifications::current();
    const std::weak_ptr<ui::StateBase> weak = self;
    // The parameter lives in the coroutine's frame, so without this reset a slow fetch would keep
    // a closed page's state alive until it answered.
    self.reset();
    // Stays empty when the fetch throws, so a failed refresh also takes the earlier rows off the
    // page and the unavailable text appears in their place.
    std::vector<BlockedSite> fetched;
    std::string availability;
    try {
      async::Future<std::vector<BlockedSite>> fetching = SplitBlockedSites::fetch();
      fetched = co_await fetching;
      // An empty result alone does not say whether nothing was blocked or no history could be had.
      // The availability is read with no wait after the rows arrive, so the two belong together.
      availability = SplitBlockedSites::lastAvailability();
    } catch (const std::exception&) {
      availability = SplitBlockedSites::kUnavailable;
    }
    auto me = alive(weak);
    // A dropped answer changes nothing, not even _loading. The next poll fetches again under the
    // scope and start current at that time.
    if (!me || !scope.isCurrent() || BlockedOsNotifications::current() != start) co_return;
    // Rows, availability and loading change together with no wait between them, so a build cannot
    // pair new rows with an old availability.
    me->sites = std::move(fetched);
    me->_availability = std::move(availability);
    me->_loading = false;
    me->setState();
  }

  // Marks the history unavailable rather than available, because an available empty list would
  // claim that the new account had nothing blocked. Ending the loading state lets that text show
  // at once. No fetch starts here; the next poll brings the new account's rows.
  void withdrawHistory() {
    sites.clear();
    _loading = false;
    _availability = SplitBlockedSites::kUnavailable;
    setState();
  }

  static async::Task<> askNotificationsOn(std::shared_ptr<BlockedSitesPageState> self) {
    const AccountRequestScope scope = currentScope();
    const std::weak_ptr<ui::StateBase> weak = self;
    self.reset();
    bool on = true;
    try {
      async::Future<bool> asking = SplitBlockedSites::notificationsOn();
      on = co_await asking;
    } catch (const std::exception&) {
      // Without an answer the switch keeps the value it has, which is on for a newly opened page.
      // The history's availability is left alone, as the list comes from another call.
      co_return;
    }
    auto me = alive(weak);
    if (!me || !scope.isCurrent()) co_return;
    me->_notify = on;
    me->setState();
  }

  // Does not empty the list itself: after a successful clear it fetches again, so the page shows
  // what the service really holds. After a failure the rows stay.
  static async::Task<> clearHistory(std::shared_ptr<BlockedSitesPageState> self) {
    recordAction("clear_history");
    const AccountRequestScope scope = currentScope();
    const std::weak_ptr<ui::StateBase> weak = self;
    self.reset();
    // Carries the failure out of the catch block, so that the mounted and account tests below come
    // before either outcome is shown.
    bool failed = false;
    try {
      async::Future<void> clearing = SplitBlockedSites::clear();
      co_await clearing;
    } catch (const std::exception&) {
      failed = true;
    }
    auto me = alive(weak);
    if (!me || !scope.isCurrent()) co_return;
    if (failed) {
      // The notice appears only when there are no rows, since history_ draws a list whenever it
      // has one. The next accepted fetch overwrites this value.
      me->_availability = SplitBlockedSites::kUnavailable;
      me->setState();
      co_return;
    }
    // The refresh captures a scope of its own, and this task ends without waiting for it.
    refresh(me).ignore();
  }

  // The switch moves only after the choice is stored. Turning it on passes true while _notify
  // stays false during the wait; success then sets it to true, and a failure leaves it false.
  static async::Task<> switchNotifications(std::shared_ptr<BlockedSitesPageState> self, bool on) {
    // The choice is stored per account, so the reminder account's scope is captured here in place
    // of the API scope. Its mayStore is asked once the wait is over.
    const ReminderAccountScope scope = ReminderAccount::capture();
    const std::weak_ptr<ui::StateBase> weak = self;
    self.reset();
    bool failed = false;
    try {
      async::Future<void> setting = SplitBlockedSites::setNotifications(on);
      co_await setting;
    } catch (const std::exception&) {
      failed = true;
    }
    auto me = alive(weak);
    if (!me || !scope.mayStore()) co_return;
    if (failed) {
      me->_availability = SplitBlockedSites::kUnavailable;
    } else {
      me->_notify = on;
    }
    me->setState();
  }

  // Recorded first, so both ways to the rules are counted. The early return matters: without it a
  // page opened from the split editor would go back to it and then open a second one.
  void editRules() {
    recordAction("edit_rules");
    if (props().onEditRules) {
      props().onEditRules();
      return;
    }
    openLocationSplitEditor(context()).ignore();
  }

  // ---- the view ----

  ui::WidgetPtr text(std::string value, ui::TextStyle look, ui::KeyRef textKey = nullptr) {
    return ui::Text::create({.key = std::move(textKey), .data = std::move(value), .style = look});
  }

  ui::WidgetList body(const toolkit::l10n::Localizations& texts) {
    // history_ keeps references into this value while it builds, so it has to live until that call
    // returns.
    const BlockedOsText::History history = BlockedOsText::historyForLanguage(texts.languageCode());
    ui::WidgetList children;
    children.push_back(text(texts.tr("blocked_sites_intro"), style(14, KorvelPalette::muted)));
    children.push_back(ui::SizedBox::create({.height = 16}));
    children.push_back(history_(texts, history));
    children.push_back(ui::SizedBox::create({.height = 16}));
    children.push_back(httpsNote(texts));
    children.push_back(ui::SizedBox::create({.height = 16}));
    children.push_back(SettingsGroupCard::create({.children = {SettingsSwitchTile::create({
        .icon = AppIcons::bell,
        .title = texts.tr("blocked_sites_notify"),
        .subtitle = history.notifySubtitle,
        .switchKey = key(BlockedSitesPage::kNotifyKey),
        .value = _notify,
        .onChanged = [this](bool on) { switchNotifications(self(), on).ignore(); },
    })}}));
    // The start can be null, and then no button is added. The permission is read on each build, so
    // a change shows at the next rebuild, which every accepted fetch brings about.
    const BlockedOsStartPtr start = BlockedOsNotifications::current();
    if (start && start->notificationPermission() == "denied") {
      children.push_back(ui::SizedBox::create({.height = 8}));
      children.push_back(ui::Align::create({
          .alignment = ui::AlignmentDirectional::centerStart,
          .child = ui::TextButton::create({.key = key(BlockedSitesPage::kNotificationSettingsKey),
                                           // The system's notification settings: this desktop has none to open.
                                           .onPressed = [] {},
                                           .child = ui::Text::create({.data = texts.tr("notifications_settings_title"),
                                                                      .style = style(14, KorvelPalette::accent,
                                                                                     ui::FontWeight::w600)})}),
      }));
    }
    return children;
  }

  // The list, its empty state, or why there is none.
  ui::WidgetPtr history_(const toolkit::l10n::Localizations& texts, const BlockedOsText::History& history) {
    // Loading has to be tested first: before the first answer the list is empty and the
    // availability is pending, so the tests below would show the waiting text in place of the
    // loading sign.
    if (_loading) {
      return ui::Padding::create({.padding = ui::EdgeInsets::all(32),
                                  .child = ui::Center::create({.key = key(BlockedSitesPage::kLoadingKey),
                                                               .child = PrimaryLoading::create({})})});
    }
    if (sites.empty()) {
      // Only kAvailable lets an empty list mean that nothing was blocked. kPending gives the
      // waiting text, and every other value the unavailable text.
      if (_availability == SplitBlockedSites::kAvailable) return detail::Empty::create({.key = key(BlockedSitesPage::kEmptyKey)});
      const std::string& why = _availability == SplitBlockedSites::kPending ? history.waiting : history.unavailable;
      return NoticeImpression::create({
          .reason = "blocked_history_unavailable",
          .severity = "warning",
          .presentation = "inline",
          .screen = BlockedSitesPage::kScreenName,
          .identity = _availability,
          .child = ui::Padding::create({.padding = ui::EdgeInsets::symmetric({.vertical = 24}),
                                        .child = ui::Text::create({.key = key(BlockedSitesPage::kHistoryNoticeKey),
                                                                   .data = why,
                                                                   .style = style(14, KorvelPalette::caption),
                                                                   .textAlign = ui::TextAlign::center})}),
      });
    }
    // One reading of the clock serves all rows, so their ages are measured from the same moment.
    // It comes from the executor's clock, which lets tests run on virtual time. The ages advance
    // only when the page is rebuilt.
    const time::WallTime now = ui::WidgetsBinding::of(context()).executor().clock().wallNow();
    ui::WidgetList rows;
    for (const BlockedSite& site : sites) {
      // Keyed by seq so that a tile is matched to its event and not to its position: when event 3
      // arrives above 2 and 1, those two keep their tiles. The seq values in one list must differ.
      rows.push_back(detail::SiteTile::create({.key = ui::ValueKey<std::int64_t>::make(site.seq),
                                               .site = site,
                                               .age = blockedSiteAge(site.at, now, texts)}));
    }
    // A plain column builds every row at once; the list has no scrolling of its own and moves with
    // the rest of the page.
    return ui::Container::create({
        .key = key(BlockedSitesPage::kListKey),
        .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                        .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(16))},
        .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(rows)}),
    });
  }

  // The icon and the gap take 32 of the row's width and Expanded gives the text the rest, so a
  // long note wraps. Start alignment keeps the lock beside its first line.
  ui::WidgetPtr httpsNote(const toolkit::l10n::Localizations& texts) {
    return ui::Container::create({
        .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(14)),
        .decoration = ui::BoxDecoration{
            .color = KorvelPalette::darkSurface,
            .border = ui::Border::all(ui::BorderSide{.color = KorvelPalette::muted.withOpacity(0.25), .width = 1}),
            .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
        .child = ui::Row::create({
            .crossAxisAlignment = ui::CrossAxisAlignment::start,
            .children = {ui::Icon::create({.icon = AppIcons::lock, .size = 20, .color = KorvelPalette::caption}),
                         ui::SizedBox::create({.width = 12}),
                         ui::Expanded::create({.child = text(texts.tr("blocked_sites_https_note"),
                                                             style(13, KorvelPalette::muted))})},
        }),
    });
  }

  ui::WidgetPtr bottomBar(const toolkit::l10n::Localizations& texts) {
    const std::string label = texts.tr("blocked_sites_edit_rules");
    // The infinite width asks for all there is and the constraint caps it: a window 400 wide gives
    // a button of 368 after the side padding, one 1000 wide gives 760. Equal minimum and maximum
    // heights fix it at 52. A label too long for one line ends in an ellipsis.
    return ui::SafeArea::create({
        .top = false,
        .child = ui::Padding::create({
            .padding = ui::EdgeInsets::fromLTRB(16, 8, 16, 16),
            .child = ui::Center::create({.heightFactor = 1,
                                         .child = ui::ConstrainedBox::create({
                                             .constraints = ui::BoxConstraints(0, BlockedSitesPage::kMaxButtonWidth,
                                                                               BlockedSitesPage::kButtonHeight,
                                                                               BlockedSitesPage::kButtonHeight),
                                             .child = ui::SizedBox::create({
                                                 .width = std::numeric_limits<double>::infinity(),
                                                 .child = ui::FilledButton::create({
                                                     .key = key(BlockedSitesPage::kEditRulesKey),
                                                     .onPressed = [this] { editRules(); },
                                                     .style = ui::ButtonStyle{.backgroundColor = KorvelPalette::accentFace,
                                                                              .foregroundColor = KorvelPalette::white,
                                                                              .cornerRadius = 14},
                                                     .child = ui::Row::create({
                                                         .mainAxisAlignment = ui::MainAxisAlignment::center,
                                                         .children = {ui::Icon::create({.icon = AppIcons::alternateRoute,
                                                                                        .size = 20,
                                                                                        .color = KorvelPalette::white}),
                                                                      ui::SizedBox::create({.width = 10}),
                                                                      ui::Flexible::create({.child = ui::Text::create({
                                                                          .data = label,
                                                                          .style = style(16, KorvelPalette::white,
                                                                                         ui::FontWeight::w700),
                                                                          .maxLines = 1,
                                                                          .overflow = ui::TextOverflow::ellipsis})})},
                                                     }),
                                                 }),
                                             }),
                                         })}),
        }),
    });
  }

  // Never set back to true, so later polls leave the current rows on screen while they wait.
  bool _loading = true;
  // Shown as on until the stored choice has been read.
  bool _notify = true;
  // Mostly the outcome of the last accepted fetch, but a failed clear, a failed switch and an
  // account change set it too.
  std::string _availability = SplitBlockedSites::kPending;
  async::Timer _poll;
  async::ListenerHandle _accountListener;
};

}  // namespace

// The state must be made as a shared_ptr, because initState and self() take weak and shared
// references from it.
std::shared_ptr<ui::StateBase> BlockedSitesPage::createState() const { return std::make_shared<BlockedSitesPageState>(); }

}  // namespace korvel::app
