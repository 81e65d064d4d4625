/*
 * Lets the user create an invitation link for one service or the whole account and hand it on
 * through the share sheet, the clipboard or an email. The link, scope, error, notice and usage
 * count live in a ShareInviteOffer, whose changed callback rebuilds the page; the state itself
 * keeps only the email form. Actions read the link through _url and run as coroutines that drop
 * the page while they wait. Before they use a resolved link they check that the page, the account
 * and the link are still the ones they started with.
 */
#include "app/pages/share/share_vpn_page.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/pages/settings/sharing/sharing_page.h"
#include "app/pages/share/state/share_invite_offer.h"
#include "app/pages/share/vpn/share_vpn_parts.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/sharing/share_invites.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/share/system_share_sheet.h"
#include "app/widgets/styled_text.h"
#include "app/widgets/texts.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/services/clipboard.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace parts = share_vpn;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

ui::KeyRef key(const char* name) { return ui::ValueKey<std::string>::make(name); }
ui::WidgetPtr gap(double h) { return ui::SizedBox::create({.height = h}); }

class ShareVpnPageState final : public ui::State<ShareVpnPage> {
 public:
  void initState() override {
    _offer = ShareInviteOffer::open({.service = widget().props.service});
    // The state owns the offer and the offer owns this callback, so a strong reference here would
    // form a cycle and neither would be released.
    std::weak_ptr<ShareVpnPageState> weak = self();
    _offer->changed = [weak] {
      if (auto me = weak.lock(); me && me->mounted()) me->setState();
    };
  }

  // A running email or send task may hold the offer longer than the page lives. Removing the
  // callback cuts the offer's way back to this state.
  void dispose() override {
    _offer->close();
    _offer->changed = nullptr;
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    // A service that may not be shared further gets the notice alone, without a link or buttons.
    if (!_offer->sharesFurther()) return _sharedNotice(texts);
    return _frame(texts.tr("share_vpn"), key(parts::keys::kPage), _content(texts));
  }

 private:
  using Self = std::shared_ptr<ShareVpnPageState>;
  Self self() { return std::static_pointer_cast<ShareVpnPageState>(shared_from_this()); }

  const ActiveServicePtr& _service() const { return widget().props.service; }

  std::string _tr(const char* k, const toolkit::l10n::Args& args = {}) {
    return ui::Localizations::of(context()).tr(k, args);
  }

  // The resolved link, else the invitation's own link, else empty.
  std::string _url() const {
    // An empty resolved link counts as none, so the invitation's own link is used until a real one
    // is there. An empty result means there is nothing to send yet, and _content then turns the
    // link buttons off.
    if (_offer->link && !_offer->link->empty()) return *_offer->link;
    if (_offer->invite) return _offer->invite->url;
    return {};
  }

  // Turns a member without arguments into a callback that does nothing once the page is gone or
  // unmounted.
  std::function<void()> _action(void (ShareVpnPageState::*member)()) {
    std::weak_ptr<ShareVpnPageState> weak = self();
    return [weak, member] {
      if (auto me = weak.lock(); me && me->mounted()) ((*me).*member)();
    };
  }

  // ---- actions ----

  void _switchScope(ShareScope scope) {
    // Choosing the current scope again must not create another invitation.
    if (scope == _offer->scope) return;
    // The scope goes into the offer first because createInvite and loadUsage take no arguments and
    // have only the offer's own fields to go by.
    setState([&] { _offer->scope = scope; });
    _offer->createInvite().ignore();
    _offer->loadUsage().ignore();
  }

  void _retry() { _offer->createInvite().ignore(); }

  void _openEmailForm() { setState([this] { _emailFormOpen = true; }); }
  // Only hides the form. The controller keeps its text, so an address typed halfway is still there
  // when the form opens again.
  void _closeEmailForm() { setState([this] { _emailFormOpen = false; }); }

  void _sendEmailInvite() {
    // _sendingEmail stops a second press from sending the same invitation twice while the first is
    // on its way.
    if (!_offer->sharesFurther() || _sendingEmail) return;
    // Trimmed first, so " a@b " is sent as "a@b". The test for '@' is only a rough filter: an
    // input such as "ab" is ignored without a message, and the rest is left to the backend's
    // answer.
    const std::string email(text::trim(_email->text()));
    if (email.empty() || email.find('@') == std::string::npos) return;
    setState([this] {
      _sendingEmail = true;
      _offer->error.reset();
      _offer->notice.reset();
    });
    std::optional<std::string> serviceId;
    // The id is sent only for the service scope. An invitation for the account goes out without
    // one, even when the page was opened from a service.
    if (_offer->scope == ShareScope::service && _service()) serviceId = _service()->id();
    emailTask(self(), {.scope = _offer->scope, .serviceId = serviceId, .email = email}).ignore();
  }

  // Sends the invitation. The offer is held strongly through the wait so that the events of a
  // successful send are still reported if the page has closed; the form and the messages are
  // updated only on a mounted page.
  static Task<> emailTask(Self me, CreateShareInviteArgs args) {
    std::weak_ptr<ShareVpnPageState> weak = me;
    const std::shared_ptr<ShareInviteOffer> offer = me->_offer;
    me.reset();
    // Copied before args is moved into the request, because the success notice needs the address
    // afterwards.
    const std::string email = args.email.value_or("");
    Task<DataOrFailure<ShareInviteCreated>> sending = createShareInvite(std::move(args));
    DataOrFailure<ShareInviteCreated> created = co_await sending;
    const bool sent = created.isSuccess() && created.data();
    if (sent) {
      offer->inviteEvent("share_invite_create_submitted", "email", created.data()->inviteId);
      offer->inviteEvent("share_invite_sent", "email", created.data()->inviteId);
    }
    me = weak.lock();
    if (!me || !me->mounted()) co_return;
    me->setState([&] {
      me->_sendingEmail = false;
      if (sent) {
        offer->invite = *created.data();
        me->_emailFormOpen = false;
        me->_email->clear();
        offer->notice = me->_tr("share_email_sent", {{"email", email}});
      } else {
        // On failure the form stays open with its text, so the user can correct the address and
        // send again.
        offer->error = created.message().value_or(me->_tr("unexpected_error"));
      }
    });
    offer->loadUsage().ignore();
  }

  void _copyLink() {
    const std::string url = _url();
    if (url.empty()) return;
    copyTask(self(), url).ignore();
  }

  // Resolves the link first and copies the result, so the clipboard gets the resolved text and not
  // the url that was passed in.
  static Task<> copyTask(Self me, std::string url) {
    std::weak_ptr<ShareVpnPageState> weak = me;
    me.reset();
    const AccountRequestScope account = captureAccountRequestScope(MyApiAccountClient::instance());
    Future<std::string> resolving = KorvelOutboundLinks::resolveText(url);
    const std::string resolved = co_await resolving;
    me = weak.lock();
    // Things may change during the wait. If the user switches the scope while link A is being
    // resolved, _url() no longer returns A, and copying would put a link for the wrong scope on
    // the clipboard. A change of account stops it in the same way.
    if (!me || !me->mounted() || !account.isCurrent() || me->_url() != url) co_return;
    ui::clipboardOf(ui::WidgetsBinding::of(me->context())).setText(resolved);
    me->_offer->inviteEvent("share_invite_sent", "copy");
    me->setState([&] { me->_offer->notice = me->_tr("share_link_copied"); });
  }

  void _sendLink() {
    const std::string url = _url();
    if (url.empty()) return;
    sendTask(self(), url).ignore();
  }

  // Offers the resolved link to the system share sheet and falls back to the clipboard where there
  // is none. The page is released during both waits, while the offer is kept for its events.
  static Task<> sendTask(Self me, std::string url) {
    std::weak_ptr<ShareVpnPageState> weak = me;
    const std::shared_ptr<ShareInviteOffer> offer = me->_offer;
    me.reset();
    const AccountRequestScope account = captureAccountRequestScope(MyApiAccountClient::instance());
    Future<std::string> resolving = KorvelOutboundLinks::resolveText(url);
    const std::string resolved = co_await resolving;
    me = weak.lock();
    if (!me || !me->mounted() || !account.isCurrent() || me->_url() != url) co_return;
    // Built while the page is still held, because _tr reads the localizations from its context.
    plugins::ShareRequest request{.text = me->_tr("share_message_text", {{"url", resolved}}), .subject = me->_tr("share_vpn")};
    me.reset();
    std::exception_ptr failure;
    plugins::ShareResult result = plugins::ShareResult::dismissed;
    try {
      Future<plugins::ShareResult> sharing = SystemShareSheet::share(std::move(request));
      result = co_await sharing;
    } catch (...) {
      // The exception is kept beyond the handler, so the page is looked up once for both outcomes.
      // The initial value of result is never used in this case, as the failure branch returns
      // first.
      failure = std::current_exception();
    }
    me = weak.lock();
    if (failure) {
      if (me && me->mounted()) me->setState([&] { offer->error = toolkit::async::describe(failure); });
      co_return;
    }
    // Only the unavailable result goes on to the clipboard; the others end here.
    if (result != plugins::ShareResult::unavailable) {
      offer->inviteEvent("share_invite_sent", "share_sheet");
      co_return;
    }
    // A desktop without a share sheet: the link goes to the clipboard, to be pasted where the
    // user wants it.
    if (!me || !me->mounted() || !account.isCurrent() || me->_url() != url) co_return;
    // The clipboard gets the bare link, without the message text that was prepared for the share
    // sheet.
    ui::clipboardOf(ui::WidgetsBinding::of(me->context())).setText(resolved);
    offer->inviteEvent("share_invite_sent", "copy");
    me->setState([&] { offer->notice = me->_tr("share_link_copied"); });
  }

  void _openSharing() {
    MyNavigator::pushToRight(context(), SharingPage::kRouteName,
                             SharingPage::create({.incoming = false, .service = _service()}))
        .ignore();
  }

  // ---- views ----

  ui::WidgetPtr _frame(std::string title, ui::KeyRef pageKey, ui::WidgetPtr body) {
    // Common frame of the normal page and the notice. Expanded gives the scroll view the height
    // left under the app bar; a scroll view in a column needs such a bound to be able to scroll.
    return PrimaryBackground::create(
        {.key = std::move(pageKey),
         .child = ui::Column::create(
             {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
              .children = {KorvelAppBar::create({.title = AppBarTitleText::create({.text = std::move(title)})}),
                           ui::Expanded::create({.child = ui::SingleChildScrollView::create(
                                                     {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(20, 8, 20, 24)),
                                                      .child = std::move(body)})})}})});
  }

  ui::WidgetPtr _sharedNotice(const toolkit::l10n::Localizations& texts) {
    return _frame(ShareVpnPage::kSharedTitle, key(parts::keys::kSharedNotice),
                  ui::Padding::create({.padding = ui::EdgeInsets::only({.top = 24}),
                                       .child = styledText(texts.tr("shared_vpn_device_profile"), KorvelPalette::white, 15,
                                                           ui::FontWeight::w500, ui::TextAlign::center)}));
  }

  ui::WidgetPtr _content(const toolkit::l10n::Localizations& texts) {
    const ShareInviteOffer& offer = *_offer;
    const std::string url = _url();
    // One flag governs sending, copying and opening the email form: without a link their callbacks
    // are null. An email form that is already open stays open while a new link is being created.
    const bool linked = !url.empty();
    ui::WidgetList children;
    if (_service()) {
      children.push_back(parts::serviceHeader(_service()->location(), std::optional<std::string>(_service()->ipv4())));
      children.push_back(gap(14));
    }
    children.push_back(styledText(texts.tr(offer.scope == ShareScope::account ? "share_page_intro_account" : "share_page_intro"),
                                  KorvelPalette::muted, 14, ui::FontWeight::w400, ui::TextAlign::center));
    children.push_back(gap(16));
    // Without a service there is nothing to switch between, so the header above and the scope
    // switch both appear only with one.
    if (_service()) {
      // Written out here because _action only wraps members without arguments, while the switch
      // passes the chosen scope.
      std::weak_ptr<ShareVpnPageState> weak = self();
      children.push_back(parts::scopeSwitch(texts, offer.scope, [weak](ShareScope scope) {
        if (auto me = weak.lock(); me && me->mounted()) me->_switchScope(scope);
      }));
      children.push_back(gap(16));
    }
    children.push_back(parts::linkCard(texts, {.creating = offer.creating,
                                               .url = url,
                                               .error = offer.error,
                                               .onRetry = _action(&ShareVpnPageState::_retry)}));
    if (offer.notice) {
      children.push_back(gap(12));
      children.push_back(parts::note(*offer.notice, parts::ShareVpnColors::notice, parts::keys::kNotice));
    }
    if (offer.error) {
      children.push_back(gap(12));
      children.push_back(parts::note(*offer.error, parts::ShareVpnColors::error, parts::keys::kError));
    }
    children.push_back(gap(18));
    children.push_back(parts::primaryButton(texts.tr("share_send_link"), linked ? _action(&ShareVpnPageState::_sendLink) : nullptr));
    children.push_back(gap(10));
    children.push_back(parts::secondaryButton(AppIcons::contentCopy, parts::keys::kCopy, texts.tr("share_copy_link"),
                                              linked ? _action(&ShareVpnPageState::_copyLink) : nullptr));
    children.push_back(gap(10));
    if (_emailFormOpen) {
      children.push_back(parts::emailForm(texts, {.controller = _email,
                                                  .sending = _sendingEmail,
                                                  .onCancel = _action(&ShareVpnPageState::_closeEmailForm),
                                                  .onSend = _action(&ShareVpnPageState::_sendEmailInvite)}));
    } else {
      children.push_back(parts::secondaryButton(AppIcons::alternateEmail, parts::keys::kEmail, texts.tr("share_invite_email"),
                                                linked ? _action(&ShareVpnPageState::_openEmailForm) : nullptr));
    }
    children.push_back(gap(14));
    // Before the usage is loaded the footer gets no value, so an unknown count is not mistaken for
    // a real 0.
    children.push_back(parts::usageFooter(texts, offer.usageLoaded ? std::optional<std::int64_t>(offer.usedCount) : std::nullopt,
                                          _action(&ShareVpnPageState::_openSharing)));
    return ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(children)});
  }

  // Opened in initState and closed in dispose. The email and send tasks take a share of it and may
  // let go of it later than the page does.
  std::shared_ptr<ShareInviteOffer> _offer;
  bool _emailFormOpen = false;
  bool _sendingEmail = false;
  // Lives as long as the state and not the form, and is cleared only after an invitation has been
  // sent.
  std::shared_ptr<ui::TextEditingController> _email = std::make_shared<ui::TextEditingController>();
};

}  // namespace

// make_shared is needed here, since the state calls shared_from_this as early as initState.
std::shared_ptr<ui::StateBase> ShareVpnPage::createState() const { return std::make_shared<ShareVpnPageState>(); }

}  // namespace korvel::app
