// The support page's build: the signed-out box or the form, the outcome of the last send
// and the own tickets as cards, then the outside channels. Texts are translation keys.

#include <utility>

#include "app/pages/support/state/support_page_state.h"
#include "app/services/api/my_api.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/notice_impression.h"
#include "app/widgets/refresh_list_page.h"
#include "app/widgets/support/support_ticket_card.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/selectors.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/fitted_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;

namespace {

using Texts = toolkit::l10n::Localizations;
using Self = std::shared_ptr<SupportPageState>;

// Turns the page state's fields into widgets on every build and turns taps back into calls on that
// state. The build first checks whose page it is, then shows an empty frame, the sign-in box, or
// the form with the last outcome and the tickets. Sends, loads and resolves run in the state's own
// functions; their futures are mostly dropped here, and the results come back as fields that the
// next build reads. Callbacks hold the state weakly, because a widget's handler may run after the
// page has gone.
constexpr ui::Color kBox{0xFF141E33};
constexpr ui::Color kBoxEdge{0xFF26365A};
constexpr ui::Color kGreenBox{0xFF15352C};
constexpr ui::Color kAmberBox{0xFF3A2E17};
constexpr ui::Color kError{0xFFFF8A8A};

// Keys compare by their text, so a key made anew in each build, or in a test, still matches the
// widget that carries the same name.
ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }
ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

ui::WidgetPtr line(std::string text, ui::Color color = KorvelPalette::white, double size = 14,
                   ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::Text::create(
      {.data = std::move(text), .style = ui::TextStyle{.color = color, .fontSize = size, .fontWeight = weight}});
}

// The column stretches its children to the full width, so a child that should keep its own size,
// such as the send button, is wrapped in a Center by the caller. The key is optional and left out
// for boxes nobody looks up.
ui::WidgetPtr box(ui::WidgetList children, ui::Color color = kBox, ui::Color edge = kBoxEdge, ui::KeyRef k = nullptr) {
  return ui::Container::create({.key = std::move(k),
                                .padding = ui::EdgeInsets::all(16),
                                .decoration = ui::BoxDecoration{.color = color,
                                                                .border = ui::Border::all({.color = edge, .width = 1}),
                                                                .borderRadius = ui::BorderRadius::circular(16)},
                                .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                             .children = std::move(children)})});
}

// Runs `act` on the page while it is there.
std::function<void()> onPage(const SupportPageState::Weak& weak, std::function<void(const Self&)> act) {
  // The weak pointer keeps a stored handler from holding the page alive. While act runs, the
  // locked pointer does hold it, so act may change the page freely. The mounted check covers a
  // state that something else still owns after its widget was removed.
  return [weak, act = std::move(act)] {
    if (Self me = weak.lock(); me && me->mounted()) act(me);
  };
}

// Can appear twice in one build, inside the outcome box when the desk is unavailable and at the
// end of the page, so its button keys are not unique on the page.
ui::WidgetPtr channelRow(SupportPageState& page, const Texts& texts) {
  const SupportPageState::Weak weak = page.self();
  const auto channel = [&](const char* k, const char* label, ui::IconData icon, std::function<void()> act) {
    // Both buttons get an equal share of the row. A long translation is scaled down to stay on one
    // line instead of overflowing its half.
    return ui::Expanded::create(
        {.child = ui::OutlinedButton::create(
             {.key = key(k),
              .onPressed = std::move(act),
              .child = ui::Row::create(
                  {.mainAxisAlignment = ui::MainAxisAlignment::center,
                   .children = {ui::Icon::create({.icon = icon, .size = 18, .color = KorvelPalette::caption}),
                                ui::SizedBox::create({.width = 8}),
                                ui::Flexible::create(
                                    {.child = ui::FittedBox::create(
                                         {.fit = ui::BoxFit::scaleDown,
                                          .child = ui::Text::create(
                                              {.data = texts.tr(label),
                                               .style = ui::TextStyle{.color = KorvelPalette::white, .fontSize = 14},
                                               .maxLines = 1})})})}})})});
  };
  return ui::Row::create({.children = {channel(SupportPage::kTelegramKey, "support_telegram", AppIcons::send,
                                               onPage(weak, [](const Self& s) { s->_telegram(); })),
                                       ui::SizedBox::create({.width = 12}),
                                       channel(SupportPage::kEmailKey, "support_email", AppIcons::alternateEmail,
                                               onPage(weak, [](const Self& s) { s->_email(); }))}});
}

ui::WidgetPtr form(SupportPageState& page, const Texts& texts) {
  const SupportPageState::Weak weak = page.self();
  ui::WidgetList rows{line(texts.tr("support_new_title"), KorvelPalette::white, 17, ui::FontWeight::w600), gap(4),
                      line(texts.tr("support_new_hint"), KorvelPalette::muted, 13), gap(12)};
  ui::WidgetList chips;
  for (SupportCategory category : kSupportCategories) {
    // An empty handler turns the chips off while a send runs, so the category on screen stays the
    // one that was sent with the message.
    chips.push_back(
        ui::ChoiceChip::create({.key = key(SupportPage::categoryKey(category)),
                                .label = ui::Text::create({.data = texts.tr(supportCategoryLabelKey(category))}),
                                .selected = page._category == category,
                                .onSelected = page._sending ? std::function<void(bool)>() : [weak, category](bool) {
                                  if (Self me = weak.lock(); me && me->mounted()) {
                                    // The chip's bool is ignored: tapping the selected chip
                                    // selects it again rather than clearing it, so there is always
                                    // one category to send.
                                    me->setState([&] { me->_category = category; });
                                  }
                                }}));
  }
  rows.push_back(ui::Wrap::create({.spacing = 8, .runSpacing = 8, .children = std::move(chips)}));
  rows.push_back(gap(12));
  // The controller belongs to the page state, so the text survives rebuilds and a failed send can
  // be tried again. During a send the field is read-only but still shows the message. Enter adds a
  // line and does not send.
  rows.push_back(ui::TextField::create(
      {.key = key(SupportPage::kMessageKey),
       .controller = page._message,
       .decoration = {.hintText = texts.tr("support_message_placeholder"), .fillColor = KorvelPalette::base},
       .style = ui::TextStyle{.color = KorvelPalette::white},
       .minLines = 4,
       .maxLines = 8,
       .readOnly = page._sending,
       .keyboardType = ui::TextInputType::multiline,
       .textInputAction = ui::TextInputAction::newline,
       .maxLength = SupportPage::kMaxMessageChars,
       .onChanged = [weak](const std::string&) {
         // Rebuilds only when there is an error to hide; otherwise every typed character would
         // rebuild the whole page.
         if (Self me = weak.lock(); me && me->mounted() && me->_showMessageError) {
           me->setState([&] { me->_showMessageError = false; });
         }
       }}));
  // Tells the user beforehand that a new message will join an open ticket. Without a successfully
  // loaded list there is no hint.
  if (page._listResult && page._listResult->outcome == SupportOutcome::sent) {
    for (const SupportTicket& t : page._listResult->tickets) {
      // The first open ticket in list order is named and the loop stops there. With S5000002
      // closed and S4000001 open, the hint names S4000001.
      if (!t.isOpen()) continue;
      rows.push_back(gap(6));
      rows.push_back(line(texts.tr("support_new_open_hint", {{"number", t.number}}), KorvelPalette::caption, 13));
      break;
    }
  }
  // The flag decides whether the error is visible, and the notice supplies the identity for
  // reporting that it was seen. Both are checked because the notice is dereferenced below.
  if (page._showMessageError && page._messageNotice) {
    rows.push_back(gap(6));
    rows.push_back(NoticeImpression::create({.reason = "support_message_empty",
                                             .severity = "error",
                                             .presentation = "inline",
                                             .screen = SupportPage::kScreenName,
                                             .identity = SupportPageState::_identity(*page._messageNotice),
                                             .isStillCurrent = page._noticeCurrent(*page._messageNotice),
                                             .child = line(texts.tr("support_message_empty"), kError, 13)}));
  }
  rows.push_back(gap(12));
  // With the button gone during a send, a second tap cannot start another one from here.
  if (page._sending) {
    rows.push_back(ui::Center::create({.child = line(texts.tr("support_sending"), KorvelPalette::caption)}));
  } else {
    // The future of _send is dropped on purpose at this point: success and failure both reach the
    // user through _sendResult, which the outcome box shows.
    rows.push_back(ui::Center::create({.child = PrimaryTextButton::create({.key = key(SupportPage::kSendKey),
                                                                           .label = texts.tr("support_send"),
                                                                           .onPressed = onPage(weak, [](const Self& s) {
                                                                             SupportPageState::_send(s).ignore();
                                                                           })})}));
  }
  return box(std::move(rows));
}

// Requires _sendResult to be set; build checks that before calling.
ui::WidgetPtr outcome(SupportPageState& page, const Texts& texts) {
  const SupportSendResult& r = *page._sendResult;
  // A result may carry no ticket, for instance after a failure. The number is then empty, and the
  // texts for those cases are looked up without arguments.
  const std::string number = r.ticket ? r.ticket->number : "";
  const toolkit::l10n::Args args{{"number", number}, {"hours", std::to_string(r.slaHours)}, {"email", r.email}};
  switch (r.outcome) {
    case SupportOutcome::sent: {
      // The order of the tests matters. A message that joined an existing ticket reads as appended
      // whether or not there is an email; only for a new ticket does the email decide between
      // support_sent_email and the shorter support_sent.
      const char* k = !r.created ? "support_appended" : r.email.empty() ? "support_sent" : "support_sent_email";
      return box({line(texts.tr(k, args))}, kGreenBox, kSupportGreen, key(SupportPage::kOutcomeKey));
    }
    case SupportOutcome::unavailable:
      // Without a desk a retry leads nowhere, so this box brings its own channel row and the user
      // can pass the message on right where the failure is reported.
      return box({line(texts.tr("support_unavailable")), gap(12), channelRow(page, texts)}, kAmberBox, kSupportAmber,
                 key(SupportPage::kOutcomeKey));
    case SupportOutcome::rateLimited:
      return box({line(texts.tr("support_rate_limited"))}, kBox, kBoxEdge, key(SupportPage::kOutcomeKey));
    case SupportOutcome::failed:
      return box({line(texts.tr("support_failed"))}, kBox, kBoxEdge, key(SupportPage::kOutcomeKey));
  }
  return gap(0);
}

ui::WidgetPtr ticketCard(SupportPageState& page, const SupportTicket& t) {
  const SupportPageState::Weak weak = page.self();
  // Copied because the handlers below outlive this call, while t belongs to a list that a reload
  // can replace.
  const std::string number = t.number;
  // There is one reply box for the whole page. _replyFor picks the card that shows it, while the
  // controller and the sending flag are handed to every card, so an open box on another ticket
  // means this one is closed.
  SupportTicketCardProps card{
      .key = key(SupportPage::ticketKey(number)),
      .ticket = t,
      .newReply = page._newReplies.contains(number),
      .replyOpen = page._replyFor == number,
      .replyController = page._reply,
      .replySending = page._replySending,
      .onOpenReply = onPage(weak, [number](const Self& s) { s->_toggleReply(number); }),
      .onSendReply = onPage(weak, [number](const Self& s) { SupportPageState::_sendReply(s, number).ignore(); }),
      .onResolve = onPage(weak, [number](const Self& s) { SupportPageState::_resolve(s, number).ignore(); })};
  // A ticket without an entry keeps the card's default mark, which is the normal case for tickets
  // nobody tried to resolve.
  if (auto it = page._resolveStates.find(number); it != page._resolveStates.end()) {
    card.resolve = it->second;
    auto notice = page._resolveNotices.find(number);
    // While the resolve is still being applied there is nothing to report, so a notice left from
    // an earlier attempt stays hidden. Afterwards busy has its own text, and the remaining mark
    // reads as failed.
    if (it->second != SupportResolveMark::applying && notice != page._resolveNotices.end()) {
      card.resolveNotice = SupportCardNotice{
          .key = it->second == SupportResolveMark::busy ? "support_resolve_busy" : "support_resolve_failed",
          .identity = SupportPageState::_identity(notice->second),
          .isCurrent = page._noticeCurrent(notice->second)};
    }
  }
  // The result is stored together with its ticket number, so the outcome of a reply appears on the
  // card it was written on and not on its neighbours.
  if (page._replyResult && page._replyResult->first == number) {
    const SupportSendResult& r = page._replyResult->second;
    if (r.outcome == SupportOutcome::sent) {
      card.replySent = supportReplyLine(r, number);
    } else if (page._replyNotice) {
      // Only rate limiting has its own text here. An unavailable desk reads as failed too, because
      // a card has no channel row to offer.
      card.replyNotice =
          SupportCardNotice{.key = r.outcome == SupportOutcome::rateLimited ? "support_rate_limited" : "support_failed",
                            .identity = SupportPageState::_identity(*page._replyNotice),
                            .isCurrent = page._noticeCurrent(*page._replyNotice)};
    }
  }
  return SupportTicketCard::create(std::move(card));
}

ui::WidgetList tickets(SupportPageState& page, const Texts& texts) {
  const SupportPageState::Weak weak = page.self();
  ui::WidgetList rows;
  // The refresh button loses its handler while a list load runs, so repeated taps do not start
  // loads that overlap.
  rows.push_back(ui::Row::create(
      {.children = {
           ui::Expanded::create(
               {.child = line(texts.tr("support_my_tickets"), KorvelPalette::white, 17, ui::FontWeight::w600)}),
           ui::IconButton::create(
               {.key = key(SupportPage::kRefreshKey),
                .icon = ui::Icons::refresh,
                .onPressed = page._listLoading
                                 ? std::function<void()>()
                                 : onPage(weak, [](const Self& s) { SupportPageState::_loadList(s).ignore(); }),
                .color = KorvelPalette::caption,
                .tooltip = texts.tr("support_refresh")})}}));
  // A failed reload leaves the earlier list in place, and this line above it says that the cards
  // may be out of date.
  if (page._listStale) rows.push_back(line(texts.tr("support_tickets_failed"), kError, 13));
  const std::optional<SupportListResult>& list = page._listResult;
  // The spinner is for the first load only. Later loads keep the cards on screen, so the list does
  // not blink at each automatic refresh.
  if (page._listLoading && !list) {
    rows.push_back(
        ui::Center::create({.child = ui::CircularProgressIndicator::create({.strokeWidth = 2, .size = 22})}));
  } else if (list && list->outcome == SupportOutcome::failed) {
    // Here there is no earlier list to fall back on: the stored result itself is the failure, so
    // the error comes with a retry button instead of cards.
    rows.push_back(line(texts.tr("support_tickets_failed"), kError, 13));
    // The start side follows the reading direction: left in English, right in Arabic.
    rows.push_back(ui::Align::create(
        {.alignment = ui::AlignmentDirectional::centerStart,
         .child = ui::TextButton::create(
             {.key = key(SupportPage::kRetryKey),
              .onPressed = onPage(weak, [](const Self& s) { SupportPageState::_loadList(s).ignore(); }),
              .child = ui::Text::create({.data = texts.tr("retry")})})}));
  } else if (list && list->outcome == SupportOutcome::sent && !list->tickets.empty()) {
    for (const SupportTicket& t : list->tickets) {
      rows.push_back(gap(10));
      rows.push_back(ticketCard(page, t));
    }
  } else {
    // Also reached when the desk is unavailable or no load has begun, not just for an empty list.
    // Those cases read as "no tickets" and raise no error.
    rows.push_back(line(texts.tr("support_no_tickets"), KorvelPalette::muted, 13));
  }
  return rows;
}

}  // namespace

ui::WidgetPtr SupportPageState::build(ui::BuildContext& context) {
  const Texts& texts = ui::Localizations::of(context);
  const Weak weak = self();
  ui::WidgetList children;
  // Checked before anything else, so that the message, outcome and tickets of the account that
  // left are not drawn for whoever is signed in now.
  if (!_pageAccountCurrent()) {
    // A frame for an account that left: empty, and the page starts over after it.
    if (!_resetQueued) {
      // Several builds can happen before the callback runs; the flag makes them queue a single
      // reset.
      _resetQueued = true;
      // The reset changes state, which must not happen in the middle of a build, so it waits until
      // this frame is finished. The weak pointer lets the page go away in the meantime.
      ui::WidgetsBinding::of(context).addPostFrameCallback([weak](auto) {
        if (auto me = weak.lock()) {
          // Cleared before the reset runs, so that a further account change seen by a later build
          // can queue its own.
          me->_resetQueued = false;
          me->_accountChanged();
        }
      });
    }
  } else if (!MyAPI::hasAccessToken()) {
    children.push_back(box({line(texts.tr("support_sign_in"))}, kBox, kBoxEdge, key(SupportPage::kSignInKey)));
  } else {
    children.push_back(form(*this, texts));
    // Stays directly below the form, so the answer to a send appears next to the button that was
    // pressed and above the tickets.
    if (_sendResult) {
      children.push_back(gap(12));
      children.push_back(outcome(*this, texts));
    }
    children.push_back(gap(20));
    for (ui::WidgetPtr& row : tickets(*this, texts)) children.push_back(std::move(row));
  }
  // Asked separately from the branches above, because the channels belong to both the signed-out
  // and the signed-in view. Only the empty frame of a departed account goes without them.
  if (_pageAccountCurrent()) {
    children.push_back(gap(24));
    children.push_back(line(texts.tr("support_other_channels"), KorvelPalette::white, 17, ui::FontWeight::w600));
    children.push_back(gap(10));
    children.push_back(channelRow(*this, texts));
  }
  return buildRefreshListPage(context, {.pageKey = "support-page",
                                        .backKey = "support-back",
                                        .listKey = SupportPage::kListKey,
                                        .title = texts.tr("support_title"),
                                        .onRefresh = [weak]() -> toolkit::async::Future<void> {
                                          // The list page expects a future to wait on, so a page
                                          // that has gone answers with one that is already
                                          // complete.
                                          if (!weak.lock()) return toolkit::async::makeReadyFuture();
                                          // Unlike the refresh button, the pull gesture needs to
                                          // know when loading ends, so here the future is passed
                                          // on instead of being ignored.
                                          return _loadList(weak).future();
                                        },
                                        .children = std::move(children)});
}

}  // namespace korvel::app::detail
