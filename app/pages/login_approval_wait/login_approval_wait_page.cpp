/*
 * Runs a login that has to be approved elsewhere: it opens a link with the server, shows the code
 * to compare or enter, and polls until the answer comes or the time runs out. _start() begins an
 * authentication attempt and startTask() turns its reply into two timers, one polling and one
 * counting down. The stage they reach decides what build() draws. Requests and timers carry the
 * generation they were started under, and a result from an older one is dropped. The page closes
 * with true after an approval and with false when the user goes back or chooses the password.
 */
#include "app/pages/login_approval_wait/login_approval_wait_page.h"

#include <memory>
#include <utility>

#include "app/services/account/device_secret.h"
#include "app/services/api/client_identity.h"
#include "app/services/api/device_link_start.h"
#include "app/services/api/my_api.h"
#include "app/services/login_approval/login_approval_start.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/auth/approval_screen_links.h"
#include "app/widgets/auth/approval_widgets.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;
using toolkit::async::Timer;

namespace {

// A run goes from starting to waiting or failed, and from waiting to approved, denied or expired.
// _resend() leads back to starting.
enum class Stage { starting, waiting, expired, denied, approved, failed };

// The names end up in the content's widget key and in the reported events, so renaming one changes
// both.
const char* nameOf(Stage stage) {
  switch (stage) {
    case Stage::starting: return "starting";
    case Stage::waiting: return "waiting";
    case Stage::expired: return "expired";
    case Stage::denied: return "denied";
    case Stage::approved: return "approved";
    case Stage::failed: return "failed";
  }
  return "starting";
}

// Leaves the approved view on screen for a moment before the page closes itself.
constexpr auto kCloseAfterApproval = std::chrono::milliseconds(900);

ui::KeyRef key(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }
ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

ui::WidgetPtr centred(std::string data, ui::TextStyle style, ui::KeyRef k = nullptr) {
  return ui::Text::create({.key = std::move(k), .data = std::move(data), .style = std::move(style), .textAlign = ui::TextAlign::center});
}

void report(const std::string& action, json::Json properties = json::Json::object()) {
  AppActionEvents::send(action, properties, /*anywhere=*/true);
}

// Timers and coroutines hold this state weakly and lock it when they have something to deliver, so
// a pending request doesn't keep a closed page alive.
class LoginApprovalWaitPageState final : public ui::State<LoginApprovalWaitPage> {
 public:
  void initState() override {
    _start();
    // Set after the first _start(), which therefore skips its setState(): the first build is still
    // to come and will read the fields anyway.
    _initialised = true;
  }

  void dispose() override {
    if (_attempt) _attempt->cancel();  // a completed attempt keeps its session
    // Makes whatever is still on its way stale, in addition to the mounted() checks.
    ++_generation;
    _stopTimers();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    ui::WidgetPtr content;
    switch (_stage) {
      case Stage::starting:
        content = ui::Padding::create({.padding = ui::EdgeInsets::only({.top = 120}),
                                       .child = ui::Center::create({.child = ui::CircularProgressIndicator::create({.color = ApprovalColors::accent})})});
        break;
      case Stage::waiting: content = _waiting(texts); break;
      case Stage::approved:
        content = ui::Column::create({.children = {gap(40), ApprovalLogoMark::create({.icon = ApprovalIcons::check, .color = ApprovalColors::success}),
                                                   gap(24), centred(texts.tr("login_approval_approved"), approvalText(20, ApprovalColors::white, ui::FontWeight::w600))}});
        break;
      // Expired, denied and failed share one layout, which _final() fills in by stage.
      default: content = _final(texts); break;
    }
    // The callback lives in the widget tree this state builds, so a strong pointer here could keep
    // the state alive through its own widgets.
    std::weak_ptr<LoginApprovalWaitPageState> weak = self();
    return ApprovalPageFrame::create(
        {.onBack = [weak] { if (auto me = weak.lock()) me->_withPassword(); },
         .child = ui::Container::create({.key = key(std::string("login-approval-") + nameOf(_stage)), .child = std::move(content)})});
  }

 private:
  std::shared_ptr<LoginApprovalWaitPageState> self() {
    return std::static_pointer_cast<LoginApprovalWaitPageState>(shared_from_this());
  }

  // Used for the first run and for each resend. The old attempt is cancelled before a new one
  // begins, and the generation moves on before the request leaves, so a late reply to the earlier
  // request no longer matches.
  void _start() {
    if (!mounted()) return;
    if (_attempt) _attempt->cancel();
    _attempt = MyAPI::beginAuthenticationAttempt();
    ++_generation;
    _stopTimers();
    _stage = Stage::starting;
    // _waiting() reads _start_ without a check, so it may be empty only while the stage is
    // something other than waiting; the two are changed together before any rebuild.
    _start_.reset();
    if (_initialised) setState([] {});
    // Each run gets its own secret. The same value goes out with the start request and later with
    // the polls for that link.
    const std::string secret = newDeviceSecret();
    startTask(self(), _generation, *_attempt, secret).ignore();
  }

  // Takes the attempt and the secret by value, as a resend may replace the page's own while this
  // coroutine is suspended.
  static Task<> startTask(std::shared_ptr<LoginApprovalWaitPageState> me, int generation, AuthenticationAttempt attempt,
                          std::string secret) {
    std::weak_ptr<LoginApprovalWaitPageState> weak = me;
    const std::string email = me->widget().props.email;
    // The email is copied first because it is reached through this pointer. Letting go before the
    // await means the request doesn't hold the page.
    me.reset();
    Future<std::optional<DeviceLinkStart>> starting =
        startLoginApproval(attempt, ClientIdentity::deviceLabel(), email, secret);
    const std::optional<DeviceLinkStart> start = co_await starting;
    me = weak.lock();
    // During the await the page may have closed, been restarted or lost its attempt, so each of
    // these is checked before the state is touched.
    if (!me || !me->mounted() || me->_generation != generation || !attempt.isCurrent()) co_return;
    if (!start) {
      me->setState([&] { me->_stage = Stage::failed; });
      co_return;
    }
    // Whole seconds only: a remainder below one second is dropped, so the countdown never promises
    // more time than the server gave.
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(start->expiresIn).count();
    me->setState([&] {
      me->_secret = secret;
      me->_start_ = *start;
      me->_remaining = seconds;
      me->_stage = Stage::waiting;
    });
    report("login_approval_wait_shown");
    // The server's reply sets the polling pace. The first poll comes one interval after the code
    // appears, not at once.
    me->_pollTimer = Timer::periodic(start->interval, [weak, generation] {
      if (auto page = weak.lock()) page->_tick(generation);
    });
    me->_countdownTimer = Timer::periodic(std::chrono::seconds(1), [weak, generation] {
      if (auto page = weak.lock()) page->_countdown(generation);
    });
  }

  // Expiry is decided here by the local count as well as by the server's "expired" status in
  // pollTask(), whichever comes first.
  void _countdown(int generation) {
    if (!mounted() || generation != _generation) return;
    // Stops at 1 rather than 0: starting from 3 the screen shows 0:03, 0:02 and 0:01, and the
    // third tick switches to the expired view.
    if (_remaining > 1) {
      setState([&] { --_remaining; });
      return;
    }
    _stopTimers();
    // The generation stays the same here, so a poll still in flight is turned away by its
    // isCurrent() check rather than by its number.
    if (_attempt) _attempt->cancel();
    setState([&] {
      _remaining = 0;
      _stage = Stage::expired;
    });
    report("login_approval_expired_shown");
  }

  void _tick(int generation) {
    // One poll at a time per generation: a reply slower than the interval makes ticks pass without
    // a request instead of piling them up. An empty _pollInFlight equals no generation, so it lets
    // the poll through.
    if (_pollInFlight == generation || !_start_ || generation != _generation || !_attempt || !_attempt->isCurrent()) return;
    _pollInFlight = generation;
    pollTask(self(), generation, *_attempt, _start_->linkId, _secret).ignore();
  }

  static Task<> pollTask(std::shared_ptr<LoginApprovalWaitPageState> me, int generation, AuthenticationAttempt attempt,
                         std::string linkId, std::string secret) {
    std::weak_ptr<LoginApprovalWaitPageState> weak = me;
    me.reset();
    Future<std::string> polling = MyAPI::pollDeviceLink(attempt, linkId, secret);
    std::string status = "error";
    // A failed request counts as one more status that matches no branch below: the page keeps
    // waiting and the next tick asks again, until the countdown ends.
    try {
      status = co_await polling;
    } catch (...) {
      status = "error";
    }
    me = weak.lock();
    if (!me) co_return;
    // Clears the mark only if it is still this poll's. Say poll 1 is pending when a resend starts
    // generation 2 and its poll sets the mark to 2: the late end of poll 1 must leave that 2 in
    // place, or a second poll could run beside it.
    if (me->_pollInFlight == generation) me->_pollInFlight.reset();
    if (!me->mounted() || me->_generation != generation || !attempt.isCurrent()) co_return;
    if (status == "approved") {
      // Completed before anything can close the page, since dispose() cancels the attempt it holds
      // and relies on the completion to keep the session.
      attempt.complete();
      me->_stopTimers();
      // Retires the generation, so a tick or countdown step already under way can't overwrite the
      // approved view.
      ++me->_generation;
      me->setState([&] { me->_stage = Stage::approved; });
      report("login_approval_approved_shown");
      // The user may leave within the delay, so the callback checks that the page is still
      // mounted; otherwise it would pop whatever screen is then on top.
      me->_closeTimer = Timer(kCloseAfterApproval, [weak] {
        auto page = weak.lock();
        if (page && page->mounted()) ui::Navigator::of(page->context()).pop(std::any(true));
      });
    } else if (status == "denied") {
      me->_stopTimers();
      me->setState([&] { me->_stage = Stage::denied; });
      report("login_approval_denied_shown");
    } else if (status == "expired") {
      me->_stopTimers();
      me->setState([&] { me->_stage = Stage::expired; });
      report("login_approval_expired_shown");
    }
  }

  // Leaves _closeTimer alone: it is set after this call on approval, and its callback guards
  // itself.
  void _stopTimers() {
    _pollTimer.cancel();
    _countdownTimer.cancel();
  }

  void _resend() {
    // Reported before _start(), which resets the stage; afterwards the event would say "starting"
    // instead of the view the button was pressed on.
    report("login_approval_resend", {{"stage", nameOf(_stage)}});
    _start();
  }

  // Serves the back button as well as the password buttons, so both return false to the opener.
  void _withPassword() {
    if (!mounted()) return;
    report("login_approval_password_fallback", {{"stage", nameOf(_stage)}});
    // An approved attempt is already complete and is left as it is; in the other stages leaving
    // gives the login up.
    if (_stage != Stage::approved && _attempt) _attempt->cancel();
    ui::Navigator::of(context()).pop(std::any(false));
  }

  // The reset page comes from a registered link, and with none registered the button does nothing.
  // It is pushed on top, so this page stays underneath in its denied view.
  void _changePassword() {
    const auto& page = ApprovalScreenLinks::instance().passwordResetPage;
    if (!mounted() || !page) return;
    MyNavigator::pushToRight(context(), ApprovalScreenLinks::kResetPasswordRoute, page()).ignore();
  }

  // Wraps a member as a button callback that does nothing once the page is gone. Taking a member
  // pointer lets _final() pick its actions from a table.
  std::function<void()> action(void (LoginApprovalWaitPageState::*member)()) {
    std::weak_ptr<LoginApprovalWaitPageState> weak = self();
    return [weak, member] {
      if (auto me = weak.lock(); me && me->mounted()) ((*me).*member)();
    };
  }

  ui::WidgetPtr _waiting(const toolkit::l10n::Localizations& texts) {
    // The server's reply decides the mode: with a match code the page shows that, larger; without
    // one it shows the user code. Label, hint and lead text follow the same flag, so they must
    // switch together.
    const bool match = !_start_->matchCode.empty();
    const toolkit::l10n::Args email{{"email", widget().props.email}};
    ui::WidgetPtr code =
        match ? centred(_start_->matchCode, approvalText(56, ApprovalColors::white, ui::FontWeight::w800, 1.1, 4),
                        key("login-approval-match-code"))
              : centred(_start_->userCode, approvalText(34, ApprovalColors::white, ui::FontWeight::w700, 1.2, 3),
                        key("login-approval-code"));
    ui::WidgetPtr countdown = ui::Row::create(
        {.mainAxisAlignment = ui::MainAxisAlignment::center,
         .children = {ui::CircularProgressIndicator::create({.color = ApprovalColors::accent, .strokeWidth = 2, .size = 14}),
                      ui::SizedBox::create({.width = 10}),
                      ui::Text::create({.key = key("login-approval-countdown"),
                                        .data = texts.tr("login_approval_expires_in", {{"time", LoginApprovalWaitPage::clock(_remaining)}}),
                                        .style = approvalText(13, ApprovalColors::muted)})}});
    ui::WidgetPtr card = ui::Container::create(
        {.padding = ui::EdgeInsets::all(20),
         .decoration = ui::BoxDecoration{.color = ApprovalColors::card,
                                         .border = ui::Border::all({.color = ApprovalColors::muted.withAlpha(0x40)}),
                                         .borderRadius = ui::BorderRadius::circular(18)},
         .child = ui::Column::create(
             {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
              .children = {centred(texts.tr(match ? "login_approval_match_label" : "login_approval_code_label"), approvalText(13, ApprovalColors::muted, ui::FontWeight::w600)),
                           gap(10), std::move(code), gap(10),
                           centred(texts.tr(match ? "login_approval_match_hint" : "login_approval_code_hint"), approvalText(13, ApprovalColors::muted, ui::FontWeight::w400, 1.35)),
                           gap(16),
                           ui::Container::create({.color = ApprovalColors::muted.withAlpha(0x33), .height = 1}),
                           gap(14), std::move(countdown)}})});
    ui::WidgetPtr note = ui::Row::create(
        {.crossAxisAlignment = ui::CrossAxisAlignment::start,
         .children = {ui::Icon::create({.icon = ApprovalIcons::bell, .size = 18, .color = ApprovalColors::muted}),
                      ui::SizedBox::create({.width = 10}),
                      ui::Expanded::create({.child = ui::Text::create({.data = texts.tr("login_approval_no_push"), .style = approvalText(13, ApprovalColors::muted, ui::FontWeight::w400, 1.35)})})}});
    return ui::Column::create(
        {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
         .children = {gap(8), ApprovalLogoMark::create({.icon = ApprovalIcons::phoneLock, .color = ApprovalColors::accent}), gap(20),
                      centred(texts.tr("login_approval_wait_title"), approvalText(24, ApprovalColors::white, ui::FontWeight::w700)), gap(10),
                      centred(texts.tr(match ? "login_approval_match_wait_text" : "login_approval_wait_text", email),
                              approvalText(15, ApprovalColors::muted, ui::FontWeight::w400, 1.4), key("login-approval-lead")),
                      gap(24), std::move(card), gap(18), std::move(note), gap(24),
                      ApprovalGhostButton::create({.key = key("login-approval-password"), .label = texts.tr("login_approval_with_password"),
                                                   .onPressed = action(&LoginApprovalWaitPageState::_withPassword)})}});
  }

  // Fills one view per stage and draws them all alike. For expired the primary button is the
  // password and the secondary sends again; for a failure the two are swapped.
  ui::WidgetPtr _final(const toolkit::l10n::Localizations& texts) {
    struct View {
      ui::IconData icon;
      ui::Color color;
      const char* title;
      const char* body;
      const char* primary;
      void (LoginApprovalWaitPageState::*primaryAction)();
      const char* secondary;
      void (LoginApprovalWaitPageState::*secondaryAction)();
    };
    // Value-initialised, so the pointers are null until a case sets them. The cases assign by
    // position, so a new field in View must be added to each of them in the same place.
    View view{};
    switch (_stage) {
      case Stage::expired:
        view = {ApprovalIcons::timerOff, ApprovalColors::accent, "login_approval_expired_title", "login_approval_expired_text",
                "login_approval_with_password", &LoginApprovalWaitPageState::_withPassword,
                "login_approval_send_again", &LoginApprovalWaitPageState::_resend};
        break;
      case Stage::denied:
        view = {ApprovalIcons::blocked, ApprovalColors::danger, "login_approval_denied_title", "login_approval_denied_text",
                "login_approval_change_password", &LoginApprovalWaitPageState::_changePassword,
                "login_approval_back", &LoginApprovalWaitPageState::_withPassword};
        break;
      // Stands for failed, the one stage left that build() sends here. The null title makes the
      // body the single text.
      default:
        view = {ApprovalIcons::noNetwork, ApprovalColors::danger, nullptr, "login_approval_failed",
                "login_approval_send_again", &LoginApprovalWaitPageState::_resend,
                "login_approval_with_password", &LoginApprovalWaitPageState::_withPassword};
        break;
    }
    ui::WidgetList children{gap(8), ApprovalLogoMark::create({.icon = view.icon, .color = view.color}), gap(20)};
    // With no title above it, the body is drawn larger and in white, since it has to carry the
    // message alone.
    if (view.title) {
      children.push_back(centred(texts.tr(view.title), approvalText(22, ApprovalColors::white, ui::FontWeight::w700), key("login-approval-final-title")));
      children.push_back(gap(10));
      children.push_back(centred(texts.tr(view.body), approvalText(14, ApprovalColors::muted, ui::FontWeight::w400, 1.4)));
    } else {
      children.push_back(centred(texts.tr(view.body), approvalText(17, ApprovalColors::white, ui::FontWeight::w500, 1.4)));
    }
    children.push_back(gap(28));
    children.push_back(ApprovalPrimaryButton::create({.key = key("login-approval-primary"), .label = texts.tr(view.primary), .onPressed = action(view.primaryAction)}));
    children.push_back(gap(12));
    children.push_back(ApprovalGhostButton::create({.key = key("login-approval-secondary"), .label = texts.tr(view.secondary), .onPressed = action(view.secondaryAction)}));
    return ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(children)});
  }

  bool _initialised = false;
  Stage _stage = Stage::starting;
  // Holds the link of the current run: empty from _start() until the reply arrives, and filled in
  // the same setState() that enters waiting.
  std::optional<DeviceLinkStart> _start_;
  std::string _secret;
  Timer _pollTimer;
  Timer _countdownTimer;
  Timer _closeTimer;
  // Seconds left as shown on screen, lowered by _countdown() and not measured against a clock.
  long long _remaining = 0;
  // Raised by _start(), by an approval and by dispose(); it never goes down, so an old number
  // can't match again.
  int _generation = 0;
  // The generation of the poll in flight, not a plain flag, so that a poll left over from an
  // earlier run doesn't block the new one.
  std::optional<int> _pollInFlight;
  std::optional<AuthenticationAttempt> _attempt;
};

}  // namespace

std::shared_ptr<ui::StateBase> LoginApprovalWaitPage::createState() const {
  return std::make_shared<LoginApprovalWaitPageState>();
}

// Minutes are not carried into hours and only seconds are padded: 65 gives "1:05", 600 gives
// "10:00" and 3600 gives "60:00". A negative value counts as 0 and gives "0:00".
std::string LoginApprovalWaitPage::clock(long long seconds) {
  if (seconds < 0) seconds = 0;
  const long long rest = seconds % 60;
  return std::to_string(seconds / 60) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

// The value popped by the page is what the future delivers: true from the close timer after an
// approval, false from _withPassword().
Future<std::optional<bool>> openLoginApprovalWait(ui::BuildContext& context, std::string email) {
  return MyNavigator::pushToRight<bool>(context, LoginApprovalWaitPage::kRouteName,
                                        LoginApprovalWaitPage::create({.email = std::move(email)}));
}

}  // namespace korvel::app
