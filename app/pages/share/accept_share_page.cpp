/*
 * Runs the invitation screen as a small state machine: _body picks the checking spinner, the
 * sign-in offer, the error view or the preview from _checking, the sign-in state and _preview. The
 * preview request, the claim and the sign-in run as coroutines that write these fields inside
 * setState, which leads to the next build. While they wait they hold only a weak reference and
 * look the page up again afterwards, so a pending answer neither keeps a closed page alive nor
 * writes to it. Accepting and dismissing both clear the pending token before they pop the route,
 * with true or false as its result.
 */
#include "app/pages/share/accept_share_page.h"

#include <any>
#include <memory>
#include <optional>
#include <utility>

#include "app/models/service_share.h"
#include "app/services/api/my_api.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/links/share_links.h"
#include "app/services/notifications/scope/notice_origin.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/sharing/share_invites.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/auth/approval_screen_links.h"
#include "app/widgets/auth/approval_widgets.h"
#include "app/widgets/notice_impression.h"
#include "lib/text/utf8.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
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

// Glyphs of the icon font.
namespace Glyphs {
const ui::IconData gift{0xe8f6};
const ui::IconData globe{0xe80b};
const ui::IconData shield{0xe8e8};
}  // namespace Glyphs

ui::KeyRef key(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }
ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

// The key is optional: the checking view leaves it null, while the titles pass one.
ui::WidgetPtr centred(std::string data, ui::TextStyle style, ui::KeyRef k = nullptr) {
  return ui::Text::create({.key = std::move(k), .data = std::move(data), .style = std::move(style), .textAlign = ui::TextAlign::center});
}

// Stretching the column gives the children the full inner width of the card, so rows with an
// Expanded part line up whatever the length of their texts.
ui::WidgetPtr card(ui::KeyRef k, ui::WidgetList children) {
  return ui::Container::create(
      {.key = std::move(k),
       .padding = ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 12}),
       .decoration = ui::BoxDecoration{.color = ApprovalColors::card,
                                       .border = ui::Border::all({.color = ApprovalColors::muted.withAlpha(0x40)}),
                                       .borderRadius = ui::BorderRadius::circular(16)},
       .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(children)})});
}

// A tinted box with a text (the claim's error, the success note).
ui::WidgetPtr noteBox(ui::KeyRef k, ui::Color color, std::optional<ui::IconData> icon, ui::WidgetPtr text) {
  // One colour sets the whole look: the icon takes it as it is and the background takes it at a
  // low alpha. The text brings its own style, so callers pass the same colour there too.
  ui::WidgetList row;
  if (icon) {
    row.push_back(ui::Icon::create({.icon = *icon, .size = 20, .color = color}));
    row.push_back(ui::SizedBox::create({.width = 10}));
  }
  // Expanded hands the text the width left beside the icon, so a long message wraps inside the box
  // instead of running past its edge. Without an icon the text gets the whole row.
  row.push_back(ui::Expanded::create({.child = std::move(text)}));
  return ui::Container::create(
      {.key = std::move(k),
       .padding = ui::EdgeInsets::all(12),
       .decoration = ui::BoxDecoration{.color = color.withAlpha(0x24), .borderRadius = ui::BorderRadius::circular(12)},
       .child = ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::center, .children = std::move(row)})});
}

// Joins at most kShownProtocols names with a middle dot and drops the rest without a mark. Five
// names A, B, C, D, E give "A · B · C · D"; an empty list gives an empty string, which is why
// _servicesCard leaves the line out in that case.
std::string joinedProtocols(const std::vector<std::string>& protocols) {
  std::string out;
  for (std::size_t i = 0; i < protocols.size() && i < AcceptSharePage::kShownProtocols; ++i) {
    if (!out.empty()) out += " \u00B7 ";
    out += protocols[i];
  }
  return out;
}

// Has to be owned by a shared_ptr, as createState arranges, because self() goes through
// shared_from_this. _accepting and _accepted are never true together: a successful claim flips
// both in the same setState.
class AcceptSharePageState final : public ui::State<AcceptSharePage> {
 public:
  void initState() override { _load(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    return ApprovalPageFrame::create({.key = key("accept-share-page"),
                                      .onBack = action(&AcceptSharePageState::_dismiss),
                                      .closeIcon = true,
                                      .child = _body(texts)});
  }

 private:
  using Self = std::shared_ptr<AcceptSharePageState>;

  Self self() { return std::static_pointer_cast<AcceptSharePageState>(shared_from_this()); }

  // Wraps a member function as a button callback. The widgets built from this state hold the
  // callback, so it captures a weak reference; a press that arrives after the page is gone or
  // unmounted does nothing.
  std::function<void()> action(void (AcceptSharePageState::*member)()) {
    std::weak_ptr<AcceptSharePageState> weak = self();
    return [weak, member] {
      if (auto me = weak.lock(); me && me->mounted()) ((*me).*member)();
    };
  }

  // Asked anew at each use and not stored, so a build after a sign-in or sign-out follows the
  // current state.
  static bool _signedIn() { return MyAPI::auth(); }

  // Called from initState and again after a successful sign-in. Signed out, it sends no request
  // and only ends the checking state, so that _body can go on to the sign-in view.
  void _load() {
    if (!_signedIn()) {
      if (_checking) setStateIfBuilt([this] { _checking = false; });
      return;
    }
    // The token is handed over by value and lives in the coroutine, so the request does not depend
    // on the widget staying in place.
    loadTask(self(), widget().props.token).ignore();
  }

  // Before the first build a state change needs no rebuild.
  void setStateIfBuilt(const std::function<void()>& change) {
    if (_built) {
      setState(change);
    } else {
      change();
    }
  }

  // Fetches the preview and stores either it or the failure's message. The strong reference is
  // given up before the wait and taken again after it; without the reset the coroutine would keep
  // the state alive until the backend answers.
  static Task<> loadTask(Self me, std::string token) {
    std::weak_ptr<AcceptSharePageState> weak = me;
    me.reset();
    Task<DataOrFailure<SharePreview>> asking = previewShareInvite(std::move(token));
    DataOrFailure<SharePreview> preview = co_await asking;
    me = weak.lock();
    if (!me || !me->mounted()) co_return;
    me->setState([&] {
      me->_checking = false;
      // A success without data counts as a failure, since _preview is read without a further check
      // once it is set.
      if (preview.isSuccess() && preview.data()) {
        me->_preview = *preview.data();
        me->_error.reset();
      } else {
        // The message may be absent. _error is then empty as well, and _errorBody falls back to
        // its general text.
        me->_error = preview.message();
      }
    });
  }

  void _accept() {
    // Guards against a second claim: a double press finds _accepting set, and a press after
    // success finds _accepted set.
    if (_accepting || _accepted) return;
    setState([this] {
      _accepting = true;
      // Removes the message of an earlier failed attempt, so it does not stand beside the spinner
      // of the new one.
      _error.reset();
    });
    acceptTask(self(), widget().props.token).ignore();
  }

  // Claims the invitation, then refreshes the services, clears the token, shows the success note
  // and closes the page, in that order. The page is looked up again after each wait that is
  // followed by work on it.
  static Task<> acceptTask(Self me, std::string token) {
    std::weak_ptr<AcceptSharePageState> weak = me;
    me.reset();
    Task<DataOrFailure<ShareClaimResult>> claiming = claimShareInvite(std::move(token));
    DataOrFailure<ShareClaimResult> claimed = co_await claiming;
    me = weak.lock();
    // A claim answered after the page closed is dropped: the token stays pending.
    if (!me || !me->mounted()) co_return;
    // A failed claim leaves _preview in place, so the page stays on the preview with the message
    // in a box and the accept button back for another try. The token is not cleared here.
    if (!claimed.isSuccess() || !claimed.data()) {
      me->setState([&] {
        me->_accepting = false;
        me->_error = claimed.message().value_or(MyAPI::tr("accept_invalid"));
      });
      co_return;
    }
    // From here until the token is cleared the page is not needed. Closing it during the refresh
    // therefore does not stop the clearing of a token that has already been used.
    me.reset();
    const ShareClaimResult& result = *claimed.data();
    AppActionEvents::send("share_invite_accepted", {{"share_id", result.shareId},
                                                    {"scope", std::string(shareScopeName(result.scope))},
                                                    {"services", result.serviceIds.size()}});
    // The claim has already succeeded, so a failed refresh must not turn into an error or skip the
    // steps below.
    try {
      Future<void> refreshing = ActiveServicesCacheService::instance().requestRefresh();
      co_await refreshing;
    } catch (...) {
      // The home screen reads the services again on its own schedule.
    }
    Future<void> clearing = ShareLinks::instance().clearPendingToken();
    co_await clearing;
    me = weak.lock();
    if (!me || !me->mounted()) co_return;
    me->setState([&] {
      me->_accepting = false;
      me->_accepted = true;
    });
    me.reset();
    // Leaves the success note on screen for a moment before the pop. If the user closes the page
    // in the meantime, the check after the pause prevents a second pop.
    Future<void> pause = toolkit::async::delay(AcceptSharePage::kCloseAfterSuccess);
    co_await pause;
    me = weak.lock();
    if (me && me->mounted()) ui::Navigator::of(me->context()).pop(std::any(true));
  }

  void _signIn() {
    // The sign-in page comes from a hook that may be unset; the button then does nothing.
    const auto& page = ApprovalScreenLinks::instance().signInPage;
    if (!page) return;
    signInTask(self(), MyNavigator::pushToRight<bool>(context(), ApprovalScreenLinks::kSignInRoute, page(""))).ignore();
  }

  // Waits for the sign-in route to close and fetches the preview if it reports success.
  static Task<> signInTask(Self me, Future<std::optional<bool>> closed) {
    std::weak_ptr<AcceptSharePageState> weak = me;
    me.reset();
    const std::optional<bool> signedIn = co_await closed;
    me = weak.lock();
    // Compares with true because the optional has two negative forms: empty when the route closed
    // without a result, and false. Testing only whether it holds a value would let false through.
    if (!me || !me->mounted() || signedIn != true) co_return;
    // Brings the spinner back before the request starts; otherwise the signed-in page without a
    // preview would show the error view while it waits. If the user turns out not to be signed in
    // after all, _load takes the flag back.
    me->setState([&] { me->_checking = true; });
    me->_load();
  }

  void _dismiss() {
    // The state is worked out before anything is cleared. Signed out wins over the rest, and a
    // signed-in page without a preview reports "invalid", whether the preview failed or is still
    // being loaded.
    const char* state = !_signedIn() ? "signed_out" : (!_preview ? "invalid" : "preview");
    AppActionEvents::send("share_invite_declined", {{"state", state}});
    dismissTask(self()).ignore();
  }

  // The token is cleared before the pop, and cleared even if the page disappears during the wait;
  // only the pop needs a mounted page.
  static Task<> dismissTask(Self me) {
    std::weak_ptr<AcceptSharePageState> weak = me;
    me.reset();
    Future<void> clearing = ShareLinks::instance().clearPendingToken();
    co_await clearing;
    me = weak.lock();
    if (me && me->mounted()) ui::Navigator::of(me->context()).pop(std::any(false));
  }

  // ---- views ----

  ui::WidgetPtr _body(const toolkit::l10n::Localizations& texts) {
    // Marks that a build has happened, after which setStateIfBuilt has to go through setState.
    _built = true;
    // The order of these checks matters. _checking comes first because _preview is still empty
    // during a request, and the sign-in check comes before the preview check so that a signed-out
    // user gets the sign-in offer and not an error.
    if (_checking) return _centered(texts.tr("accept_checking"));
    if (!_signedIn()) return _signInBody(texts);
    if (!_preview) return _errorBody(texts);
    return _previewBody(texts);
  }

  ui::WidgetPtr _centered(std::string text) {
    return ui::Padding::create(
        {.padding = ui::EdgeInsets::only({.top = 120}),
         .child = ui::Column::create({.key = key("accept-checking"),
                                      .children = {ui::CircularProgressIndicator::create({.color = ApprovalColors::accent}), gap(16),
                                                   centred(std::move(text), approvalText(14, ApprovalColors::muted))}})});
  }

  ui::WidgetPtr _logoMark(ui::IconData icon, bool danger = false) {
    return ApprovalLogoMark::create({.icon = icon, .color = danger ? ApprovalColors::danger : ApprovalColors::accent});
  }

  ui::WidgetPtr _primaryButton(const char* k, std::string label, std::function<void()> onPressed) {
    return ApprovalPrimaryButton::create({.key = key(k), .label = std::move(label), .onPressed = std::move(onPressed)});
  }

  ui::WidgetPtr _ghostButton(const char* k, std::string label, std::function<void()> onPressed) {
    return ApprovalGhostButton::create({.key = key(k), .label = std::move(label), .onPressed = std::move(onPressed)});
  }

  // Errors go through ErrorNoticeText and not a plain Text, with the origin captured where the
  // widget is built.
  ui::WidgetPtr _errorText(const char* k, std::string text, ui::TextStyle style, ui::TextAlign align) {
    return ErrorNoticeText::create({.key = key(k), .text = std::move(text), .style = std::move(style), .textAlign = align,
                                    .origin = NoticeOrigin::capture()});
  }

  ui::WidgetPtr _signInBody(const toolkit::l10n::Localizations& texts) {
    return ui::Column::create(
        {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
         .children = {gap(8), _logoMark(Glyphs::gift), gap(20),
                      centred(texts.tr("accept_login_first"), approvalText(17, ApprovalColors::white, ui::FontWeight::w500, 1.4),
                              key("accept-login-first")),
                      gap(28), _primaryButton("accept-sign-in", texts.tr("accept_login_button"), action(&AcceptSharePageState::_signIn)),
                      gap(12), _ghostButton("accept-dismiss-signin", texts.tr("accept_later"), action(&AcceptSharePageState::_dismiss))}});
  }

  // Shown only while there is no preview. A claim that fails later is shown inside the preview
  // instead, so the owner and the services stay visible.
  ui::WidgetPtr _errorBody(const toolkit::l10n::Localizations& texts) {
    return ui::Column::create(
        {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
         .children = {gap(8), _logoMark(ApprovalIcons::linkOff, true), gap(20),
                      _errorText("accept-error", _error.value_or(texts.tr("accept_invalid")),
                                 approvalText(17, ApprovalColors::white, ui::FontWeight::w500, 1.4), ui::TextAlign::center),
                      gap(28), _primaryButton("accept-close", texts.tr("close"), action(&AcceptSharePageState::_dismiss))}});
  }

  ui::WidgetPtr _avatar(const std::string& ownerEmail) {
    // The surrounding column stretches its children; Align takes up that width and lets the circle
    // keep its 72 by 72 size.
    return ui::Align::create(
        {.child = ui::Container::create(
             {.key = key("accept-avatar"),
              .alignment = ui::Alignment::center,
              .decoration = ui::BoxDecoration{.color = ApprovalColors::accent.withAlpha(0x33),
                                              .border = ui::Border::all({.color = ApprovalColors::accent, .width = 1.5}),
                                              .shape = ui::BoxShape::circle},
              .width = 72,
              .height = 72,
              .child = ui::Text::create({.data = AcceptSharePage::avatarLetter(ownerEmail),
                                         .style = approvalText(30, ApprovalColors::white, ui::FontWeight::w700)})})});
  }

  // Lists the shared services, with a count line on top when the whole account is shared. The
  // count is the full number: with 8 services it says 8, six rows follow, and the last line reads
  // "+2".
  ui::WidgetPtr _servicesCard(const toolkit::l10n::Localizations& texts, const SharePreview& preview) {
    ui::WidgetList rows;
    if (preview.scope == ShareScope::account) {
      rows.push_back(ui::Text::create({.key = key("accept-scope-account"),
                                       .data = texts.tr("accept_scope_account", {{"count", std::to_string(preview.services.size())}}),
                                       .style = approvalText(14, ApprovalColors::muted, ui::FontWeight::w600)}));
      rows.push_back(gap(6));
    }
    for (std::size_t i = 0; i < preview.services.size() && i < AcceptSharePage::kShownServices; ++i) {
      const SharedServiceRef& service = preview.services[i];
      // The location serves as the row's title, with the name as the fallback when it is empty.
      ui::WidgetList lines{ui::Text::create({.data = service.location.empty() ? service.name : service.location,
                                             .style = approvalText(15, ApprovalColors::white, ui::FontWeight::w600),
                                             .maxLines = 1,
                                             .overflow = ui::TextOverflow::ellipsis})};
      if (!service.protocols.empty()) {
        lines.push_back(ui::Text::create({.key = key("accept-protocols-" + std::to_string(i)),
                                          .data = joinedProtocols(service.protocols),
                                          .style = approvalText(12, ApprovalColors::muted),
                                          .maxLines = 1,
                                          .overflow = ui::TextOverflow::ellipsis}));
      }
      rows.push_back(ui::Padding::create(
          {.key = key("accept-service-" + std::to_string(i)),
           .padding = ui::EdgeInsets::symmetric({.vertical = 6}),
           .child = ui::Row::create({.children = {ui::Icon::create({.icon = Glyphs::globe, .size = 20, .color = ApprovalColors::violet}),
                                                  ui::SizedBox::create({.width = 12}),
                                                  ui::Expanded::create({.child = ui::Column::create(
                                                                            {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                                             .children = std::move(lines)})})}})}));
    }
    // Strictly greater, so exactly six services get no "+0" line. It also keeps the unsigned
    // subtraction below from wrapping round.
    if (preview.services.size() > AcceptSharePage::kShownServices) {
      rows.push_back(ui::Text::create({.key = key("accept-more-services"),
                                       .data = "+" + std::to_string(preview.services.size() - AcceptSharePage::kShownServices),
                                       .style = approvalText(14, ApprovalColors::muted, ui::FontWeight::w600)}));
    }
    return card(key("accept-services"), std::move(rows));
  }

  // Requires _preview to be set, which _body checks first. The list starts with the fixed parts,
  // and the error, the success note or the buttons are added according to the state of the claim.
  ui::WidgetPtr _previewBody(const toolkit::l10n::Localizations& texts) {
    const SharePreview& preview = *_preview;
    const char* title = preview.scope == ShareScope::account ? "accept_title_account" : "accept_title";
    ui::WidgetList children{
        gap(8), _avatar(preview.ownerEmail), gap(18),
        centred(texts.tr(title, {{"owner", preview.ownerEmail}}), approvalText(20, ApprovalColors::white, ui::FontWeight::w700, 1.3),
                key("accept-title")),
        gap(20), _servicesCard(texts, preview), gap(14),
        ui::Row::create({.key = key("accept-rights"),
                         .crossAxisAlignment = ui::CrossAxisAlignment::start,
                         .children = {ui::Icon::create({.icon = Glyphs::shield, .size = 18, .color = ApprovalColors::muted}),
                                      ui::SizedBox::create({.width = 10}),
                                      ui::Expanded::create({.child = ui::Text::create(
                                                                {.data = texts.tr("accept_rights"),
                                                                 .style = approvalText(13, ApprovalColors::muted, ui::FontWeight::w400, 1.35)})})}})};
    // With a preview present, _error can only come from a claim, because a successful load resets
    // it.
    if (_error) {
      children.push_back(gap(16));
      children.push_back(noteBox(key("accept-claim-error"), ApprovalColors::danger, std::nullopt,
                                 _errorText("accept-claim-error-text", *_error,
                                            approvalText(14, ApprovalColors::danger, ui::FontWeight::w600), ui::TextAlign::start)));
    }
    children.push_back(gap(24));
    // After success the buttons are left out: the page closes by itself, and there is nothing left
    // to accept.
    if (_accepted) {
      children.push_back(noteBox(key("accept-success"), ApprovalColors::success, ApprovalIcons::checkCircle,
                                 ui::Text::create({.data = texts.tr("accept_success"),
                                                   .style = approvalText(14, ApprovalColors::success, ui::FontWeight::w600)})));
      return ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(children)});
    }
    if (_accepting) {
      children.push_back(ui::Align::create(
          {.child = ui::CircularProgressIndicator::create({.key = key("accept-accepting"), .color = ApprovalColors::accent, .size = 28})}));
    } else {
      children.push_back(_primaryButton("accept-button", texts.tr("accept_button"), action(&AcceptSharePageState::_accept)));
    }
    children.push_back(gap(12));
    // During a claim the button gets an empty function, so pressing "later" cannot dismiss the
    // page and clear the token while the answer is pending.
    children.push_back(_ghostButton("accept-dismiss", texts.tr("accept_later"),
                                    _accepting ? std::function<void()>() : action(&AcceptSharePageState::_dismiss)));
    return ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(children)});
  }

  // Starts as true so that the first build of a signed-in page shows the spinner and not the error
  // view.
  bool _checking = true;
  bool _accepting = false;
  bool _accepted = false;
  bool _built = false;
  std::optional<SharePreview> _preview;
  // Holds the load's failure while _preview is empty and the claim's failure once it is set; _body
  // and _previewBody choose the view accordingly.
  std::optional<std::string> _error;
};

}  // namespace

std::shared_ptr<ui::StateBase> AcceptSharePage::createState() const { return std::make_shared<AcceptSharePageState>(); }

std::string AcceptSharePage::avatarLetter(std::string_view ownerEmailMasked) {
  std::optional<char32_t> first;
  // The walk goes over code points and not bytes, because a Cyrillic letter takes two bytes in
  // UTF-8. Once a match is stored the remaining calls return at once.
  text::forEachCodePoint(ownerEmailMasked, [&first](char32_t c) {
    if (first) return;
    const bool ascii = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    // Masking characters and punctuation are passed over, so "**k*@" gives "K". Ё and ё (U+0401
    // and U+0451) lie outside the Cyrillic range and are skipped too.
    if (ascii || (c >= 0x0410 && c <= 0x044F)) first = c;
  });
  if (!first) return "?";
  char32_t c = *first;
  // Upper-casing is plain arithmetic: lower-case letters lie 32 above their capitals in both
  // alphabets, so 'k' (0x6B) becomes 'K' (0x4B) and U+0430 becomes U+0410. Digits and capitals
  // pass unchanged.
  if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
  if (c >= 0x0430 && c <= 0x044F) c -= 0x20;
  return text::utf8FromCodePoint(c);
}

}  // namespace korvel::app
