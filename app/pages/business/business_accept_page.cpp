/*
 * Loads the preview of a company invitation from its token and shows it as a card, or a sign-in
 * prompt while there is no access token. The first load, a changed token and a changed account
 * revision all go through _load, which leaves a preview or an error for build to draw. A result is
 * stored only if its load generation and account revision still hold. The card's onDone and the
 * Later button end in _finish, which clears the pending link and then closes the page.
 */
#include "app/pages/business/business_accept_page.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "app/widgets/business/business_error_notice.h"
#include "app/services/business/business_errors.h"
#include "app/services/business/business_links.h"
#include "app/services/business/business_request.h"
#include "app/localization/company_wording.h"
#include "app/pages/sign_in/login_page.h"
#include "app/services/api/my_api.h"
#include "app/services/call_results/account_revision.h"
#include "app/services/notifications/scope/notice_origin.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/business/company_invitation_card.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/texts.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/theme/colors.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/navigation/modal_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/navigation/route.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;
using async::Future;
using async::Task;

namespace {

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// The callbacks and coroutines of this state hold it through weak pointers while they wait, so
// neither a pending request nor a button keeps a closed page alive.
class BusinessAcceptPageState final : public ui::State<BusinessAcceptPage> {
 public:
  using Self = std::shared_ptr<BusinessAcceptPageState>;
  using Weak = std::weak_ptr<BusinessAcceptPageState>;

  void initState() override {
    AppActionEvents::screen(BusinessAcceptPage::kScreenEvent);
    const Weak weak = self();
    // This is how the page follows a sign-in, a sign-out or another change that moves the account
    // revision: it drops what it shows and loads again.
    _listener = MyAPI::accountRevision().addScopedListener([weak] {
      if (auto me = weak.lock(); me && me->mounted()) me->_accountChanged();
    });
  }
  void didChangeDependencies() override {
    // This method can run again whenever something the state depends on changes; the flag limits
    // it to one load. Later loads come from _accountChanged.
    if (_firstLoad) return;
    _firstLoad = true;
    _load(self()).future().ignore();
  }
  void didUpdateWidget(const BusinessAcceptPage& old) override {
    // A new token means another invitation, so the old preview, error and running load are dropped
    // in the same way as for another account.
    if (old.props.token != widget().props.token) _accountChanged();
  }
  void dispose() override { _listener.reset(); }

  ui::WidgetPtr build(ui::BuildContext&) override {
    const CompanyWording words;
    // The revision, token and link generation are taken at build time and copied into the
    // callbacks below. A press therefore acts for the invitation that was drawn, and _finish can
    // tell when the account or token has moved on since.
    const int revision = MyAPI::accountRevision().value();
    const std::string token = widget().props.token;
    const int linkGeneration = BusinessLinks::instance().generation();
    const Weak weak = self();
    ui::WidgetList rows;

    if (_loading) {
      rows.push_back(ui::SizedBox::create({.height = 24}));
      rows.push_back(ui::Center::create({.child = ui::CircularProgressIndicator::create(
                                             {.key = key(BusinessAcceptPage::kLoadingKey),
                                              .color = KorvelPalette::accent,
                                              .strokeWidth = 2,
                                              .size = 28})}));
      rows.push_back(ui::SizedBox::create({.height = 24}));
    }
    // The serial is part of the notice's key, so the error of a later load is a new notice even
    // when its text is the same.
    if (_error && _errorOrigin) {
      rows.push_back(businessErrorNotice(
          {.key = std::string(BusinessAcceptPage::kErrorKey) + ":" + std::to_string(_errorOrigin->serial),
           .text = *_error,
           .reason = std::string(BusinessAcceptPage::kNoticeReason),
           .origin = *_errorOrigin,
           .stillShown = [weak](int serial) {
             // True only while the error of this very load is on the page. If load 1 fails and,
             // after an account change, load 2 fails too, the question for serial 1 gets false.
             auto me = weak.lock();
             return me && me->mounted() && me->_errorOrigin && me->_errorOrigin->serial == serial;
           }}));
      rows.push_back(ui::SizedBox::create({.height = 16}));
    }
    // Comes before the preview check: without a token the prompt is shown in place of the card.
    // While a preview is loading or has failed, neither branch adds a row.
    if (!MyAPI::hasAccessToken()) {
      rows.push_back(ui::Text::create(
          {.data = words.pick("Войдите с email, на который отправлено приглашение. Личный VPN сохранится.",
                              "Sign in with the invited email. Your personal VPN stays."),
           .style = ui::TextStyle{.color = KorvelPalette::white,
                                  .fontFamily = std::string(KorvelPalette::kFontFamily),
                                  .fontSize = 16,
                                  .fontWeight = ui::FontWeight::w500,
                                  .height = 1.35},
           .textAlign = ui::TextAlign::center,
           .textDirection = CompanyWording::kDirection}));
      rows.push_back(ui::SizedBox::create({.height = 20}));
      rows.push_back(ui::Center::create({.child = PrimaryTextButton::create(
                                             {.key = key(BusinessAcceptPage::kSignInKey),
                                              .label = words.pick("Войти или зарегистрироваться", "Sign in or register"),
                                              .onPressed = [weak] {
                                                if (auto me = weak.lock(); me && me->mounted()) me->_signIn();
                                              }})}));
    } else if (_preview) {
      // The key joins revision and token, as in "4:abc" for revision 4 and token abc. A change of
      // either gives the card a new key, so its state does not carry over to another account or
      // invitation.
      rows.push_back(CompanyInvitationCard::create(
          {.key = key(std::to_string(revision) + ":" + token),
           .invitation = *_preview,
           .onDone = [weak, revision, token, linkGeneration] {
             // No mounted check is needed here, because _finish makes it first.
             if (auto me = weak.lock()) _finish(me, revision, token, linkGeneration).future().ignore();
           }}));
    }
    rows.push_back(ui::SizedBox::create({.height = 16}));
    // Offered in every state of the page, also while loading, after an error and when signed out.
    rows.push_back(ui::Center::create({.child = ui::TextButton::create(
                                           {.key = key(BusinessAcceptPage::kLaterKey),
                                            .onPressed =
                                                [weak, revision, token, linkGeneration] {
                                                  auto me = weak.lock();
                                                  if (!me || !me->mounted()) return;
                                                  // Sent before _finish, so putting the invitation off
                                                  // is recorded even if clearing the link then fails.
                                                  AppActionEvents::send(
                                                      "business_invitation_consent",
                                                      {{"accepted", false}, {"via", "invite_link"}, {"later", true}});
                                                  _finish(me, revision, token, linkGeneration).future().ignore();
                                                },
                                            .style = {.foregroundColor = KorvelPalette::caption},
                                            .child = ui::Text::create(
                                                {.data = words.pick("Посмотреть позже", "Later"),
                                                 .style = ui::TextStyle{.color = KorvelPalette::caption,
                                                                        .fontFamily = std::string(KorvelPalette::kFontFamily),
                                                                        .fontSize = 15,
                                                                        .fontWeight = ui::FontWeight::w600},
                                                 .textDirection = CompanyWording::kDirection})})}));

    return PrimaryBackground::create(
        {.child = ui::Column::create(
             {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
              .children = {KorvelAppBar::create(
                               {.automaticallyImplyLeading = false,
                                .leading = PrimaryIconButton::create({.icon = ui::Icons::arrowBack,
                                                                      .onPressed =
                                                                          [weak] {
                                                                            // Going back leaves the pending link as it is and
                                                                            // sends no consent event, unlike Later, which does
                                                                            // both.
                                                                            if (auto me = weak.lock(); me && me->mounted())
                                                                              ui::Navigator::of(me->context()).maybePop();
                                                                          }}),
                                .title = AppBarTitleText::create(
                                    {.text = words.pick("Приглашение в компанию", "Company invitation")})}),
                           ui::Expanded::create({.child = ui::SingleChildScrollView::create(
                                                     {.padding = ui::EdgeInsets::fromLTRB(20, 16, 20, 32),
                                                      .child = ui::Column::create(
                                                          {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                           .children = std::move(rows)})})})}})});
  }

 private:
  Self self() { return std::static_pointer_cast<BusinessAcceptPageState>(shared_from_this()); }

  std::weak_ptr<ui::Route> _route() {
    // Held weakly, so an error's origin does not keep a closed route alive. Without a modal route
    // around the page the pointer is empty.
    ui::ModalRoute* route = ui::ModalRoute::of(context());
    return route != nullptr ? std::weak_ptr<ui::Route>(route->weak_from_this()) : std::weak_ptr<ui::Route>();
  }

  bool _shownOnTop() {
    ui::ModalRoute* route = ui::ModalRoute::of(context());
    return route == nullptr || route->isCurrent();
  }

  void _signIn() {
    // The route's result is ignored: the page reloads through the account revision listener, not
    // on return from signing in.
    MyNavigator::pushToRight<bool>(context(), LoginPage::kRouteName, LoginPage::create({})).ignore();
  }

  void _accountChanged() {
    // Raised here as well as in _load, because _load returns early without an access token and an
    // answer still under way must be outdated even then. From generation 1, a change gives 2 here
    // and 3 in the new load, so the answer for 1 is dropped.
    ++_loadGeneration;
    setState([&] {
      _preview.reset();
      _error.reset();
      _errorOrigin.reset();
      // The outdated load will not clear this flag itself, as its result fails _loadCurrent.
      _loading = false;
    });
    _load(self()).future().ignore();
  }

  // Asked after each wait, before a result is stored. The generation catches a newer load or a new
  // token, the revision an account that changed in the meantime.
  bool _loadCurrent(int generation, int revision) const {
    return mounted() && _loadGeneration == generation && MyAPI::accountRevision().value() == revision;
  }

  static Task<> _load(Self me) {
    // The preview is requested only with an access token; without one build shows the prompt and
    // nothing is marked as loading.
    if (!me->mounted() || !MyAPI::hasAccessToken()) co_return;
    const int generation = ++me->_loadGeneration;
    const int revision = MyAPI::accountRevision().value();
    // Captured before the request, so that an error is tied to the notice origin and route in
    // which the load began, not to those at the time of the answer.
    const BusinessErrorOrigin origin{
        .notice = NoticeOrigin::capture(), .route = me->_route(), .serial = ++me->_actionSerial};
    const std::string token = me->widget().props.token;
    me->setState([&] { me->_loading = true; });
    const Weak weak = me;
    // The strong reference is given up before the first wait. All that is needed until the answer,
    // such as the token, has been copied by now, and afterwards the state has to be locked again.
    me.reset();

    BusinessRequestArgs args;
    args.method = "POST";
    args.data = json::Json{{"token", token}};
    const Future<json::Json> previewing = businessRequest(BusinessAcceptPage::kPreviewPath, std::move(args)).future();
    // The exception is carried out of the handler because C++ does not allow co_await inside a
    // catch block, and the failure path below has to wait for the link to be cleared.
    std::exception_ptr failure;
    json::Json preview;
    try {
      preview = co_await previewing;
    } catch (...) {
      failure = std::current_exception();
    }
    if (!failure) {
      // If the page is gone or the load outdated, the preview is dropped without a trace.
      me = weak.lock();
      if (me && me->_loadCurrent(generation, revision)) {
        me->setState([&] {
          me->_preview = std::make_shared<const json::Json>(std::move(preview));
          me->_loading = false;
        });
      }
      co_return;
    }
    const std::optional<int> status = BusinessErrors::httpStatusOf(failure);
    if (status == 404 || status == 410) {
      // The invitation is gone: it is not offered again.
      const Future<bool> cleared = BusinessLinks::instance().clear(BusinessLinks::instance().generation(), token);
      try {
        co_await cleared;
      } catch (...) {
        log::warning("business", "a gone invitation stayed pending: " + async::describe(std::current_exception()));
      }
    }
    me = weak.lock();
    if (!me || !me->mounted()) {
      // Without a mounted page there is no context to take a language from, so only the event is
      // sent and no text is made.
      AppActionEvents::send(BusinessErrors::kEvent, BusinessErrors::eventProperties(failure, "preview", "invitation"));
      co_return;
    }
    const std::string text = BusinessErrors::report(failure, "preview", "invitation", ui::Localizations::of(me->context()));
    // The failure has been reported by now in any case; an outdated load merely does not put its
    // text on the page.
    if (me->_loadCurrent(generation, revision)) {
      me->setState([&] {
        me->_error = text;
        me->_errorOrigin = origin;
        me->_loading = false;
      });
    }
  }

  // The token is passed by value, since the coroutine still needs it after its caller's callback
  // has returned.
  static Task<> _finish(Self me, int revision, std::string token, int linkGeneration) {
    // Captures me by reference, so after the wait it checks the newly locked pointer, and an empty
    // one gives false.
    auto current = [&] {
      return me && me->mounted() && MyAPI::accountRevision().value() == revision && me->widget().props.token == token;
    };
    if (!current()) co_return;
    const Weak weak = me;
    me.reset();
    const Future<bool> clearing = BusinessLinks::instance().clear(linkGeneration, token);
    bool cleared = false;
    try {
      cleared = co_await clearing;
    } catch (...) {
      log::warning("business", "the invitation stayed pending: " + async::describe(std::current_exception()));
    }
    me = weak.lock();
    // The page closes only if the link was really cleared. If clearing threw, cleared is still
    // false and the page stays open; it also stays if the account or token changed during the
    // wait.
    if (!cleared || !current()) co_return;
    ui::Navigator::of(me->context()).maybePop();
  }

  // Null until the preview of the current token and account has arrived.
  std::shared_ptr<const json::Json> _preview;
  std::optional<std::string> _error;
  bool _loading = false;
  int _loadGeneration = 0;
  // Grows with each load that starts and is not reset by an account change, so a serial stands for
  // one load for as long as the page lives.
  int _actionSerial = 0;
  // Set and cleared together with _error; build draws the notice only when both are present.
  std::optional<BusinessErrorOrigin> _errorOrigin;
  bool _firstLoad = false;
  // Owns the subscription to the account revision; dispose resets it to end the calls.
  async::ListenerHandle _listener;
};

}  // namespace

std::shared_ptr<ui::StateBase> BusinessAcceptPage::createState() const {
  return std::make_shared<BusinessAcceptPageState>();
}

}  // namespace korvel::app
