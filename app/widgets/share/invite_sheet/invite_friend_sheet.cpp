/*
 * Shows a modal bottom sheet that offers a referral link to copy or share, and reports to the
 * caller how the sheet was closed. showInviteFriendSheet opens the sheet, and its buttons either
 * pop the navigator with an InviteSheetExit value or start a coroutine that resolves the link and
 * passes it to the clipboard or the system share sheet. Both coroutines hold the state weakly
 * while they wait and check it again before touching the UI, so the sheet may close at any moment.
 * Successful actions set a flag on the session shared with the caller and send an event through
 * the supplied callback. Two booleans in the state drive the visible changes: one for a finished
 * copy, one for a share in progress.
 */
#include "app/widgets/share/invite_sheet/invite_friend_sheet.h"

#include <any>
#include <exception>
#include <utility>

#include "app/services/api/my_api_account_client.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/share/invite_sheet/invite_sheet_texts.h"
#include "app/widgets/share/system_share_sheet.h"
#include "app/widgets/styled_text.h"
#include "lib/log/log.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/services/clipboard.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/bottom_sheet.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

// Marks a finished copy: the confirmation line, the border of the link row and the copy button use
// it only once _copied is true.
constexpr ui::Color kGreen{0xFF34C77B};
constexpr ui::Color kPanel{0xFF111A2E};

ui::KeyRef key(const char* name) { return ui::ValueKey<std::string>::make(name); }
ui::WidgetPtr gap(double h) { return ui::SizedBox::create({.height = h}); }

ui::TextStyle style(ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = std::string(KorvelPalette::kFontFamily), .fontSize = size, .fontWeight = weight};
}

std::string shownLink(const std::string& link) {
  for (std::string_view scheme : {std::string_view("https://"), std::string_view("http://")}) {
    if (link.starts_with(scheme)) return link.substr(scheme.size());
  }
  return link;
}

// Holds the sheet's two flags and builds its content from them and from the widget's props. The
// object must be owned by a shared_ptr, because each callback derives a weak pointer from self().
class InviteFriendSheetState final : public ui::State<InviteFriendSheet> {
 public:
  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const ReferralSummary& summary = widget().props.offer.summary;
    // The rows are collected in display order, because the optional ones below are appended
    // between fixed ones. The small handle sits in a Center so that it can keep its width of 40
    // although the enclosing Column stretches its children across the sheet.
    ui::WidgetList rows{
        ui::Center::create({.child = ui::Container::create({.decoration = ui::BoxDecoration{.color = KorvelPalette::muted.withOpacity(0.5),
                                                                                            .borderRadius = ui::BorderRadius::circular(2)},
                                                            .width = 40,
                                                            .height = 4})}),
        gap(12),
        ui::Row::create({.children = {ui::Container::create({.alignment = ui::Alignment::center,
                                                             .decoration = ui::BoxDecoration{.color = KorvelPalette::accent.withOpacity(0.18),
                                                                                             .shape = ui::BoxShape::circle},
                                                             .width = 48,
                                                             .height = 48,
                                                             .child = ui::Icon::create({.icon = AppIcons::cardGiftcard,
                                                                                        .size = 26,
                                                                                        .color = KorvelPalette::caption})}),
                                      ui::Expanded::create({.child = ui::SizedBox::shrink()}),
                                      ui::IconButton::create({.key = key(InviteFriendSheet::kCloseKey),
                                                              .icon = ui::Icons::close,
                                                              .onPressed = _exitWith(InviteSheetExit::closeButton),
                                                              .iconSize = 22,
                                                              .color = KorvelPalette::muted,
                                                              .tooltip = texts.tr("close")})}}),
        gap(12),
        styledText(texts.tr("invite_after_payment_title"), KorvelPalette::white, 20, ui::FontWeight::w700),
        gap(8),
        styledText(inviteSheetBody(texts, summary), KorvelPalette::white.withOpacity(0.85), 14, ui::FontWeight::w400,
                   ui::TextAlign::start, key(InviteFriendSheet::kBodyKey)),
    };
    // The tier line is optional. Its gap is added inside the same branch, so a summary without
    // tiers leaves no doubled spacing before the link row.
    if (std::optional<std::string> tiers = inviteSheetTierLine(texts, summary)) {
      rows.push_back(gap(6));
      rows.push_back(styledText(*tiers, KorvelPalette::caption, 13, ui::FontWeight::w500, ui::TextAlign::start,
                                key(InviteFriendSheet::kTiersKey)));
    }
    rows.push_back(gap(16));
    rows.push_back(_linkRow(texts));
    // Appears on the rebuild that copyTask requests after the clipboard has accepted the text,
    // never on the tap itself.
    if (_copied) {
      rows.push_back(gap(6));
      rows.push_back(styledText(texts.tr("referral_link_copied"), kGreen, 13, ui::FontWeight::w600, ui::TextAlign::start,
                                key(InviteFriendSheet::kCopiedKey)));
    }
    rows.push_back(gap(16));
    // While a share is running, the button gets an empty callback, so a tap has nothing to run.
    // This takes effect only on a rebuild; until then the check at the top of _share stops a
    // second tap.
    rows.push_back(ui::FilledButton::create(
        {.key = key(InviteFriendSheet::kShareKey),
         .onPressed = _sharing ? std::function<void()>() : _action(&InviteFriendSheetState::_share),
         .style = ui::ButtonStyle{.backgroundColor = KorvelPalette::accentFace,
                                  .foregroundColor = KorvelPalette::white,
                                  .cornerRadius = 14,
                                  .minHeight = 50},
         .child = ui::Row::create({.mainAxisAlignment = ui::MainAxisAlignment::center,
                                   .children = {ui::Icon::create({.icon = AppIcons::share, .size = 20, .color = KorvelPalette::white}),
                                                ui::SizedBox::create({.width = 8}),
                                                ui::Flexible::create({.child = ui::Text::create(
                                                                          {.data = texts.tr("invite_after_payment_share"),
                                                                           .style = style(KorvelPalette::white, 15, ui::FontWeight::w700),
                                                                           .maxLines = 1,
                                                                           .overflow = ui::TextOverflow::ellipsis})})}})}));
    rows.push_back(gap(8));
    // Both buttons sit in Expanded and so split the width evenly, whatever the length of their
    // translated labels. Each closes the sheet with its own exit value, which is how the caller
    // tells them apart.
    rows.push_back(ui::Row::create(
        {.children = {ui::Expanded::create({.child = _textButton(KorvelPalette::caption, InviteFriendSheet::kDetailsKey,
                                                                 texts.tr("invite_after_payment_details"),
                                                                 _exitWith(InviteSheetExit::details))}),
                      ui::SizedBox::create({.width = 8}),
                      ui::Expanded::create({.child = _textButton(KorvelPalette::muted, InviteFriendSheet::kNotNowKey,
                                                                 texts.tr("invite_after_payment_not_now"),
                                                                 _exitWith(InviteSheetExit::notNow))})}}));
    // Adds the bottom inset reported by MediaQuery to a fixed margin, so the last buttons stay
    // clear of it: an inset of 34 gives 50, and no inset gives 16.
    const double bottom = ui::MediaQuery::paddingOf(context).bottom + 16;
    // The Column takes only the height of its rows, and the scroll view around it keeps the lower
    // buttons reachable when long translations or large text make the content taller than the
    // sheet. The rows are moved out here, so nothing may use them afterwards.
    return ui::Container::create(
        {.key = key(InviteFriendSheet::kKey),
         .decoration = ui::BoxDecoration{.color = kPanel,
                                         .border = ui::Border::all({.color = KorvelPalette::muted.withOpacity(0.2)}),
                                         .borderRadius = ui::BorderRadius::vertical({.top = ui::Radius::circular(24)})},
         .child = ui::SingleChildScrollView::create(
             {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(20, 10, 20, bottom)),
              .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                           .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                           .children = std::move(rows)})})});
  }

 private:
  using Self = std::shared_ptr<InviteFriendSheetState>;
  // shared_from_this gives a pointer to the base state, hence the cast. It works only once a
  // shared_ptr owns the object, so it must not be called from a constructor.
  Self self() { return std::static_pointer_cast<InviteFriendSheetState>(shared_from_this()); }

  // Returns an owned, trimmed copy. The coroutines need that, since a reference into the widget's
  // props could dangle while they are suspended.
  std::string _link() const { return std::string(text::trim(widget().props.offer.summary.link)); }

  // Wraps a member function as a button callback. The lambda captures a weak pointer, so a
  // callback kept in the widget tree does not keep the state alive, and a tap that arrives after
  // unmounting does nothing.
  std::function<void()> _action(void (InviteFriendSheetState::*member)()) {
    std::weak_ptr<InviteFriendSheetState> weak = self();
    return [weak, member] {
      if (auto me = weak.lock(); me && me->mounted()) ((*me).*member)();
    };
  }

  // Builds a callback that closes the sheet with the given reason. The value travels as std::any
  // through the navigator and is unpacked in showInviteFriendSheet, so the type stored here must
  // stay exactly InviteSheetExit; with another type the caller would see no reason at all. The
  // mounted check comes first because the navigator is looked up through the context.
  std::function<void()> _exitWith(InviteSheetExit exit) {
    std::weak_ptr<InviteFriendSheetState> weak = self();
    return [weak, exit] {
      if (auto me = weak.lock(); me && me->mounted()) ui::Navigator::of(me->context()).pop(std::any(exit));
    };
  }

  // The label may wrap to two lines before it is cut, because each of these buttons has only about
  // half the width of the sheet.
  ui::WidgetPtr _textButton(ui::Color color, const char* k, const std::string& label, std::function<void()> onPressed) {
    return ui::TextButton::create({.key = key(k),
                                   .onPressed = std::move(onPressed),
                                   .style = ui::ButtonStyle{.foregroundColor = color, .minHeight = 46},
                                   .child = ui::Text::create({.data = label,
                                                              .style = style(color, 14, ui::FontWeight::w600),
                                                              .textAlign = ui::TextAlign::center,
                                                              .maxLines = 2,
                                                              .overflow = ui::TextOverflow::ellipsis})});
  }

  // The link is laid out left to right even when the interface language runs right to left, so its
  // parts keep their order. It is limited to one line with an ellipsis; since copying works from
  // _link() and not from this text, the shortening never reaches the clipboard.
  ui::WidgetPtr _linkRow(const toolkit::l10n::Localizations& texts) {
    const ui::Color accent = _copied ? kGreen : KorvelPalette::caption;
    return ui::Container::create(
        {.padding = ui::EdgeInsets::fromLTRB(14, 4, 4, 4),
         .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                         .border = ui::Border::all({.color = _copied ? kGreen : KorvelPalette::muted.withOpacity(0.3)}),
                                         .borderRadius = ui::BorderRadius::circular(12)},
         .child = ui::Row::create(
             {.children = {ui::Expanded::create({.child = ui::Directionality::create(
                                                     {.textDirection = ui::TextDirection::ltr,
                                                      .child = ui::Text::create({.key = key(InviteFriendSheet::kLinkKey),
                                                                                 .data = shownLink(_link()),
                                                                                 .style = style(KorvelPalette::white, 14, ui::FontWeight::w600),
                                                                                 .maxLines = 1,
                                                                                 .overflow = ui::TextOverflow::ellipsis})})}),
                           ui::TextButton::create(
                               {.key = key(InviteFriendSheet::kCopyKey),
                                .onPressed = _action(&InviteFriendSheetState::_copy),
                                .style = ui::ButtonStyle{.foregroundColor = accent},
                                .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                                                          .children = {ui::Icon::create({.icon = _copied ? ui::Icons::check : AppIcons::contentCopy,
                                                                                         .size = 18,
                                                                                         .color = accent}),
                                                                       ui::SizedBox::create({.width = 6}),
                                                                       ui::Text::create({.data = texts.tr("copy"),
                                                                                         .style = style(accent, 14, ui::FontWeight::w700)})}})})}})});
  }

  // A button callback returns nothing, so the task is detached here. The link is read at the
  // moment of the tap and handed over by value.
  void _copy() { copyTask(self(), _link()).ignore(); }

  // Static, because a member coroutine would carry only a raw this across the suspension. It
  // resolves the link, writes the result to the clipboard, and only then records the action, sends
  // the event and switches the row to its copied look.
  static Task<> copyTask(Self me, std::string link) {
    std::weak_ptr<InviteFriendSheetState> weak = me;
    // Drops the strong reference before the wait, so that a slow link resolution does not prolong
    // the life of a closed sheet's state.
    me.reset();
    // Must be captured before the first co_await: the later isCurrent() check is meant to compare
    // against the account in use when the copy began.
    const AccountRequestScope account = captureAccountRequestScope(MyApiAccountClient::instance());
    Future<std::string> resolving = KorvelOutboundLinks::resolveText(link);
    const std::string resolved = co_await resolving;
    me = weak.lock();
    // Three things can change during the wait: the state may be destroyed, it may be unmounted, or
    // the account scope may no longer be current. In each case the clipboard is left untouched and
    // no event is sent.
    if (!me || !me->mounted() || !account.isCurrent()) co_return;
    try {
      // A refusal is turned into an exception so that it ends in the same handler as a failure
      // thrown by the clipboard call. Either way the copy is logged and abandoned, with the
      // session flag, the event and _copied left as they were.
      if (!ui::clipboardOf(ui::WidgetsBinding::of(me->context())).trySetText(resolved)) {
        throw std::runtime_error("the clipboard refused the text");
      }
    } catch (...) {
      log::debug("invite", "[INVITE] copy failed: " + toolkit::async::describe(std::current_exception()));
      co_return;
    }
    const InviteFriendSheetProps& props = me->widget().props;
    // The session and the event sender are both optional, so each is tested before use.
    if (props.session) props.session->acted = true;
    if (props.sendEvent) props.sendEvent("invite_friend_copied", props.offer.baseProps());
    // Mounted is tested again because sendEvent runs outside code, which could have closed the
    // sheet in the meantime.
    if (me->mounted()) me->setState([&] { me->_copied = true; });
  }

  void _share() {
    // The flag is set at once, without a rebuild, so a second tap that arrives before the button
    // is redrawn returns here and cannot open a second share sheet.
    if (_sharing) return;
    _sharing = true;
    shareTask(self(), _link()).ignore();
  }

  // Follows the same weak-pointer pattern as copyTask but waits twice: for the link and for the
  // system share sheet. The second wait may outlast this sheet, so everything needed after it is
  // copied out of the state beforehand.
  static Task<> shareTask(Self me, std::string link) {
    std::weak_ptr<InviteFriendSheetState> weak = me;
    me.reset();
    const AccountRequestScope account = captureAccountRequestScope(MyApiAccountClient::instance());
    Future<std::string> resolving = KorvelOutboundLinks::resolveText(link);
    const std::string resolved = co_await resolving;
    me = weak.lock();
    if (!me || !me->mounted() || !account.isCurrent()) {
      // Releases the flag so that a surviving state can start another share. It is written
      // directly, without setState, because the state may already be unmounted here.
      if (me) me->_sharing = false;
      co_return;
    }
    // Changes no field: _share has already set _sharing, and this call requests the rebuild that
    // gives the share button its empty callback.
    me->setState();
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(me->context());
    // The message is composed while the state is still held, since it reads the widget's props and
    // the localizations found through the context. It receives the resolved link, not the one
    // shown in the row.
    plugins::ShareRequest request{.text = inviteShareMessage(texts, me->widget().props.offer.summary, resolved),
                                  .subject = texts.tr("referral_invite_subject")};
    // A copy, not a reference as in copyTask: the state is released on the next line, and the
    // props are still needed once the share sheet has returned.
    const InviteFriendSheetProps props = me->widget().props;
    me.reset();
    std::string outcome;
    try {
      Future<plugins::ShareResult> sharing = SystemShareSheet::share(std::move(request));
      outcome = SystemShareSheet::resultName(co_await sharing);
    } catch (...) {
      log::debug("invite", "[INVITE] share failed: " + toolkit::async::describe(std::current_exception()));
      // Gives a thrown failure a result name of its own, so that the code below can report it like
      // any other outcome.
      outcome = "error";
    }
    // Both "success" and "unavailable" count as the user having acted; any other outcome,
    // including "error", leaves the flag as it was.
    if ((outcome == "success" || outcome == "unavailable") && props.session) props.session->acted = true;
    json::Json properties = props.offer.baseProps();
    properties["result"] = outcome;
    properties["method"] = "system_share";
    // Unlike the copy event, this one is sent for every outcome and even if the sheet has closed
    // meanwhile. A share that threw, for example, is reported with result "error" and method
    // "system_share" on top of the offer's base properties.
    if (props.sendEvent) props.sendEvent("invite_friend_shared", properties);
    // The state is locked again because it was released before the share. If it is gone or
    // unmounted, there is no button left to enable.
    me = weak.lock();
    if (me && me->mounted()) me->setState([&] { me->_sharing = false; });
  }

  // Set after the first successful copy and not cleared again in this class, so the confirmation
  // stays for as long as this state lives.
  bool _copied = false;
  // True from the tap on the share button until shareTask ends or gives up; it keeps shares from
  // overlapping.
  bool _sharing = false;
};

}  // namespace

// The object has to be created as a shared_ptr, because self() relies on shared_from_this.
std::shared_ptr<ui::StateBase> InviteFriendSheet::createState() const { return std::make_shared<InviteFriendSheetState>(); }

// Opens the sheet and completes with the exit reason once it closes. The caller and the sheet
// share one session object, so the caller can read from it whether the user copied or shared. Both
// session and sendEvent may be empty.
Future<std::optional<InviteSheetExit>> showInviteFriendSheet(ui::BuildContext& context, InviteOffer offer,
                                                            std::shared_ptr<InviteSheetSession> session,
                                                            InviteEventSender sendEvent) {
  // The sheet's own background is transparent, so the visible panel, border and rounded top come
  // from the Container in build; its corner radius of 24 matches topCornerRadius, and the two
  // should change together.
  return ui::showModalBottomSheet(context,
                                  {.builder = [offer = std::move(offer), session = std::move(session),
                                               sendEvent = std::move(sendEvent)](ui::BuildContext&) -> ui::WidgetPtr {
                                     // The captures are copied, not moved, into the widget, so the
                                     // builder can run more than once and produce the same content
                                     // each time.
                                     return InviteFriendSheet::create({.offer = offer, .session = session, .sendEvent = sendEvent});
                                   },
                                   .isScrollControlled = true,
                                   .backgroundColor = ui::Color(0x00000000),
                                   .topCornerRadius = 24,
                                   .useRootNavigator = true})
      .then([](const std::any& result) -> std::optional<InviteSheetExit> {
        // The pointer form of any_cast yields null instead of throwing when the result is empty or
        // of another type. A sheet closed by one of its buttons thus returns that button's value,
        // and one closed without a value returns nullopt.
        if (const InviteSheetExit* exit = std::any_cast<InviteSheetExit>(&result)) return *exit;
        return std::nullopt;
      });
}

}  // namespace korvel::app
