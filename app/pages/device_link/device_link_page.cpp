/*
 * Shows the device link or login request named by the code in the page's props and lets the
 * signed-in user approve or refuse it. Loading, deciding, matching and signing in run as
 * coroutines that store what they learn in the state's fields inside setState, and _body picks the
 * view from those fields. While a coroutine waits it holds the state weakly, so a page closed in
 * the meantime is left alone. An accepted decision and a close both clear the pending code kept by
 * DeviceLinks, and the page pops with true only after an approval.
 */
#include "app/pages/device_link/device_link_page.h"

#include <memory>
#include <optional>
#include <utility>

#include "app/models/device_link_info.h"
#include "app/services/account/device_labels.h"
#include "app/services/account/device_link_calls.h"
#include "app/services/account/device_links.h"
#include "app/services/api/my_api.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/auth/approval_screen_links.h"
#include "app/widgets/auth/approval_widgets.h"
#include "lib/time/civil_time.h"
#include "lib/time/micro_time.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

// How an answered decision ended. A call that failed has no value here: it leaves _outcome empty
// and shows as _error on the confirmation view, where the user can try again.
enum class Outcome { approved, denied, mismatch };

ui::KeyRef key(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }
ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

ui::WidgetPtr centred(std::string data, ui::TextStyle style, ui::KeyRef k = nullptr) {
  return ui::Text::create({.key = std::move(k), .data = std::move(data), .style = std::move(style), .textAlign = ui::TextAlign::center});
}

// Pads to two figures for clock times and dates: 7 gives "07" and 12 gives "12". The parentheses
// are needed because + binds tighter than the conditional.
std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// Days since the epoch of a calendar date.
long long dayNumber(const time::CivilTime& civil) {
  // The time of day is dropped so that subtracting two results counts calendar dates, not spans of
  // 24 hours. A date that cannot be converted counts as day 0.
  time::CivilTime midnight{.year = civil.year, .month = civil.month, .day = civil.day};
  const std::optional<time::MicroTime> at = time::fromCivil(midnight);
  if (!at) return 0;
  return std::chrono::floor<std::chrono::days>(*at).time_since_epoch().count();
}

// One offered number of the match picker, in large bold figures.
ui::WidgetPtr matchButton(const std::string& option, ui::KeyRef k, std::function<void()> onPressed) {
  return ui::FilledButton::create({.key = std::move(k),
                                   .onPressed = std::move(onPressed),
                                   .style = {.backgroundColor = ApprovalColors::card,
                                             .foregroundColor = ApprovalColors::white,
                                             .borderColor = ApprovalColors::accent,
                                             .cornerRadius = 14,
                                             .minHeight = 64},
                                   .child = centred(option, approvalText(26, ApprovalColors::white, ui::FontWeight::w800))});
}

// The clock set in MyAPI's hooks wins when there is one, which lets the "today" and "yesterday"
// texts be computed against a controlled time. Otherwise one system clock, created on first use,
// serves later calls.
time::WallTime wallNow() {
  if (const time::Clock* clock = MyAPI::hooks().clock) return clock->wallNow();
  static time::SystemClock system;
  return system.wallNow();
}

// The state has to be owned by a shared_ptr, as createState makes it, because self() relies on
// shared_from_this and the callbacks and coroutines take their weak references from it.
class DeviceLinkPageState final : public ui::State<DeviceLinkPage> {
 public:
  void initState() override { _load(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    return ApprovalPageFrame::create({.key = key("device-link-page"),
                                      .onBack = action(&DeviceLinkPageState::_close),
                                      .closeIcon = true,
                                      .child = _body(texts)});
  }

 private:
  std::shared_ptr<DeviceLinkPageState> self() { return std::static_pointer_cast<DeviceLinkPageState>(shared_from_this()); }

  // Wraps a member function as a button callback. The callback holds the state weakly and checks
  // that it is still mounted, so a widget that keeps its handler neither prolongs the state's life
  // nor runs the member on a page that has gone.
  std::function<void()> action(void (DeviceLinkPageState::*member)()) {
    std::weak_ptr<DeviceLinkPageState> weak = self();
    return [weak, member] {
      if (auto me = weak.lock(); me && me->mounted()) ((*me).*member)();
    };
  }

  // Runs at start and again after a successful sign-in. Without a session there is nothing to ask
  // the backend, so loading ends at once and _body falls through to the sign-in view.
  void _load() {
    if (!MyAPI::auth()) {
      _loading = false;
      return;
    }
    loadTask(self(), widget().props.code).ignore();
  }

  // Reads the request behind the code. The code is taken by value, since the coroutine outlives
  // the call that started it and the widget's props may be gone by the time it resumes.
  static Task<> loadTask(std::shared_ptr<DeviceLinkPageState> me, std::string code) {
    std::weak_ptr<DeviceLinkPageState> weak = me;
    // The parameter lives in the coroutine frame, so without this reset the waiting task would
    // itself keep the state alive. The other tasks of this class do the same before they wait.
    me.reset();
    Future<DataOrFailure<DeviceLinkInfo>> reading = deviceLinkInfo(code);
    DataOrFailure<DeviceLinkInfo> read = co_await reading;
    me = weak.lock();
    // The page may have been closed while the call ran: the lock fails if the state is destroyed,
    // and mounted() is false if it still exists but has left the tree. setState must not run in
    // either case.
    if (!me || !me->mounted()) co_return;
    me->setState([&] {
      me->_loading = false;
      // A success that carries no data is treated as a failure. A request that was read but is no
      // longer pending keeps its _info and gets an error text; since the confirmation view
      // requires a pending request, _body then shows the error view.
      if (read.isSuccess() && read.data()) {
        me->_info = *read.data();
        if (!me->_info->isPending()) me->_error = MyAPI::tr("device_link_error_used");
      } else {
        me->_info.reset();
        me->_error = read.message().value_or(MyAPI::tr("device_link_error_generic"));
      }
    });
    // The event is sent for a login request that can still be decided, so a used code, a failed
    // read or a plain device link does not count as a confirmation shown.
    if (me->_info && me->_info->isLogin() && me->_info->isPending()) {
      AppActionEvents::send("login_approval_confirm_shown",
                            {{"platform", me->_info->platform}, {"has_city", !me->_info->place().empty()}});
    }
  }

  void _approve() { _decide(false); }
  void _deny() { _decide(true); }

  // Common path of both buttons. The _busy test drops a second tap that arrives before the rebuild
  // has replaced the buttons with the spinner, so a single decision is under way at a time.
  void _decide(bool deny) {
    if (_busy || !_info) return;
    if (_info->isLogin()) AppActionEvents::send(deny ? "login_approval_confirm_deny" : "login_approval_confirm_approve");
    setState([&] {
      // Set before the call starts, together with removing the error of an earlier attempt, so the
      // view shows progress and no stale message.
      _busy = true;
      _error.reset();
    });
    decideTask(self(), widget().props.code, deny).ignore();
  }

  static Task<> decideTask(std::shared_ptr<DeviceLinkPageState> me, std::string code, bool deny) {
    std::weak_ptr<DeviceLinkPageState> weak = me;
    me.reset();
    Future<DataOrFailure<>> sending = approveDeviceLink(code, deny);
    DataOrFailure<> sent = co_await sending;
    me = weak.lock();
    if (!me || !me->mounted()) co_return;
    // A failed call gives the buttons back with the reason above them. _info is untouched, so the
    // confirmation view stays and the same decision can be sent again.
    if (!sent.isSuccess()) {
      me->setState([&] {
        me->_busy = false;
        me->_error = sent.message().value_or(MyAPI::tr("device_link_error_generic"));
      });
      co_return;
    }
    // _busy is still true here and endWith clears it, so the buttons do not come back for a moment
    // between the accepted call and the outcome view.
    Task<> ending = endWith(weak, deny ? Outcome::denied : Outcome::approved);
    co_await ending;
  }

  // An accepted decision: the pending code is done with, then the page shows the outcome.
  static Task<> endWith(std::weak_ptr<DeviceLinkPageState> weak, Outcome outcome) {
    Future<void> clearing = DeviceLinks::instance().clearPendingCode();
    co_await clearing;
    // Clearing the code is a second wait, during which the page may also close, so the state is
    // locked and checked afresh. The code has been cleared by then either way.
    std::shared_ptr<DeviceLinkPageState> me = weak.lock();
    if (!me || !me->mounted()) co_return;
    // Both fields change in one setState: a rebuild with _busy off but no outcome would show the
    // decision buttons again for a request already decided.
    me->setState([&] {
      me->_busy = false;
      me->_outcome = outcome;
    });
  }

  // The match counterpart of _decide: tapping a number is itself the approval, so there is no
  // separate approve button, and the chosen option is sent along with the code.
  void _decideMatch(const std::string& option) {
    if (_busy) return;
    AppActionEvents::send("login_approval_confirm_approve", {{"match", true}});
    setState([&] {
      _busy = true;
      _error.reset();
    });
    matchTask(self(), widget().props.code, option).ignore();
  }

  static Task<> matchTask(std::shared_ptr<DeviceLinkPageState> me, std::string code, std::string option) {
    std::weak_ptr<DeviceLinkPageState> weak = me;
    me.reset();
    Future<LoginMatchResult> sending = approveLoginMatch(code, option);
    const LoginMatchResult result = co_await sending;
    me = weak.lock();
    if (!me || !me->mounted()) co_return;
    // A failed call is kept apart from a wrong number. It returns to the picker with the message,
    // while approved and mismatch both end the request and go on to the outcome view.
    if (result.outcome == LoginMatchOutcome::failed) {
      me->setState([&] {
        me->_busy = false;
        me->_error = result.message;
      });
      co_return;
    }
    Task<> ending =
        endWith(weak, result.outcome == LoginMatchOutcome::approved ? Outcome::approved : Outcome::mismatch);
    co_await ending;
  }

  // The sign-in page comes from a factory registered in ApprovalScreenLinks; while none is set,
  // the button does nothing.
  void _signIn() {
    const auto& page = ApprovalScreenLinks::instance().signInPage;
    if (!page) return;
    signInTask(self(), MyNavigator::pushToRight<bool>(context(), ApprovalScreenLinks::kSignInRoute, page(""))).ignore();
  }

  static Task<> signInTask(std::shared_ptr<DeviceLinkPageState> me, Future<std::optional<bool>> closed) {
    std::weak_ptr<DeviceLinkPageState> weak = me;
    me.reset();
    const std::optional<bool> signedIn = co_await closed;
    me = weak.lock();
    // Comparing the optional with true covers two cases at once: a page closed without a result
    // (empty) and one closed with false both leave the sign-in view as it is.
    if (!me || !me->mounted() || signedIn != true) co_return;
    // The loading view returns first, then the request is read anew, because nothing could be read
    // for this code while there was no session.
    me->setState([&] { me->_loading = true; });
    me->_load();
  }

  // Opens the reset page on top of this one and does not wait for it, so the outcome view is still
  // there when the user comes back.
  void _changePassword() {
    const auto& page = ApprovalScreenLinks::instance().passwordResetPage;
    if (!page) return;
    MyNavigator::pushToRight(context(), ApprovalScreenLinks::kResetPasswordRoute, page()).ignore();
  }

  // Used by the back control and by the close and later buttons. The result is fixed here, before
  // the wait: true after an approval, false for a refusal, a mismatch, an error or leaving
  // undecided.
  void _close() { closeTask(self(), _outcome == Outcome::approved).ignore(); }

  static Task<> closeTask(std::shared_ptr<DeviceLinkPageState> me, bool approved) {
    std::weak_ptr<DeviceLinkPageState> weak = me;
    me.reset();
    Future<void> clearing = DeviceLinks::instance().clearPendingCode();
    // The code is cleared before the pop, so whoever resumes on the page's result no longer finds
    // it pending.
    co_await clearing;
    me = weak.lock();
    if (me && me->mounted()) ui::Navigator::of(me->context()).pop(std::any(approved));
  }

  // ---- views ----

  ui::WidgetPtr _body(const toolkit::l10n::Localizations& texts) {
    if (_loading) {
      return ui::Padding::create(
          {.padding = ui::EdgeInsets::only({.top = 120}),
           .child = ui::Column::create({.children = {ui::CircularProgressIndicator::create({.color = ApprovalColors::accent}), gap(16),
                                                     centred(texts.tr("device_link_loading"), approvalText(14, ApprovalColors::muted))}})});
    }
    // The order of these tests matters. A decision does not update _info, which still reads as
    // pending afterwards, so the outcome has to be tested before the confirmation view or the
    // buttons would return. It also precedes the session test, so the result stays visible if the
    // session ends.
    if (_outcome) return _outcomeBody(texts);
    if (!MyAPI::auth()) return _signInBody(texts);
    if (_info && _info->isPending()) return _confirmBody(texts);
    return _errorBody(texts);
  }

  // One label and value row. The flex factors split the width 2 to 3: in a row 300 wide the label
  // gets 120 and the value 180.
  ui::WidgetPtr _fact(const std::string& label, ui::WidgetPtr value) {
    return ui::Padding::create(
        {.padding = ui::EdgeInsets::symmetric({.vertical = 7}),
         .child = ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::center,
                                   .children = {ui::Expanded::create({.flex = 2, .child = ui::Text::create({.data = label, .style = approvalText(13, ApprovalColors::muted)})}),
                                                ui::Expanded::create({.flex = 3, .child = std::move(value)})}})});
  }

  // Values are codes, addresses, versions and times: read left to right in every language.
  // They stand at the outer edge of the card.
  ui::WidgetPtr factValue(std::string data, const char* k, ui::TextStyle style = approvalText(14, ApprovalColors::white, ui::FontWeight::w600)) {
    // The row mirrors in a right-to-left language, which puts the value on the left. As the text
    // itself is forced left to right, the alignment is given as an absolute side chosen from the
    // ambient direction.
    const bool rtl = ui::Directionality::of(context()) == ui::TextDirection::rtl;
    return ui::Text::create({.key = key(k), .data = std::move(data), .style = std::move(style),
                             .textAlign = rtl ? ui::TextAlign::left : ui::TextAlign::right,
                             .textDirection = ui::TextDirection::ltr});
  }

  // Empty when the request carries no creation time, and the caller then leaves the time row out.
  std::string _when(const toolkit::l10n::Localizations& texts) const {
    if (!_info->createdAt) return {};
    return DeviceLinkPage::when(*_info->createdAt, wallNow(), time::processUtcOffset, texts);
  }

  ui::WidgetPtr _confirmBody(const toolkit::l10n::Localizations& texts) {
    const DeviceLinkInfo& info = *_info;
    const bool login = info.isLogin();
    const bool match = info.needsMatch();
    ui::WidgetList facts;
    // When a number has to be matched, the code row is left out and the number picker below takes
    // its place as the thing to compare.
    if (!match) {
      facts.push_back(_fact(texts.tr("device_link_fact_code"),
                            factValue(widget().props.code, "device-link-code", approvalText(20, ApprovalColors::white, ui::FontWeight::w700, std::nullopt, 2))));
    }
    if (!info.deviceName.empty()) facts.push_back(_fact(texts.tr("device_link_fact_device"), factValue(info.deviceName, "device-link-device")));
    std::string platform;
    // Joins the parts that are known, with a separator between them but none at the ends: a
    // platform and an install kind without a version give "A · C". Empty codes are tested first so
    // that no label is looked up for them.
    for (const std::string& part : {info.platform.empty() ? std::string() : platformLabel(info.platform), info.appVersion,
                                    info.install.empty() ? std::string() : installLabel(info.install)}) {
      if (part.empty()) continue;
      if (!platform.empty()) platform += " · ";
      platform += part;
    }
    if (!platform.empty()) facts.push_back(_fact(texts.tr("device_link_fact_platform"), factValue(platform, "device-link-platform")));
    if (!info.place().empty()) {
      // With no city known, place() can still hold something to show, and the label then says
      // country.
      facts.push_back(_fact(texts.tr(info.city.empty() ? "login_approval_fact_country" : "login_approval_fact_city"),
                            factValue(info.place(), "device-link-city")));
    }
    if (!info.ip.empty()) {
      facts.push_back(_fact(texts.tr(login ? "login_approval_fact_ip" : "device_link_fact_ip"), factValue(info.ip, "device-link-ip")));
    }
    if (const std::string when = _when(texts); !when.empty()) {
      facts.push_back(_fact(texts.tr("login_approval_fact_time"), factValue(when, "device-link-time")));
    }
    ui::WidgetPtr card = ui::Container::create(
        {.key = key("device-link-facts"),
         .padding = ui::EdgeInsets::symmetric({.horizontal = 18, .vertical = 10}),
         .decoration = ui::BoxDecoration{.color = ApprovalColors::card,
                                         .border = ui::Border::all({.color = ApprovalColors::muted.withAlpha(0x40)}),
                                         .borderRadius = ui::BorderRadius::circular(18)},
         .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(facts)})});
    // Three wordings: a device link has its own, while a login request uses the match or the plain
    // confirmation text. The lead text further down is chosen the same way.
    const char* warning = login ? (match ? "login_approval_match_warning" : "login_approval_confirm_warning") : "device_link_warning";
    ui::WidgetPtr note = ui::Row::create(
        {.crossAxisAlignment = ui::CrossAxisAlignment::start,
         .children = {ui::Icon::create({.icon = ApprovalIcons::warning, .size = 18, .color = ApprovalColors::muted}), ui::SizedBox::create({.width = 10}),
                      ui::Expanded::create({.child = ui::Text::create({.data = texts.tr(warning), .style = approvalText(13, ApprovalColors::muted, ui::FontWeight::w400, 1.35)})})}});
    ui::WidgetList children{
        gap(8),
        ApprovalLogoMark::create({.icon = login ? ApprovalIcons::phoneLock : ApprovalIcons::tv, .color = ApprovalColors::accent}),
        gap(20),
        centred(texts.tr(login ? "login_approval_confirm_title" : "device_link_title"), approvalText(24, ApprovalColors::white, ui::FontWeight::w700), key("device-link-title")),
        gap(10),
        centred(texts.tr(login ? (match ? "login_approval_match_confirm_lead" : "login_approval_confirm_lead") : "device_link_lead"),
                approvalText(15, ApprovalColors::muted, ui::FontWeight::w400, 1.4)),
        gap(22), std::move(card), gap(16), std::move(note)};
    if (_error) {
      children.push_back(gap(16));
      children.push_back(ui::Container::create(
          {.padding = ui::EdgeInsets::all(12),
           .decoration = ui::BoxDecoration{.color = ApprovalColors::danger.withAlpha(0x24), .borderRadius = ui::BorderRadius::circular(12)},
           .child = ui::Text::create({.key = key("device-link-action-error"), .data = *_error, .style = approvalText(14, ApprovalColors::danger, ui::FontWeight::w600)})}));
    }
    children.push_back(gap(24));
    // While a decision is being sent the spinner replaces the controls. Otherwise a match request
    // gets the number picker and any other request the approve button, and both get the deny
    // button.
    if (_busy) {
      children.push_back(ui::Column::create({.children = {ui::CircularProgressIndicator::create({.color = ApprovalColors::accent, .size = 28}), gap(10),
                                                          centred(texts.tr("device_link_working"), approvalText(14, ApprovalColors::muted))}}));
    } else {
      if (match) {
        children.push_back(_matchPicker(texts));
      } else {
        children.push_back(ApprovalPrimaryButton::create({.key = key("device-link-approve"),
                                                          .label = texts.tr(login ? "login_approval_confirm_approve" : "device_link_approve"),
                                                          .onPressed = action(&DeviceLinkPageState::_approve)}));
      }
      children.push_back(gap(12));
      children.push_back(ApprovalGhostButton::create({.key = key("device-link-deny"),
                                                      .label = texts.tr(login ? "login_approval_confirm_deny" : "device_link_deny"),
                                                      .onPressed = action(&DeviceLinkPageState::_deny),
                                                      .danger = true}));
    }
    return ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(children)});
  }

  ui::WidgetPtr _matchPicker(const toolkit::l10n::Localizations& texts) {
    ui::WidgetList row;
    std::weak_ptr<DeviceLinkPageState> weak = self();
    for (const std::string& option : _info->matchOptions) {
      // The spacer goes before each option but the first, so three options give five row children:
      // three equally wide buttons and two gaps.
      if (!row.empty()) row.push_back(ui::SizedBox::create({.width = 10}));
      // The callback copies the option because the loop variable refers into _info, which a new
      // load may replace while the button still exists. The option is also part of the key, so 42
      // gives "device-link-match-42".
      row.push_back(ui::Expanded::create(
          {.child = matchButton(option, key("device-link-match-" + option), [weak, option] {
             if (auto me = weak.lock(); me && me->mounted()) me->_decideMatch(option);
           })}));
    }
    return ui::Column::create({.key = key("device-link-match"),
                               .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                               .children = {centred(texts.tr("login_approval_match_pick"), approvalText(15, ApprovalColors::white, ui::FontWeight::w600), key("device-link-match-pick")),
                                            gap(12), ui::Row::create({.children = std::move(row)})}});
  }

  ui::WidgetPtr _outcomeBody(const toolkit::l10n::Localizations& texts) {
    // _info is tested before use, so a missing request falls back to the device-link wording.
    const bool login = _info && _info->isLogin();
    // The icon and colour start as those of a refusal, which denied and mismatch keep; approved
    // replaces them. The title and lead start as null, so a new Outcome value needs a case here
    // that sets both before they are translated.
    ui::IconData icon = ApprovalIcons::blocked;
    ui::Color color = ApprovalColors::danger;
    const char* title = nullptr;
    const char* lead = nullptr;
    bool offerPassword = false;
    switch (*_outcome) {
      case Outcome::approved:
        icon = ApprovalIcons::checkCircle;
        color = ApprovalColors::accent;
        title = "device_link_approved_title";
        lead = "device_link_approved_lead";
        break;
      case Outcome::mismatch:
        title = "login_approval_match_denied_title";
        lead = "login_approval_match_denied_lead";
        offerPassword = true;
        break;
      case Outcome::denied:
        title = login ? "login_approval_blocked_title" : "device_link_denied_title";
        lead = login ? "login_approval_blocked_lead" : "device_link_denied_lead";
        // A refused login suggests that someone else may know the password, so changing it is
        // offered, as after a mismatch. Refusing a device link offers just the close button.
        offerPassword = login;
        break;
    }
    ui::WidgetList children{gap(8), ApprovalLogoMark::create({.icon = icon, .color = color}), gap(20),
                            centred(texts.tr(title), approvalText(22, ApprovalColors::white, ui::FontWeight::w700), key("device-link-outcome-title")), gap(10),
                            centred(texts.tr(lead), approvalText(15, ApprovalColors::muted, ui::FontWeight::w400, 1.4), key("device-link-outcome-lead")), gap(28)};
    if (offerPassword) {
      children.push_back(ApprovalPrimaryButton::create({.key = key("device-link-change-password"), .label = texts.tr("login_approval_change_password"),
                                                        .onPressed = action(&DeviceLinkPageState::_changePassword)}));
      children.push_back(gap(12));
      children.push_back(ApprovalGhostButton::create({.key = key("device-link-done"), .label = texts.tr("close"), .onPressed = action(&DeviceLinkPageState::_close)}));
    } else {
      children.push_back(ApprovalPrimaryButton::create({.key = key("device-link-done"), .label = texts.tr("close"), .onPressed = action(&DeviceLinkPageState::_close)}));
    }
    return ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(children)});
  }

  ui::WidgetPtr _errorBody(const toolkit::l10n::Localizations& texts) {
    return ui::Column::create(
        {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
         .children = {gap(8), ApprovalLogoMark::create({.icon = ApprovalIcons::linkOff, .color = ApprovalColors::danger}), gap(20),
                      centred(_error.value_or(texts.tr("device_link_error_generic")), approvalText(17, ApprovalColors::white, ui::FontWeight::w500, 1.4), key("device-link-error")),
                      gap(28),
                      ApprovalPrimaryButton::create({.key = key("device-link-close"), .label = texts.tr("close"), .onPressed = action(&DeviceLinkPageState::_close)})}});
  }

  ui::WidgetPtr _signInBody(const toolkit::l10n::Localizations& texts) {
    return ui::Column::create(
        {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
         .children = {gap(8), ApprovalLogoMark::create({.icon = ApprovalIcons::lock, .color = ApprovalColors::accent}), gap(20),
                      centred(texts.tr("device_link_error_unauthorized"), approvalText(17, ApprovalColors::white, ui::FontWeight::w500, 1.4), key("device-link-sign-in-hint")),
                      gap(28),
                      ApprovalPrimaryButton::create({.key = key("device-link-sign-in"), .label = texts.tr("accept_login_button"), .onPressed = action(&DeviceLinkPageState::_signIn)}),
                      gap(12),
                      ApprovalGhostButton::create({.key = key("device-link-dismiss-signin"), .label = texts.tr("accept_later"), .onPressed = action(&DeviceLinkPageState::_close)})}});
  }

  bool _loading = true;
  bool _busy = false;
  // Filled by a successful read and kept after the decision, because the outcome view still needs
  // to know whether this was a login.
  std::optional<DeviceLinkInfo> _info;
  std::optional<Outcome> _outcome;
  std::optional<std::string> _error;
};

}  // namespace

std::shared_ptr<ui::StateBase> DeviceLinkPage::createState() const { return std::make_shared<DeviceLinkPageState>(); }

// Words a creation time relative to now. Both moments go through the same offset rule, and the
// comparison is between local calendar dates: created at 23:50 and viewed at 00:10 is "yesterday",
// although only 20 minutes have passed.
std::string DeviceLinkPage::when(time::WallTime created, time::WallTime now, const time::UtcOffsetAt& offset,
                                 const toolkit::l10n::Localizations& texts) {
  const time::CivilTime at = time::localCivil(created, offset);
  const time::CivilTime today = time::localCivil(now, offset);
  const std::string clock = twoDigits(at.hour) + ":" + twoDigits(at.minute);
  const long long days = dayNumber(today) - dayNumber(at);
  if (days == 0) return texts.tr("login_approval_today", {{"time", clock}});
  if (days == 1) return texts.tr("login_approval_yesterday", {{"time", clock}});
  // Reached for two or more days ago, and also when the creation date lies after today, which
  // gives a negative difference. The 5th of March at 9:07 reads "05.03, 09:07", without a year.
  return twoDigits(at.day) + "." + twoDigits(at.month) + ", " + clock;
}

}  // namespace korvel::app
