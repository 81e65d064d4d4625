/*
 * Builds the inbox page: announcements, reminders and server notifications merged into one list
 * with filter chips, a mark-all button and a second view of hidden rows. The visible rows live in
 * shared stores; the page listens to them, rebuilds on a change and computes its rows afresh in
 * each build, while the hidden rows are fetched in pages and kept in the page state. Slow work
 * runs in static coroutines that hold the state by shared pointer, note a counter and, where the
 * account matters, a request scope before waiting, and drop their result if either has moved on.
 * An account change raises those counters and clears what belongs to the old account. Failures end
 * in snack bars that carry a test of whether they still apply.
 */
#include "app/pages/announcements/announcements_page.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/features/business/business_reply_notices.h"
#include "app/pages/announcements/filters/inbox_filter.h"
#include "app/pages/business/business_page.h"
#include "app/pages/announcements/icons/inbox_glyphs.h"
#include "app/pages/announcements/mark_all/inbox_mark_all_button.h"
#include "app/pages/announcements/notices/notice_text.h"
#include "app/pages/announcements/open/inbox_open.h"
#include "app/pages/announcements/rows/inbox_card.h"
#include "app/pages/announcements/rows/inbox_entry.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/notifications/inbox/announcements.h"
#include "app/services/notifications/inbox/inbox_mark_all.h"
#include "app/services/notifications/inbox/inbox_sync.h"
#include "app/services/notifications/inbox/server_notifications.h"
#include "app/services/notifications/reminders/reminder_log.h"
#include "app/services/notifications/server_calls/inbox_calls.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/utils/dates/service_dates.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/business/business_invitation_strip_view.h"
#include "app/widgets/indicators.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/notice_impression.h"
#include "app/widgets/pressable.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/texts.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/refresh_indicator/refresh_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/builders/layout_builder.h"
#include "platform/toolkit/ui/widgets/framework/global_key.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/modal_route.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/scroll/lists/list_view.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr const char* kOpenedEvent = "inbox_opened";
constexpr const char* kHideEvent = "inbox_item_hide_submitted";
// The "hidden" snack bar stays until it is used or dismissed.
constexpr std::chrono::hours kPersistent{24 * 365};

ui::KeyRef key(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

// Reads the clock of the current executor when there is one and falls back to the system clock
// otherwise, so code run on an executor with its own clock sees reminders become due by that
// clock.
time::WallTime wallNow() {
  const toolkit::async::Executor* executor = toolkit::async::Executor::current();
  return executor ? executor->clock().wallNow() : time::SystemClock::instance().wallNow();
}

// Take the scope before a wait and test it with isCurrent() after it. A scope captured after the
// wait would belong to whichever account is signed in by then and could not reveal a change.
AccountRequestScope captureScope() { return captureAccountRequestScope(MyApiAccountClient::instance()); }

// Turns a failed future into a plain value, so the caller has one path after the wait: settled(f,
// false) gives false both when f yields false and when it throws. The future is taken by value, so
// the coroutine frame owns it while suspended.
template <class T>
Task<T> settled(Future<T> step, T otherwise) {
  try {
    co_return co_await step;
  } catch (...) {
    co_return otherwise;
  }
}

// State of the page. Callbacks handed to widgets, listeners and snack bars hold it weakly and
// check that it still exists, while a running coroutine holds it strongly. Members therefore stay
// valid after a wait, but the page may be unmounted by then, so mounted() has to be tested before
// setState or context().
class AnnouncementsPageState final : public ui::State<AnnouncementsPage> {
 public:
  using Self = std::shared_ptr<AnnouncementsPageState>;

  void initState() override {
    AppActionEvents::send(kOpenedEvent, {{"via", "app_inbox"}});
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    // One closure serves the five stores below. It carries no data, because build reads the stores
    // again, and it does nothing once the state is gone or unmounted.
    auto redraw = [weak] {
      if (auto self = weak.lock(); self && self->mounted()) self->setState();
    };
    _listeners.push_back(Announcements::items().addScopedListener(redraw));
    _listeners.push_back(Announcements::unread().addScopedListener(redraw));
    _listeners.push_back(ServerNotifications::items().addScopedListener(redraw));
    _listeners.push_back(ServerNotifications::unread().addScopedListener(redraw));
    _listeners.push_back(ReminderLog::items().addScopedListener(redraw));
    // An account change needs more than a redraw. mounted() is not tested here because
    // accountChanged has to raise its counters even when the page is no longer mounted.
    _listeners.push_back(MyAPI::accountRevision().addScopedListener([weak] {
      if (auto self = std::static_pointer_cast<AnnouncementsPageState>(weak.lock())) self->accountChanged();
    }));
    load(self()).ignore();
  }

  // Drops the listener handles taken in initState. Coroutines that are still running are not
  // stopped here; they find mounted() false when they resume and leave the screen alone.
  void dispose() override { _listeners.clear(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    // Kept for code that runs outside build, such as routeCurrent and markAllRead. The pointer is
    // weak, so the page does not keep its own route alive.
    if (ui::ModalRoute* route = ui::ModalRoute::of(context)) _route = route->weak_from_this();
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const std::vector<InboxEntry> rows = entries();
    ui::WidgetPtr body;
    // The spinner replaces the list only while there is nothing to show. A reload with rows
    // present leaves them on screen.
    if (_loading && rows.empty()) {
      body = ui::Center::create({.child = PrimaryLoading::create({})});
    } else {
      body = content(context, texts, rows);
    }
    // The messenger wraps the page's own content and is found through _messengerKey, so methods
    // outside build can show snack bars without a context below it.
    return ui::SnackBarMessenger::create(
        {.key = _messengerKey,
         .child = PrimaryBackground::create(
             {.type = BgType::simple,
              .child = ui::Column::create(
                  {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                   .children = {KorvelAppBar::create({.title = AppBarTitleText::create({.text = texts.tr("announcements_title")})}),
                                ui::Expanded::create({.child = std::move(body)})}})})});
  }

 private:
  Self self() { return std::static_pointer_cast<AnnouncementsPageState>(shared_from_this()); }

  // ---- rows ----

  std::vector<InboxEntry> entries() const {
    // The result is a snapshot for one build. The current time goes in along with the stores, so
    // the same stores can give different rows later on.
    return inboxEntries({.announcements = Announcements::items().value(),
                         .reminders = ReminderLog::items().value(),
                         .notifications = ServerNotifications::items().value(),
                         .hiddenView = _hiddenView,
                         .hiddenRows = _hiddenRows,
                         .now = wallNow()});
  }

  int countFor(const std::vector<InboxEntry>& rows, InboxFilter filter) const {
    // Zero means no badge in chips(), so the hidden view shows its filters without unread counts.
    return _hiddenView ? 0 : unreadCountFor(rows, filter);
  }

  // Decides whether mark-all has anything to do. The two stores with an unread counter are asked
  // first; reminders have none here and are scanned. A reminder counts only if it is delivered by
  // now, not hidden and not read, so one due in an hour does not enable the button yet.
  bool somethingUnread() const {
    if (Announcements::unread().value() > 0 || ServerNotifications::unread().value() >= 1) return true;
    const time::WallTime now = wallNow();
    for (const LoggedReminder& r : ReminderLog::items().value()) {
      if (r.delivered(now) && !r.hidden && !r.readAt) return true;
    }
    return false;
  }

  // ---- screen ----

  ui::WidgetPtr content(ui::BuildContext& context, const toolkit::l10n::Localizations& texts,
                        const std::vector<InboxEntry>& rows) {
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    // Makes a button callback from a member function. The weak pointer and the mounted test let a
    // late press after the page has closed do nothing.
    auto later = [weak](void (AnnouncementsPageState::*member)()) {
      return [weak, member] {
        if (auto s = std::static_pointer_cast<AnnouncementsPageState>(weak.lock()); s && s->mounted()) (s.get()->*member)();
      };
    };
    ui::WidgetList top;
    if (!_hiddenView) {
      // The company strips follow the business state themselves; neither counts for mark-all.
      top.push_back(BusinessInvitationStripView::create(
          {.padding = ui::EdgeInsets::fromLTRB(20, 8, 20, 0), .onOpen = BusinessPage::open}));
      top.push_back(BusinessReplyNotices::create({.padding = ui::EdgeInsets::fromLTRB(20, 8, 20, 0)}));
      // An empty function is passed as onPressed when this is false. Including _markAllRunning
      // blocks a second press while the first run is waiting; markAllRead checks the same flag
      // again for itself.
      const bool canMarkAll = MyAPI::hasAccessToken() && somethingUnread() && !_markAllRunning;
      top.push_back(ui::Align::create(
          {.alignment = ui::AlignmentDirectional::centerEnd,
           .child = InboxMarkAllButton::create(
               {.running = _markAllRunning,
                .onPressed = canMarkAll ? later(&AnnouncementsPageState::markAllTapped) : std::function<void()>{}})}));
    }
    top.push_back(ui::Align::create(
        {.alignment = ui::AlignmentDirectional::centerStart,
         .child = ui::TextButton::create(
             {.key = key(AnnouncementsPage::kHiddenToggleKey),
              .onPressed = later(&AnnouncementsPageState::toggleView),
              .child = ui::Row::create(
                  {.mainAxisSize = ui::MainAxisSize::min,
                   .children = {ui::Icon::create({.icon = _hiddenView ? inbox_glyphs::notifications : inbox_glyphs::visibilityOff,
                                                  .size = 18,
                                                  .color = KorvelPalette::caption}),
                                ui::SizedBox::create({.width = 8}),
                                ui::Text::create({.data = texts.tr(_hiddenView ? "inbox_visible_list" : "inbox_hidden_list"),
                                                  .style = ui::TextStyle{.color = KorvelPalette::caption, .fontSize = 14}})}})})}));
    top.push_back(chips(context, texts, rows));
    // The button depends on the last page that loaded. During a load it stays in place but gets an
    // empty callback, since a second tap would ask for the same page again and make the first
    // answer stale.
    if (_hiddenView && _hiddenHasMore) {
      top.push_back(ui::Align::create(
          {.alignment = ui::AlignmentDirectional::centerStart,
           .child = ui::TextButton::create(
               {.key = key(AnnouncementsPage::kLoadMoreKey),
                .onPressed = _loading ? std::function<void()>{} : later(&AnnouncementsPageState::loadNextHidden),
                .child = ui::Text::create({.data = texts.tr("inbox_load_more"),
                                           .style = ui::TextStyle{.color = KorvelPalette::caption, .fontSize = 14}})})}));
    }

    // Only the cards are filtered. chips() got the full rows, so the counts on the other chips
    // stay the same whichever filter is selected.
    const std::vector<InboxEntry> visible = filteredEntries(rows, _filter);
    ui::WidgetPtr list;
    if (!visible.empty()) {
      const std::string locale = serviceDateLocale(texts);
      ui::WidgetList cards;
      for (const InboxEntry& row : visible) {
        // A row is busy from the start of a hide or restore until its newest request is answered
        // or the account changes. cardTapped and toggleTapped lead to the same check, so the flag
        // governs behaviour as well as looks.
        const bool busy = _busy.contains(row.identity());
        cards.push_back(inboxCard(context, {.entry = row,
                                            .hiddenView = _hiddenView,
                                            .busy = busy,
                                            .locale = locale,
                                            .onTap = [weak, row] {
                                              // The callback owns a copy of the row, because the
                                              // vector built for this build is gone by the time of
                                              // a tap.
                                              if (auto s = std::static_pointer_cast<AnnouncementsPageState>(weak.lock()))
                                                s->cardTapped(row);
                                            },
                                            .onToggle = [weak, row] {
                                              if (auto s = std::static_pointer_cast<AnnouncementsPageState>(weak.lock()))
                                                s->toggleTapped(row);
                                            }}));
      }
      list = ui::ListView::create({.key = key(AnnouncementsPage::kListKey),
                                   .padding = ui::EdgeInsets::fromLTRB(20, 4, 20, 24),
                                   .children = std::move(cards)});
    } else {
      ui::WidgetPtr empty = ui::Center::create(
          {.child = ui::Padding::create(
               {.padding = ui::EdgeInsets::symmetric({.horizontal = 32}),
                .child = ui::Column::create(
                    {.mainAxisSize = ui::MainAxisSize::min,
                     .children = {ui::Icon::create({.icon = inboxFilterIcon(_filter), .size = 40, .color = KorvelPalette::dimCaption}),
                                  ui::SizedBox::create({.height = 12}),
                                  BodySimpleText::create({.key = key(AnnouncementsPage::kEmptyKey),
                                                          .text = texts.tr(_hiddenView ? "inbox_hidden_empty" : "announcements_empty"),
                                                          .color = KorvelPalette::dimCaption})}})})});
      // In a scroll view of the list's height, so the empty state can be pulled too.
      list = ui::LayoutBuilder::create({.builder = [empty](ui::BuildContext&, const ui::BoxConstraints& c) -> ui::WidgetPtr {
        return ui::SingleChildScrollView::create(
            {.child = ui::ConstrainedBox::create({.constraints = {.minHeight = c.maxHeight}, .child = empty})});
      }});
    }
    // Pulling the list (or the empty state) down runs the page's load again.
    top.push_back(ui::Expanded::create({.child = ui::RefreshIndicator::create(
                                            {.onRefresh = [weak]() -> Future<void> {
                                               auto s = std::static_pointer_cast<AnnouncementsPageState>(weak.lock());
                                               // The refresh indicator needs a future in every
                                               // case, so a page that is already gone hands back
                                               // one that is complete.
                                               if (!s || !s->mounted()) return toolkit::async::makeReadyFuture();
                                               return load(s).future();
                                             },
                                             .color = KorvelPalette::accent,
                                             .backgroundColor = KorvelPalette::darkSurface,
                                             .child = std::move(list)})}));
    return ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(top)});
  }

  ui::WidgetPtr chips(ui::BuildContext& context, const toolkit::l10n::Localizations& texts, const std::vector<InboxEntry>& rows) {
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    ui::WidgetList children;
    for (const InboxFilter filter : kInboxFilters) {
      // Counted per filter over all rows. With 3 unread rows under this filter the chip gets a
      // badge reading 3; with none the badge and its spacing are left out.
      const int count = countFor(rows, filter);
      const bool selected = filter == _filter;
      const ui::Color color = selected ? KorvelPalette::white : KorvelPalette::muted;
      ui::WidgetList label{ui::Icon::create({.icon = inboxFilterIcon(filter), .size = 16, .color = color}),
                           ui::SizedBox::create({.width = 6}),
                           ui::Text::create({.data = texts.tr(InboxFilterCopy::label(filter)),
                                             .style = ui::TextStyle{.color = color, .fontSize = 13}})};
      if (count > 0) {
        label.push_back(ui::SizedBox::create({.width = 6}));
        label.push_back(ui::Container::create(
            {.padding = ui::EdgeInsets::symmetric({.horizontal = 6, .vertical = 1}),
             .decoration = ui::BoxDecoration{.color = KorvelPalette::accent, .borderRadius = ui::BorderRadius::circular(8)},
             .child = ui::Text::create({.data = std::to_string(count),
                                        .style = ui::TextStyle{.color = KorvelPalette::white, .fontSize = 11}})}));
      }
      // A chip of its own rather than the toolkit's: it takes the remote control's focus
      // and the shared focus ring like the cards.
      ui::WidgetPtr chip = ui::Container::create(
          {.padding = ui::EdgeInsets::symmetric({.horizontal = 12, .vertical = 7}),
           .decoration = ui::BoxDecoration{.color = selected ? std::optional(KorvelPalette::mutedBlue.withAlpha(0x55)) : std::nullopt,
                                           .border = ui::Border::all({.color = selected ? KorvelPalette::mutedBlue : KorvelPalette::dimCaption,
                                                                      .width = 1}),
                                           .borderRadius = ui::BorderRadius::circular(16)},
           .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min, .children = std::move(label)})});
      children.push_back(ui::Padding::create(
          {.padding = ui::EdgeInsetsDirectional::only({.end = 8}),
           .child = ui::KeyedSubtree::create(
               {.key = key(std::string(AnnouncementsPage::kFilterKeyPrefix) + std::string(inboxFilterName(filter))),
                .child = pressable({.onPressed =
                                        [weak, filter] {
                                          // Changing the filter loads nothing: the rebuild filters
                                          // the rows already held, in the visible and the hidden
                                          // view alike.
                                          if (auto s = std::static_pointer_cast<AnnouncementsPageState>(weak.lock()); s && s->mounted())
                                            s->setState([&] { s->_filter = filter; });
                                        },
                                    .ringRadius = 16},
                                   std::move(chip))})}));
    }
    // Right to left, the row starts at the right edge and scrolls towards the left.
    const bool rtl = ui::Directionality::maybeOf(context).value_or(ui::TextDirection::ltr) == ui::TextDirection::rtl;
    return ui::SingleChildScrollView::create(
        {.scrollDirection = ui::Axis::horizontal,
         .reverse = rtl,
         .padding = ui::EdgeInsets::symmetric({.horizontal = 20, .vertical = 6}),
         .child = ui::Row::create({.children = std::move(children)})});
  }

  // ---- snack bars ----

  ui::SnackBarMessengerState* messenger() const { return _messengerKey->currentState<ui::SnackBarMessengerState>(); }

  // Looks the text up at the moment of the call, which needs a mounted state. Callers check
  // mounted() after a wait before they get here.
  std::string tr(const std::string& k) { return ui::Localizations::of(context()).tr(k); }

  void snack(const std::string& textKey) {
    if (ui::SnackBarMessengerState* m = messenger()) {
      m->showSnackBar({.key = key(AnnouncementsPage::kSnackBarKey), .content = ui::Text::create({.data = tr(textKey)})}).ignore();
    }
  }

  // Shows an error together with the means to judge it later. The occurrence tells two failures
  // with the same text apart: a hidden page load under account revision 4 with counter 7 is "4:7",
  // the third mark-all is "mark-all:3". The current test is handed on and can run long after this
  // call, so it must hold the state weakly.
  void errorSnack(const std::string& textKey, const std::string& occurrence, std::function<bool()> current) {
    ui::SnackBarMessengerState* m = messenger();
    if (m == nullptr) return;
    m->showSnackBar({.key = key(AnnouncementsPage::kSnackBarKey),
                     .content = NoticeImpression::create({.reason = textKey,
                                                          .severity = "error",
                                                          .presentation = "snackbar",
                                                          .screen = std::string(AnnouncementsPage::kScreenName),
                                                          .identity = occurrence,
                                                          .isStillCurrent = std::move(current),
                                                          .child = ui::Text::create({.data = tr(textKey)})})})
        .ignore();
  }

  // False when the route has been destroyed or was never recorded, as well as when another route
  // is on top.
  bool routeCurrent() const {
    const std::shared_ptr<ui::Route> route = _route.lock();
    return route && route->isCurrent();
  }

  // ---- load ----

  static Task<void> load(Self self) {
    // All three restores are requested before the first wait, so they can overlap. Each is then
    // awaited through quietly, so one unreadable source does not keep the other two or the refresh
    // from running.
    Future<void> reminders = ReminderLog::restore();
    Future<void> notifications = ServerNotifications::restore();
    Future<void> announcements = Announcements::restore();
    co_await quietly(std::move(reminders));
    co_await quietly(std::move(notifications));
    co_await quietly(std::move(announcements));
    // Numbered after the restores, just before the refresh. If two loads overlap, the one that
    // gets here later has the higher number, and a failure notice of the earlier one stops being
    // current.
    const int loadNumber = ++self->_loadCounter;
    co_await quietly(InboxSync::refresh());
    // The failure is reported only while this page is on top; a user who has moved on to another
    // route gets no notice from here.
    if (InboxSync::lastRefreshFailed() && self->mounted() && self->routeCurrent()) self->refreshFailedSnack(loadNumber);
    // In the hidden view a pull or a retry also reads the hidden list again from its first page,
    // since InboxSync::refresh is not what fills _hiddenRows.
    if (self->_hiddenView && self->mounted()) co_await loadHidden(self, false);
    if (self->mounted()) self->setState([&] { self->_loading = false; });
  }

  // The backend gave no list: the rows stay as they were, and the user may ask again.
  void refreshFailedSnack(int loadNumber) {
    // The notice applies to one load under one account. With revision 2 and load 5 its identity is
    // "2:load:5"; a retry raises _loadCounter to 6, and the test below then returns false for the
    // old notice.
    ui::SnackBarMessengerState* m = messenger();
    if (m == nullptr) return;
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    const int revision = MyAPI::accountRevision().value();
    const auto current = [weak, revision, loadNumber] {
      auto s = std::static_pointer_cast<AnnouncementsPageState>(weak.lock());
      return s && s->mounted() && s->routeCurrent() && s->_loadCounter == loadNumber &&
             MyAPI::accountRevision().value() == revision;
    };
    m->showSnackBar({.key = key(AnnouncementsPage::kSnackBarKey),
                     .content = NoticeImpression::create({.reason = "inbox_refresh_failed",
                                                          .severity = "error",
                                                          .presentation = "snackbar",
                                                          .screen = std::string(AnnouncementsPage::kScreenName),
                                                          .identity = std::to_string(revision) + ":load:" +
                                                                      std::to_string(loadNumber),
                                                          .isStillCurrent = current,
                                                          .child = ui::Text::create({.data = tr("inbox_refresh_failed")})}),
                     .duration = kPersistent,
                     .actionLabel = tr("retry"),
                     .onAction = [weak] {
                       auto s = std::static_pointer_cast<AnnouncementsPageState>(weak.lock());
                       // Retry runs the whole load, restores included, and a further failure shows
                       // a new notice with a new number.
                       if (s && s->mounted()) load(s).future().ignore();
                     }})
        .ignore();
  }

  // Awaits a step whose failure must not stop the caller. The exception is swallowed, so a caller
  // that wants to report trouble has to ask elsewhere, as load does with lastRefreshFailed().
  static Task<void> quietly(Future<void> step) {
    try {
      co_await step;
    } catch (...) {
      // A source that could not be read keeps what it shows.
    }
  }

  // ---- hidden pages ----

  void toggleView() {
    setState([&] { _hiddenView = !_hiddenView; });
    // Each switch into the hidden view reads page 0 again. Rows held from before stay on screen
    // until the answer replaces them. Switching back needs no request, because the visible rows
    // come from the stores.
    if (_hiddenView) loadHidden(self(), false).ignore();
  }

  void loadNextHidden() { loadHidden(self(), true).ignore(); }

  static Task<void> loadHidden(Self self, bool next) {
    const AccountRequestScope scope = captureScope();
    // Only the newest load may write its result. If load 7 is waiting when load 8 starts, 7 finds
    // the counter at 8 and returns without touching the rows.
    const int h = ++self->_hiddenCounter;
    self->setState([&] { self->_loading = true; });
    // After page 2 the next request is for page 3. _hiddenPage moves only on success, so a failed
    // request for page 3 is repeated as page 3 on the next tap.
    const int page = next ? self->_hiddenPage + 1 : 0;
    const std::string language = ui::Localizations::of(self->context()).locale().language();
    std::optional<HiddenInboxPage> got;
    try {
      got = co_await fetchHiddenInbox(scope.expectedAccountRevision(), language, page);
    } catch (...) {
      got.reset();
    }
    // A dropped load leaves _loading as it is, because the flag now belongs to whatever raised the
    // counter: a newer load clears it at its own end, and accountChanged clears it directly.
    if (!self->mounted() || !scope.isCurrent() || self->_hiddenCounter != h) co_return;
    const int revision = scope.expectedAccountRevision();
    self->setState([&] {
      self->_loading = false;
      // After a failure only _loading changes; the rows, the page number and _hiddenHasMore still
      // describe the last good answer.
      if (!got) return;
      // A next page is appended to the rows already held, while page 0 starts from an empty list
      // and so replaces all pages loaded before. Within a page the announcements are added before
      // the notifications.
      std::vector<InboxEntry> rows = next ? self->_hiddenRows : std::vector<InboxEntry>{};
      for (const Announcement& a : got->announcements) rows.push_back(InboxEntry::announcement(a));
      for (const ServerNotification& n : got->notifications) rows.push_back(InboxEntry::notification(n));
      self->_hiddenRows = std::move(rows);
      self->_hiddenPage = page;
      self->_hiddenHasMore = got->hasMore;
    });
    if (!got) {
      const std::weak_ptr<ui::StateBase> weak = self;
      self->errorSnack("inbox_hidden_load_failed", std::to_string(revision) + ":" + std::to_string(h), [weak, scope, h] {
        auto s = std::static_pointer_cast<AnnouncementsPageState>(weak.lock());
        return s && s->mounted() && s->routeCurrent() && scope.isCurrent() && s->_hiddenCounter == h;
      });
    }
  }

  // ---- hide, undo, restore ----

  int beginIntent(const std::string& identity) { return ++_intents[identity]; }

  // Tells whether an action may still change the page. accountChanged empties the map and numbers
  // then start again at 1, so a matching number alone proves nothing across accounts; the scope is
  // tested as well. find is used so that asking does not create an entry.
  bool intentCurrent(const AccountRequestScope& scope, const std::string& identity, int intent) const {
    const auto found = _intents.find(identity);
    return mounted() && scope.isCurrent() && found != _intents.end() && found->second == intent;
  }

  // The form of intentCurrent for a notice that outlives the coroutine: it holds the state weakly
  // and also requires the page to be the current route.
  std::function<bool()> actionTest(const AccountRequestScope& scope, const std::string& identity, int intent) {
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    return [weak, scope, identity, intent] {
      auto s = std::static_pointer_cast<AnnouncementsPageState>(weak.lock());
      return s && s->routeCurrent() && s->intentCurrent(scope, identity, intent);
    };
  }

  void toggleTapped(const InboxEntry& row) {
    if (_hiddenView) {
      setHidden(self(), row, false, /*undo=*/false).ignore();
    } else {
      setHidden(self(), row, true, /*undo=*/false).ignore();
    }
  }

  // Removes an earlier copy before appending, so hiding a row that is already listed leaves one
  // entry. The row lands at the end of _hiddenRows.
  void replaceHiddenRow(const InboxEntry& row) {
    const std::string identity = row.identity();
    std::erase_if(_hiddenRows, [&](const InboxEntry& r) { return r.identity() == identity; });
    _hiddenRows.push_back(row);
  }

  void dropHiddenRow(const std::string& identity) {
    std::erase_if(_hiddenRows, [&](const InboxEntry& r) { return r.identity() == identity; });
  }

  // Hide (hidden true), the restore of the hidden view (hidden false) and the undo of a
  // hide (hidden false, undo true).
  static Task<void> setHidden(Self self, InboxEntry row, bool hidden, bool undo,
                              std::optional<AccountRequestScope> hideScope = std::nullopt) {
    // The row and the scope are parameters by value because the coroutine outlasts its caller; a
    // reference to the tapped row could dangle after the first wait.
    const std::string identity = row.identity();
    // An undo may start while the row is busy, and its higher number then takes over from the
    // running request. It needs the scope of the hide it reverses: if the account has changed
    // since, the undo does nothing.
    if (undo) {
      if (!self->mounted() || !hideScope || !hideScope->isCurrent()) co_return;
    } else if (self->_busy.contains(identity)) {
      co_return;
    }
    const AccountRequestScope scope = undo ? *hideScope : captureScope();
    const int intent = self->beginIntent(identity);
    // Makes a page load already under way stale, so rows it read before this change cannot
    // overwrite the outcome.
    ++self->_hiddenCounter;
    self->setState([&] { self->_busy.insert(identity); });

    const bool ok = co_await settled(row.setHidden(hidden), false);
    // Sent before the test below, so the outcome is recorded even when a newer action has taken
    // over. An undo sends no event; a restore from the hidden view sends one with hidden set to
    // false.
    if (!undo) AppActionEvents::send(kHideEvent, {{"hidden", hidden}, {"ok", ok}});
    // An overtaken action must not clear the busy mark. If restore 2 is running and undo 3 starts,
    // 2 returns here and the row stays busy until 3 is answered.
    if (!self->intentCurrent(scope, identity, intent)) co_return;

    // Raised a second time because the user may have started a page load while the request was
    // waiting, and its rows could predate the change.
    if (ok) ++self->_hiddenCounter;
    const bool hadMore = self->_hiddenHasMore;
    self->setState([&] {
      self->_busy.erase(identity);
      if (!ok) return;
      // The page load made stale above returns without clearing this flag, so a successful change
      // clears it here; otherwise the load-more button could stay disabled.
      self->_loading = false;
      if (hidden) {
        self->replaceHiddenRow(row);
      } else {
        self->dropHiddenRow(identity);
      }
    });

    const std::string occurrence = identity + ":" + std::to_string(intent);
    if (hidden) {
      if (ok) {
        self->showHiddenSnack(row, scope);
        co_return;
      }
      // The counter was raised at the start, so a hidden list that was loading then has been
      // dropped. It is read again before the error is shown, and the intent is tested anew because
      // that wait gives time for another tap.
      if (self->_hiddenView) co_await loadHidden(self, false);
      if (self->intentCurrent(scope, identity, intent)) {
        self->errorSnack("inbox_hide_failed", occurrence, self->actionTest(scope, identity, intent));
      }
      co_return;
    }
    // A successful restore with further pages reloads from page 0, since taking a row out can
    // shift where the later pages begin. A successful undo only drops the row locally. After a
    // failure either kind reloads if the hidden view is open.
    const bool reload = undo ? (!ok && self->_hiddenView) : ((ok && hadMore) || (!ok && self->_hiddenView));
    if (reload) co_await loadHidden(self, false);
    if (!ok && self->intentCurrent(scope, identity, intent)) {
      self->errorSnack("inbox_restore_failed", occurrence, self->actionTest(scope, identity, intent));
    }
  }

  void showHiddenSnack(const InboxEntry& row, const AccountRequestScope& scope) {
    ui::SnackBarMessengerState* m = messenger();
    if (m == nullptr) return;
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    m->showSnackBar({.key = key(AnnouncementsPage::kSnackBarKey),
                     .content = ui::Text::create({.data = tr("inbox_hidden")}),
                     .duration = kPersistent,
                     .actionLabel = tr("inbox_undo"),
                     .onAction = [weak, row, scope] {
                       // The scope of the hide travels with the undo button. The snack bar has a
                       // very long duration and may still be there after an account change, and
                       // setHidden then refuses the undo.
                       if (auto s = std::static_pointer_cast<AnnouncementsPageState>(weak.lock()))
                         setHidden(s, row, false, /*undo=*/true, scope).ignore();
                     }})
        .ignore();
  }

  // ---- mark all ----

  void markAllTapped() { markAllRead(self()).ignore(); }

  static Task<void> markAllRead(Self self) {
    if (self->_markAllRunning || self->_hiddenView) co_return;
    const AccountRequestScope scope = captureScope();
    if (!scope.isCurrent() || !MyAPI::hasAccessToken()) co_return;
    // The route is remembered from before the wait, because the message at the end belongs to the
    // screen on which the button was pressed.
    const std::weak_ptr<ui::Route> route = self->_route;
    const int r = ++self->_markAllCounter;
    self->setState([&] { self->_markAllRunning = true; });
    // An exception counts as failed, so the code below handles every outcome through the result
    // value.
    const InboxMarkAllResult result = co_await settled(InboxMarkAll::run(scope), InboxMarkAllResult::failed);
    // A run that fails this test leaves _markAllRunning alone. accountChanged raises the counter
    // and clears the flag itself, so a run started afterwards is not ended by the old one.
    if (!self->mounted() || !scope.isCurrent() || self->_markAllCounter != r) co_return;
    self->setState([&] { self->_markAllRunning = false; });
    const std::shared_ptr<ui::Route> shown = route.lock();
    if (!shown || !shown->isCurrent()) co_return;
    const char* textKey = result == InboxMarkAllResult::failed                 ? "notification_mark_all_failed"
                          : result == InboxMarkAllResult::reconciliationFailed ? "notification_mark_all_refresh_failed"
                                                                               : nullptr;
    // Results other than the two failures show no message; the rows and the button follow the
    // stores through the listeners.
    if (textKey == nullptr) co_return;
    const std::weak_ptr<ui::StateBase> weak = self;
    self->errorSnack(textKey, "mark-all:" + std::to_string(r), [weak, scope, r] {
      auto s = std::static_pointer_cast<AnnouncementsPageState>(weak.lock());
      return s && s->mounted() && scope.isCurrent() && s->_markAllCounter == r && s->routeCurrent();
    });
  }

  // ---- opening ----

  void cardTapped(const InboxEntry& row) {
    // While a hide or restore is waiting, a tap on the card does nothing, so a row is not opened
    // while its place in the list is changing.
    if (_busy.contains(row.identity())) return;
    if (_hiddenView) {
      // A hidden row shows its text only and does not go through openInboxEntry.
      showNotificationText(context(), row.body(), row.title(), {.at = row.time(), .kind = "reminder"}).ignore();
      return;
    }
    open(self(), row).ignore();
  }

  static Task<void> open(Self self, InboxEntry row) {
    // One flag covers all rows, so a quick double tap, or a tap on a second card, does not start
    // another flow until openInboxEntry has finished.
    if (self->_opening) co_return;
    self->_opening = true;
    const std::weak_ptr<ui::StateBase> weak = self;
    // The opening code gets three callbacks instead of the state itself. Each checks that the page
    // is still mounted, so they can be called after the page has closed.
    InboxOpenPage page{
        .shown = [weak] {
          auto s = weak.lock();
          return s && s->mounted();
        },
        .redraw = [weak] {
          if (auto s = weak.lock(); s && s->mounted()) s->setState();
        },
        .snack = [weak](const std::string& textKey) {
          if (auto s = std::static_pointer_cast<AnnouncementsPageState>(weak.lock()); s && s->mounted()) s->snack(textKey);
        }};
    try {
      Future<void> opened = openInboxEntry(self->context(), std::move(row), std::move(page));
      co_await opened;
    } catch (...) {
      // The opened flow reports its own errors; the page only takes the next tap again.
    }
    // Reached after success and failure alike, because the catch above swallows the exception.
    // Without that, one failed opening would block all later taps.
    self->_opening = false;
  }

  // ---- account ----

  void accountChanged() {
    // Raised before the mounted test, so waiting page loads and mark-all runs count as stale in
    // any case. Hide and restore requests are caught by their scope and by the cleared _intents.
    ++_hiddenCounter;
    ++_markAllCounter;
    if (!mounted()) return;
    setState([&] {
      // Everything tied to the old account goes in one setState, and the page returns to the
      // visible list. The chosen filter is kept, since it says nothing about an account. Clearing
      // _loading here matters because a dropped page load does not do it.
      _hiddenRows.clear();
      _busy.clear();
      _intents.clear();
      _markAllRunning = false;
      _hiddenView = false;
      _hiddenHasMore = false;
      _loading = false;
    });
  }

  // Starts true so that the first build can show the spinner while load, started in initState, is
  // still running.
  bool _loading = true;
  bool _markAllRunning = false;
  int _markAllCounter = 0;
  int _loadCounter = 0;
  InboxFilter _filter = InboxFilter::all;
  std::set<std::string> _busy;
  // Last action number per row identity. Entries stay after an action ends, since error notices
  // still compare against them; only an account change clears the map.
  std::map<std::string, int> _intents;
  bool _hiddenView = false;
  std::vector<InboxEntry> _hiddenRows;
  int _hiddenCounter = 0;
  // The last page loaded, counted from 0. It has meaning only together with _hiddenHasMore, which
  // is set in the same step, and entering the hidden view starts again at page 0.
  int _hiddenPage = 0;
  bool _hiddenHasMore = false;
  bool _opening = false;
  std::weak_ptr<ui::Route> _route;
  ui::GlobalKeyRef _messengerKey = ui::GlobalKey::make("inbox-messenger");
  std::vector<toolkit::async::ListenerHandle> _listeners;
};

}  // namespace

std::shared_ptr<ui::StateBase> AnnouncementsPage::createState() const {
  // Shared ownership is required: initState calls weak_from_this and shared_from_this, which work
  // only for an object held by a shared_ptr.
  return std::make_shared<AnnouncementsPageState>();
}

Future<std::any> AnnouncementsPage::open(ui::NavigatorState& navigator) {
  return navigator.push(MyNavigator::rightRoute(kRouteName, AnnouncementsPage::create({})));
}

}  // namespace korvel::app

namespace korvel::app::announcements_page {

Future<void> showNotificationText(toolkit::ui::BuildContext& context, std::string body, std::string title, std::string kind,
                                  std::optional<time::WallTime> time) {
  // The app:: prefix names the function in the outer namespace instead of this one. The parameter
  // called time does not hide the time namespace in time::toMicroTime, because a name before :: is
  // looked up among namespaces and types only. Without a time, .at stays empty.
  return app::showNotificationText(context, std::move(body), std::move(title),
                                   {.at = time ? std::optional(time::toMicroTime(*time)) : std::nullopt, .kind = std::move(kind)});
}

}  // namespace korvel::app::announcements_page
