/*
 * Lists the account's sessions as cards and signs devices out. One state object holds the
 * sessions, the progress flags and the two notices; build turns them into widgets, and presses
 * start coroutines that change them through setState. A sign-out asks first, then revokes, removes
 * the cards and lists again. The coroutines own the state through a shared pointer and capture the
 * account scope before their first await, so that after an await they can tell whether the page
 * and the account are still the ones they started with.
 */
#include "app/pages/settings/devices/devices_page.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/services/account/device_labels.h"
#include "app/services/api/account_session.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/update/version_label.h"
#include "app/widgets/auth/auth_events.h"
#include "app/widgets/buttons.h"
#include "app/widgets/dialogs.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/texts.h"
#include "lib/text/trimmed_lower.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;
using toolkit::l10n::Localizations;

namespace {

// Widgets inside a card pass a name ending in the session id, so keys differ between cards as long
// as the ids do.
ui::KeyRef key(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

ui::WidgetPtr line(std::string data, ui::Color color, double size, ui::KeyRef k = nullptr,
                   ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::Text::create({.key = std::move(k),
                           .data = std::move(data),
                           .style = ui::TextStyle{.color = color, .fontSize = size, .fontWeight = weight, .height = 1.3}});
}

std::string loginMethodLabel(const Localizations& texts, const std::string& method) {
  // Matching ignores case: "Google" becomes google and reads the text devices_login_google. A
  // method added to the list below needs a text under that same prefix.
  const std::string lower = text::trimmedAsciiLower(method);
  for (const char* known : {"password", "qr", "google", "apple", "telegram", "link"}) {
    if (lower == known) return texts.tr(std::string("devices_login_") + known);
  }
  // An unknown method is shown as it was sent, "sms" for example. A session without a method
  // arrives here as an empty text and stays empty.
  return method;
}

// The confirmation dialog names the device through this function too, so the question and the card
// agree. Without a device name the platform label stands in: androidtv is titled "Android TV".
std::string cardTitle(const AccountSession& s) {
  if (s.deviceName) return *s.deviceName;
  return platformLabel(s.platform.value_or(""));
}

std::string buildLine(const Localizations& texts, const AccountSession& s) {
  // The parts are collected before they are joined, so a separator stands only between parts that
  // exist. Platform windows with version 3.1.0+77 gives "Windows", the dot, then the version text
  // holding "3.1.0 (77)"; a session with a platform alone gives just its label.
  std::vector<std::string> parts;
  const std::string platform = platformLabel(s.platform.value_or(""));
  if (!platform.empty()) parts.push_back(platform);
  if (s.appVersion) parts.push_back(texts.tr("devices_app_version", {{"version", versionLabel(*s.appVersion)}}));
  if (s.install) {
    const std::string install = installLabel(*s.install);
    // An empty label is left out, as it would put a separator beside nothing.
    if (!install.empty()) parts.push_back(install);
  }
  std::string joined;
  for (const std::string& part : parts) {
    if (!joined.empty()) joined += " \u00B7 ";
    joined += part;
  }
  return joined;
}

// Besides the list, the state keeps two progress marks, _disconnecting for one session and
// _disconnectingOthers for the rest. Both sign-out coroutines test both marks before setting their
// own, so at most one revoke runs at a time for this page.
class DevicesPageState final : public ui::State<DevicesPage> {
 public:
  void initState() override {
    AuthEvents::screenView("devices");
    // _loading already starts as true, so no setState is needed to show the spinner. Nothing waits
    // for the task; it reports its result through setState.
    load(self()).ignore();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const Localizations& texts = ui::Localizations::of(context);
    // The button stays active during a listing. Pressing it again starts another run, and load
    // then drops the answer of the earlier one.
    ui::WidgetPtr refresh = PrimaryIconButton::create(
        {.key = key("devices-refresh"), .icon = ui::Icons::refresh, .onPressed = [this] { reload(); },
         .tooltip = texts.tr("retry")});
    ui::WidgetPtr body = _loading ? ui::Center::create({.child = ui::CircularProgressIndicator::create({})})
                                  : content(texts);
    return PrimaryBackground::create({.child = ui::Column::create(
        {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
         .children = {KorvelAppBar::create({.actions = {refresh},
                                            .title = AppBarTitleText::create({.text = texts.tr("devices_nav_title")})}),
                      ui::Expanded::create({.child = body})}})});
  }

 private:
  // Gives a coroutine its own share of the state, so the object survives an await even if the page
  // closes meanwhile, and mounted() can still be asked afterwards. It relies on the state being
  // owned by a shared_ptr, which createState provides.
  std::shared_ptr<DevicesPageState> self() { return std::static_pointer_cast<DevicesPageState>(shared_from_this()); }

  ui::WidgetPtr content(const Localizations& texts) {
    ui::WidgetList children;
    children.push_back(line(texts.tr("devices_description"), KorvelPalette::muted, 14));
    children.push_back(ui::SizedBox::create({.height = 14}));
    // The message and the error are independent and can stand together: a revoke that succeeds
    // sets the message, and if the listing after it fails, the error appears below it.
    if (_message) {
      children.push_back(line(*_message, KorvelPalette::caption, 14, key("devices-message"), ui::FontWeight::w500));
      children.push_back(ui::SizedBox::create({.height = 10}));
    }
    if (_error) {
      children.push_back(line(*_error, KorvelPalette::warning, 14, key("devices-error"), ui::FontWeight::w500));
      children.push_back(ui::SizedBox::create({.height = 10}));
    }
    // After a failed first listing the list is empty as well, but that says nothing about the
    // account, so the "none" text waits until there is no error.
    if (_sessions.empty() && !_error) children.push_back(line(texts.tr("devices_none"), KorvelPalette::white, 15));
    for (const AccountSession& s : _sessions) {
      children.push_back(card(texts, s));
      children.push_back(ui::SizedBox::create({.height = 12}));
    }
    // Decided from the list itself, so the button goes away as soon as the current session is the
    // only one left.
    const bool anyOther = std::any_of(_sessions.begin(), _sessions.end(), [](const AccountSession& s) { return !s.current; });
    if (anyOther) {
      // Either kind of sign-out in progress replaces the handler with an empty function, so this
      // button cannot start a second one.
      const bool enabled = !_disconnectingOthers && !_disconnecting;
      children.push_back(ui::SizedBox::create({.height = 8}));
      children.push_back(ui::Center::create({.child = TriplyTextButton::create(
          {.key = key("devices-disconnect-others"),
           .label = texts.tr("devices_disconnect_others"),
           .onPressed = enabled ? std::function<void()>([this] { disconnectOthers(self()).ignore(); })
                                : std::function<void()>()})}));
    }
    return ui::SingleChildScrollView::create(
        {.padding = ui::EdgeInsets::fromLTRB(20, 8, 20, 24),
         .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = children})});
  }

  ui::WidgetPtr card(const Localizations& texts, const AccountSession& s) {
    const std::string id = std::to_string(s.id);
    ui::WidgetList titleRow = {ui::Flexible::create(
        {.child = line(cardTitle(s), KorvelPalette::white, 16, nullptr, ui::FontWeight::w600)})};
    if (s.current) {
      titleRow.push_back(ui::SizedBox::create({.width = 8}));
      titleRow.push_back(ui::Container::create(
          {.key = key("devices-current-" + id),
           .padding = ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 2}),
           .decoration = ui::BoxDecoration{.color = KorvelPalette::accent, .borderRadius = ui::BorderRadius::circular(10)},
           .child = line(texts.tr("devices_current_badge"), KorvelPalette::white, 12, nullptr, ui::FontWeight::w600)}));
    }
    ui::WidgetList rows = {ui::Row::create({.children = titleRow})};
    // Adds a row together with the gap above it, so a row that is skipped, such as a missing
    // address, leaves no double space.
    const auto add = [&rows](ui::WidgetPtr w) {
      rows.push_back(ui::SizedBox::create({.height = 4}));
      rows.push_back(std::move(w));
    };
    add(line(buildLine(texts, s), KorvelPalette::caption, 13, key("devices-build-" + id)));
    if (s.ip) add(line(texts.tr("devices_ip", {{"ip", *s.ip}}), KorvelPalette::muted, 13, key("devices-ip-" + id)));
    // Unlike the address and the dates, this row is present even when the session has no login
    // method; the label then gets an empty value.
    add(line(texts.tr("devices_login_method", {{"method", loginMethodLabel(texts, s.loginMethod.value_or(""))}}),
             KorvelPalette::muted, 13));
    const std::string& language = texts.languageCode();
    if (s.lastSeenAt) {
      add(line(texts.tr("devices_last_seen", {{"date", devicesDateTimeText(*s.lastSeenAt, language)}}),
               KorvelPalette::muted, 13, key("devices-last-seen-" + id)));
    }
    if (s.createdAt) {
      add(line(texts.tr("devices_signed_in_on", {{"date", devicesDateTimeText(*s.createdAt, language)}}),
               KorvelPalette::muted, 13));
    }
    rows.push_back(ui::SizedBox::create({.height = 8}));
    // The current session gets a hint in place of a button, so this page offers no way to sign
    // itself out. This test comes first and therefore wins over the spinner and the button.
    if (s.current) {
      rows.push_back(line(texts.tr("devices_current_hint"), KorvelPalette::dimCaption, 13));
    } else if (_disconnecting == s.id) {
      // An empty _disconnecting equals no id, so the spinner stands only on the card whose revoke
      // is running.
      rows.push_back(ui::Align::create(
          {.alignment = ui::AlignmentDirectional::centerStart,
           .child = ui::SizedBox::create(
               {.width = 20, .height = 20, .child = ui::CircularProgressIndicator::create({.strokeWidth = 2})})}));
    } else {
      // s refers into _sessions, which a listing may replace before the button is pressed. The
      // handler therefore keeps a copy.
      const AccountSession session = s;
      rows.push_back(ui::Align::create(
          {.alignment = ui::AlignmentDirectional::centerStart,
           .child = SecondaryTextButton::create(
               {.key = key("devices-disconnect-" + id),
                .label = texts.tr("devices_disconnect"),
                .onPressed = _disconnectingOthers
                                 ? std::function<void()>()
                                 : std::function<void()>([this, session] { disconnect(self(), session).ignore(); })})}));
    }
    // The current session stands out by its border: the accent colour at 1.5 instead of faint
    // white at 1.
    return ui::Container::create(
        {.key = key("devices-card-" + id),
         .padding = ui::EdgeInsets::all(14),
         .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                         .border = ui::Border::all({.color = s.current ? KorvelPalette::accent
                                                                                       : ui::Color(0x33FFFFFF),
                                                                    .width = s.current ? 1.5 : 1}),
                                         .borderRadius = ui::BorderRadius::circular(14)},
         .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::start, .children = rows})});
  }

  // The page is shown and the account is the one it was opened for.
  bool stillShown(const AccountRequestScope& scope) const { return mounted() && scope.isCurrentNativeSession(); }

  void reload() {
    // The spinner replaces the whole list, so it is used only when there are no cards to keep. The
    // old message goes at once, while an old error stays until a listing succeeds.
    setState([&] {
      if (_sessions.empty()) _loading = true;
      _message.reset();
    });
    load(self()).ignore();
  }

  static Task<> load(std::shared_ptr<DevicesPageState> self) {
    // Numbers this listing. The first load is run 1; two quick refreshes make runs 2 and 3, and if
    // run 2 answers last, 2 no longer equals _loadRun and its answer is dropped.
    const int run = ++self->_loadRun;
    // Captured before the request starts, so an answer fetched for one account is not shown under
    // another.
    const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
    Future<DataOrFailure<std::vector<AccountSession>>> listing = MyAPI::getAccountSessions();
    DataOrFailure<std::vector<AccountSession>> listed = co_await listing;
    // A superseded run leaves _loading alone too, since the newer one has yet to answer.
    if (!self->stillShown(scope) || run != self->_loadRun) co_return;
    self->setState([&] {
      self->_loading = false;
      if (listed.isSuccess()) {
        self->_sessions = *listed.data();
        self->_error.reset();
      } else {
        // _sessions is not touched on failure, so cards listed earlier stay below the error.
        self->_error = listed.message();
      }
    });
  }

  // The session is taken by value because the coroutine goes on after its caller has returned; a
  // reference could dangle after the first await.
  static Task<> disconnect(std::shared_ptr<DevicesPageState> self, AccountSession session) {
    const Localizations& texts = ui::Localizations::of(self->context());
    const std::string id = std::to_string(session.id);
    const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
    Future<std::optional<bool>> asking =
        showAppConfirmDialog(self->context(), {.title = texts.tr("devices_disconnect_confirm_title"),
                                               .message = texts.tr("devices_disconnect_confirm_body",
                                                                   {{"device", cardTitle(session)}}),
                                               .confirmText = texts.tr("devices_disconnect_confirm_yes"),
                                               .confirmKey = key("devices-disconnect-confirm-" + id),
                                               .danger = true});
    const std::optional<bool> confirmed = co_await asking;
    // Comparing with true treats both false and an empty answer as a no. The marks are tested here
    // as well as at the buttons, because another sign-out may have begun while this dialog was
    // open.
    if (confirmed != true || !self->stillShown(scope) || self->_disconnecting || self->_disconnectingOthers) co_return;
    self->setState([&] {
      self->_disconnecting = session.id;
      self->_message.reset();
      self->_error.reset();
    });
    Future<DataOrFailure<>> revoking = MyAPI::revokeAccountSession(session.id);
    DataOrFailure<> revoked = co_await revoking;
    if (!self->stillShown(scope)) co_return;
    // Looked up again once stillShown has confirmed that the page is mounted, instead of using
    // texts, a reference taken before two awaits.
    const std::string done = ui::Localizations::of(self->context()).tr("devices_disconnected_message");
    self->setState([&] {
      self->_disconnecting.reset();
      if (revoked.isSuccess()) {
        // The card goes right away, so the page matches the revoke even while the next listing is
        // pending or if it fails.
        std::erase_if(self->_sessions, [&](const AccountSession& s) { return s.id == session.id; });
        self->_message = done;
      } else {
        self->_error = revoked.message();
      }
    });
    // load does not clear _message, so the success text stays above the fresh list. After a failed
    // revoke nothing is listed again and the error stays.
    if (revoked.isSuccess()) co_await load(self);
  }

  static Task<> disconnectOthers(std::shared_ptr<DevicesPageState> self) {
    const Localizations& texts = ui::Localizations::of(self->context());
    // This count serves the question alone. The final message uses the backend's number, which
    // differs if sessions came or went since the listing.
    const auto others = std::count_if(self->_sessions.begin(), self->_sessions.end(),
                                      [](const AccountSession& s) { return !s.current; });
    const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
    Future<std::optional<bool>> asking = showAppConfirmDialog(
        self->context(), {.title = texts.tr("devices_disconnect_others_confirm_title"),
                          .message = texts.tr("devices_disconnect_others_confirm_body", {{"count", std::to_string(others)}}),
                          .confirmText = texts.tr("devices_disconnect_others_confirm_yes"),
                          .confirmKey = key("devices-disconnect-others-confirm"),
                          .danger = true});
    const std::optional<bool> confirmed = co_await asking;
    if (confirmed != true || !self->stillShown(scope) || self->_disconnecting || self->_disconnectingOthers) co_return;
    self->setState([&] {
      self->_disconnectingOthers = true;
      self->_message.reset();
      self->_error.reset();
    });
    Future<DataOrFailure<int>> revoking = MyAPI::revokeOtherAccountSessions();
    DataOrFailure<int> revoked = co_await revoking;
    if (!self->stillShown(scope)) co_return;
    const Localizations& now = ui::Localizations::of(self->context());
    self->setState([&] {
      self->_disconnectingOthers = false;
      if (revoked.isSuccess()) {
        // Drops what the revoke covered without waiting for the listing: sessions 1 (current), 7
        // and 9 leave just 1.
        std::erase_if(self->_sessions, [](const AccountSession& s) { return !s.current; });
        self->_message = now.tr("devices_disconnected_others_message", {{"count", std::to_string(*revoked.data())}});
      } else {
        self->_error = revoked.message();
      }
    });
    if (revoked.isSuccess()) co_await load(self);
  }

  std::vector<AccountSession> _sessions;
  // Starts as true for the first listing; afterwards reload sets it only while the list is empty.
  bool _loading = true;
  // Id of the session whose revoke is running, set after the confirmation and empty otherwise.
  std::optional<std::int64_t> _disconnecting;
  bool _disconnectingOthers = false;
  // Result of the last sign-out; cleared by a refresh and by the start of the next sign-out.
  std::optional<std::string> _message;
  // Text of the last failed listing or revoke; cleared by a listing that succeeds and by the start
  // of a sign-out.
  std::optional<std::string> _error;
  // Counts listings: only the newest one's answer is shown.
  int _loadRun = 0;
};

}  // namespace

std::shared_ptr<ui::StateBase> DevicesPage::createState() const { return std::make_shared<DevicesPageState>(); }

}  // namespace korvel::app
