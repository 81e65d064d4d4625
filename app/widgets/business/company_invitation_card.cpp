/*
 * Shows one company invitation and carries out its acceptance or refusal. Accept goes through
 * _accept(), which asks for consent and then hands over to _run(); Decline calls _run() directly.
 * _run() sends the request, then either stores an error for build() to show or reloads the
 * business state and calls onDone. The _busy flag admits one action at a time. Both coroutines
 * give up their strong reference while they wait, then lock a weak one and check _current() before
 * they touch the card again.
 */
#include "app/widgets/business/company_invitation_card.h"

#include <exception>
#include <optional>
#include <utility>

#include "app/widgets/business/business_error_notice.h"
#include "app/services/business/business_errors.h"
#include "app/services/business/business_request.h"
#include "app/services/business/business_state.h"
#include "app/services/api/my_api.h"
#include "app/services/call_results/account_revision.h"
#include "app/services/notifications/scope/notice_origin.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/widgets/business/company_consent_dialog.h"
#include "app/localization/company_wording.h"
#include "app/widgets/business/company_text_style.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/texts.h"
#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "lib/text/percent_encoding.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/theme/colors.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/navigation/modal_route.h"
#include "platform/toolkit/ui/widgets/navigation/route.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Task;

namespace {

// The state belongs to the account revision found in initState(). The static coroutines take it as
// a shared pointer, so they control how long they keep it alive.
class CompanyInvitationCardState final : public ui::State<CompanyInvitationCard> {
 public:
  using Weak = std::weak_ptr<CompanyInvitationCardState>;

  void initState() override {
    // Read once and not updated later. Following the new value would let a card made for one
    // account act for the next.
    _revision = MyAPI::accountRevision().value();
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    _listener = MyAPI::accountRevision().addScopedListener([weak] {
      if (auto self = std::static_pointer_cast<CompanyInvitationCardState>(weak.lock()); self && self->mounted())
        self->_accountChanged();
    });
  }
  void dispose() override { _listener.reset(); }

  ui::WidgetPtr build(ui::BuildContext&) override {
    if (!_current()) return ui::SizedBox::shrink();
    const CompanyWording words;
    const std::string company = CompanyInvitationCard::companyOf(widget().props.invitation);
    ui::WidgetList children{
        ui::Text::create({.data = words.pick("Приглашение в ", "Invitation to ") + company,
                          .style = companyText(17, ui::FontWeight::w700, KorvelPalette::white),
                          .textDirection = CompanyWording::kDirection}),
        ui::SizedBox::create({.height = 6}),
        ui::Text::create({.data = words.pick("Личный VPN сохраняется. Рабочий доступ будет отдельным.",
                                             "Your personal VPN stays. Work access is separate."),
                          .style = companyText(14, ui::FontWeight::w500, KorvelPalette::caption),
                          .textDirection = CompanyWording::kDirection})};
    // _run() sets the two fields together and _accountChanged() clears them together. The origin
    // is needed here for the notice's key and for its relevance test.
    if (_error && _errorOrigin) {
      const Weak weak = self();
      children.push_back(ui::SizedBox::create({.height = 10}));
      // The serial in the key makes a repeated failure a new row even if its text is the same:
      // "business-invitation-error-1" is followed by "business-invitation-error-2".
      children.push_back(businessErrorNotice(
          {.key = std::string(CompanyInvitationCard::kErrorKey) + "-" + std::to_string(_errorOrigin->serial),
           .text = *_error,
           .reason = std::string(CompanyInvitationCard::kNoticeReason),
           .origin = *_errorOrigin,
           .stillShown = [weak](int serial) {
             // Both serials are compared because an old error stays visible during a retry. After
             // failure 1, a retry raises _serial to 2 while _errorOrigin still holds 1, so the old
             // notice no longer counts as shown.
             auto me = weak.lock();
             return me && me->mounted() && me->_current() && me->_errorOrigin && me->_errorOrigin->serial == serial &&
                    serial == me->_serial;
           }}));
    }
    // The button callbacks hold the state weakly, as the widgets they sit in are built by that
    // same state.
    const Weak weak = self();
    children.push_back(ui::SizedBox::create({.height = 12}));
    children.push_back(ui::Row::create(
        {.children = {
             ui::Expanded::create({.child = _button(CompanyInvitationCard::kAcceptKey, words.pick("Принять", "Accept"),
                                                    KorvelPalette::accent,
                                                    [weak] {
                                                      if (auto me = weak.lock()) _accept(me).future().ignore();
                                                    })}),
             ui::SizedBox::create({.width = 10}),
             ui::Expanded::create({.child = _button(CompanyInvitationCard::kDeclineKey,
                                                    words.pick("Отклонить", "Decline"), KorvelPalette::caption, [weak] {
                                                      if (auto me = weak.lock()) me->_decline();
                                                    })})}}));
    return ui::Container::create(
        {.padding = ui::EdgeInsets::all(16),
         .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                         .border = ui::Border::all({.color = KorvelPalette::accent.withOpacity(0.35)}),
                                         .borderRadius = ui::BorderRadius::circular(16)},
         .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                      .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                      .children = std::move(children)})});
  }

 private:
  std::shared_ptr<CompanyInvitationCardState> self() {
    return std::static_pointer_cast<CompanyInvitationCardState>(shared_from_this());
  }

  // While an action runs the button gets an empty callback and fainter colours. The coroutines
  // check _busy as well, because a press may arrive before the rebuild.
  ui::WidgetPtr _button(const char* key, const std::string& label, ui::Color color, std::function<void()> press) {
    return ui::TextButton::create(
        {.key = ui::ValueKey<std::string>::make(key),
         .onPressed = _busy ? std::function<void()>() : std::move(press),
         .style = {.foregroundColor = color, .borderColor = color.withOpacity(_busy ? 0.2 : 0.5)},
         .child =
             ui::Text::create({.data = label,
                               .style = companyText(15, ui::FontWeight::w700, _busy ? color.withOpacity(0.45) : color),
                               .textAlign = ui::TextAlign::center,
                               .textDirection = CompanyWording::kDirection})});
  }

  // Has to hold before an action starts and again after every wait. The mounted check comes first,
  // since the code that follows goes on to use context() and widget().
  bool _current() const {
    return mounted() && MyAPI::hasAccessToken() && MyAPI::accountRevision().value() == _revision;
  }

  // Kept weak so that a stored error does not keep a closed screen's route alive. With no modal
  // route the pointer is empty, and BusinessErrorOrigin::routeIsCurrent() then answers false.
  std::weak_ptr<ui::Route> _route() {
    ui::ModalRoute* route = ui::ModalRoute::of(context());
    return route != nullptr ? std::weak_ptr<ui::Route>(route->weak_from_this()) : std::weak_ptr<ui::Route>();
  }

  // Clears _busy as well, because a coroutine that was waiting finds _current() false when it
  // resumes and returns without clearing it.
  void _accountChanged() {
    setState([&] {
      _error.reset();
      _errorOrigin.reset();
      _busy = false;
    });
  }

  void _decline() {
    const std::string id = CompanyInvitationCard::idOf(widget().props.invitation);
    // The id is encoded so that it stays a single path segment: "a/b" becomes "a%2Fb". No origin
    // is passed, so _run() captures the notice origin and the route itself.
    _run(self(), "/me/invitations/" + text::percentEncodeComponent(id) + "/decline", json::Json::object(), "decline",
         std::nullopt, {})
        .future()
        .ignore();
  }

  static Task<> _accept(std::shared_ptr<CompanyInvitationCardState> me) {
    if (!me->_current() || me->_busy) co_return;
    // Origin, route and id are taken before the dialog opens, so a later error is tied to the
    // screen and account where Accept was pressed.
    const NoticeOrigin origin = NoticeOrigin::capture();
    const std::weak_ptr<ui::Route> route = me->_route();
    const std::string id = CompanyInvitationCard::idOf(me->widget().props.invitation);
    me->setState([&] { me->_busy = true; });
    toolkit::async::Future<std::optional<bool>> asking = showCompanyConsentDialog(me->context(), me->_revision);
    const Weak weak = me;
    // Dropping the strong reference lets the card be destroyed while the dialog is open. Every use
    // of it after the wait goes through the weak pointer.
    me.reset();
    std::optional<bool> answer;
    try {
      answer = co_await asking;
    } catch (...) {
      // A dialog that fails counts as no answer, which becomes a no below. Nothing is claimed
      // without an explicit yes.
      answer.reset();
    }
    me = weak.lock();
    if (!me || !me->_current()) co_return;
    // Must come before the call to _run(), which returns at once when _busy is set.
    me->setState([&] { me->_busy = false; });
    const bool yes = answer.value_or(false);
    AppActionEvents::send("business_invitation_consent", {{"accepted", yes}, {"via", "business_page"}});
    // The same state may have been given another invitation while the dialog was open. Consent
    // holds for the one that was shown, so a different id ends the action here.
    if (!yes || CompanyInvitationCard::idOf(me->widget().props.invitation) != id) co_return;
    // The id goes into the body as the JSON value it arrived as, not as the text from idOf(), so a
    // numeric 12 stays a number.
    const json::Json* invitationId = json::presentMember(me->widget().props.invitation, "id");
    json::Json body{{"invitation_id", invitationId != nullptr ? *invitationId : json::Json()}, {"consent", true}};
    const toolkit::async::Future<void> claimed =
        _run(std::move(me), std::string("/me/invitations/claim"), std::move(body), std::string("accept"), origin, route)
            .future();
    co_await claimed;
  }

  static Task<> _run(std::shared_ptr<CompanyInvitationCardState> me, std::string path, json::Json body,
                     std::string action, std::optional<NoticeOrigin> givenOrigin, std::weak_ptr<ui::Route> givenRoute) {
    if (!me->_current() || me->_busy) co_return;
    // Origin and route are chosen as a pair: both from the caller, or both captured now. Mixing
    // them could tie an error to the account scope of one moment and the route of another.
    const NoticeOrigin origin = givenOrigin ? *givenOrigin : NoticeOrigin::capture();
    const std::weak_ptr<ui::Route> route = givenOrigin ? givenRoute : me->_route();
    // Raised before the request, so notices of earlier failures stop matching from this point on.
    const int serial = ++me->_serial;
    const BusinessErrorOrigin errorOrigin{.notice = origin, .route = route, .serial = serial};
    me->setState([&] { me->_busy = true; });
    const Weak weak = me;
    me.reset();

    std::exception_ptr failure;
    // Made outside the awaiting expression: g++ 12 mishandles temporaries built inside one.
    BusinessRequestArgs args;
    args.method = "POST";
    args.data = std::move(body);
    const toolkit::async::Future<json::Json> sent = businessRequest(std::move(path), std::move(args)).future();
    try {
      co_await sent;
    } catch (...) {
      // Stored rather than handled here, so that the card is locked and checked before any error
      // is reported.
      failure = std::current_exception();
    }
    me = weak.lock();
    if (!me || !me->_current()) co_return;
    if (failure) {
      // The one call takes the failure and the card's localizations and returns the text to show.
      // It needs the context, hence its place after the _current() check.
      const std::string text =
          BusinessErrors::report(failure, action, "invitation", ui::Localizations::of(me->context()));
      me->setState([&] {
        me->_error = text;
        me->_errorOrigin = errorOrigin;
        me->_busy = false;
      });
      co_return;
    }
    me.reset();
    // _busy stays set during the reload, so the buttons cannot start a second action on an
    // invitation that has just been answered.
    co_await BusinessState::instance().refreshAfterChange();
    me = weak.lock();
    if (!me || !me->_current()) co_return;
    // The callback is copied to a local first, because it may lead to the card being rebuilt or
    // removed while it runs.
    if (const std::function<void()> onDone = me->widget().props.onDone) onDone();
    me = weak.lock();
    // Checked once more because onDone may have unmounted the card or changed the account.
    if (me && me->_current()) me->setState([&] { me->_busy = false; });
  }

  // Counts the actions started by this card. The first one gets 1, so 0 means that none has run.
  int _serial = 0;
  std::optional<BusinessErrorOrigin> _errorOrigin;
  int _revision = 0;
  bool _busy = false;
  std::optional<std::string> _error;
  toolkit::async::ListenerHandle _listener;
};

}  // namespace

std::string CompanyInvitationCard::companyOf(const json::Json& invitation) {
  const json::Json* data = json::objectMember(invitation, "data");
  // A missing "data" is handled before the name is looked up, and both failures end in an empty
  // string. The title is then just its fixed prefix.
  return data != nullptr ? json::textMember(*data, "company_name").value_or("") : std::string();
}

std::string CompanyInvitationCard::idOf(const json::Json& invitation) {
  const json::Json* id = json::presentMember(invitation, "id");
  return id != nullptr ? json::valueText(*id) : std::string();
}

std::shared_ptr<ui::StateBase> CompanyInvitationCard::createState() const {
  return std::make_shared<CompanyInvitationCardState>();
}

}  // namespace korvel::app
