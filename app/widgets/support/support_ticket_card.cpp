/*
 * Draws one support ticket as a card, from its title row down to its reply and resolve buttons.
 * Build appends widgets to a list from top to bottom, leaving out the rows whose data is missing,
 * and wraps the list in a bordered container. The card keeps no state: reply text, progress marks
 * and notices arrive in props, and taps leave through the callbacks there. Whether the ticket is
 * open, together with those marks, decides which footer lines, labels and buttons appear.
 */
#include "app/widgets/support/support_ticket_card.h"

#include <utility>

#include "app/services/support/support_request_kind.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/notice_impression.h"
#include "lib/text/trim.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr ui::Color kCard{0xFF141E33};
constexpr ui::Color kCardEdge{0xFF26365A};
constexpr ui::Color kCustomerHeader{0xFF8A97B3};
constexpr ui::Color kError{0xFFFF8A8A};

ui::KeyRef keyed(const std::string& name) { return ui::ValueKey<std::string>::make(name); }
ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

ui::WidgetPtr line(std::string text, ui::Color color, double size = 13, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::Text::create(
      {.data = std::move(text), .style = ui::TextStyle{.color = color, .fontSize = size, .fontWeight = weight}});
}

// Wraps the error text in an impression widget, so that showing the notice is also reported, with
// the reason, the screen and the notice's identity. The notice passes on its own check of whether
// it is still current.
ui::WidgetPtr errorLine(const SupportCardNotice& notice, const toolkit::l10n::Localizations& texts,
                        const std::string& reason) {
  return NoticeImpression::create({.reason = reason,
                                   .severity = "error",
                                   .presentation = "inline",
                                   .screen = SupportTicketCard::kScreen,
                                   .identity = notice.identity,
                                   .isStillCurrent = notice.isCurrent,
                                   .child = line(texts.tr(notice.key), kError)});
}

// Translates a text that carries its own arguments, copying each name and value pair into the form
// the localizations take.
std::string tr(const toolkit::l10n::Localizations& texts, const SupportText& text) {
  toolkit::l10n::Args args;
  for (const auto& [name, value] : text.args) args.set(name, value);
  return texts.tr(text.key, args);
}

}  // namespace

ui::WidgetPtr SupportTicketCard::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const SupportTicket& t = props.ticket;
  // Used throughout the footer: it selects the labels for a reply and is a condition for
  // everything about resolving.
  const bool open = t.isOpen();
  ui::WidgetList rows;

  // 1. Number, category and status.
  std::string title = t.number;
  // A category this app does not know is left out, so the title is then just the ticket number.
  if (std::optional<SupportCategory> category = supportCategoryFromWire(t.category)) {
    title += " · " + texts.tr(supportCategoryLabelKey(*category));
  }
  const SupportStatusLook status = supportStatusLook(t);
  rows.push_back(ui::Row::create(
      {.crossAxisAlignment = ui::CrossAxisAlignment::start,
       .children = {ui::Expanded::create({.child = line(title, KorvelPalette::white, 15, ui::FontWeight::w600)}),
                    ui::SizedBox::create({.width = 8}),
                    line(texts.tr(status.key), status.color, 13, ui::FontWeight::w600)}}));
  // 2. to 5.
  if (props.newReply) rows.push_back(line(texts.tr("support_new_reply"), kSupportGreen, 13, ui::FontWeight::w600));
  // The time is optional, and without it the row is skipped and not left blank.
  if (t.createdAt) rows.push_back(line(supportCardTime(*t.createdAt), KorvelPalette::dimCaption, 12));
  if (!t.previousNumber.empty()) {
    rows.push_back(line(texts.tr("support_continues", {{"number", t.previousNumber}}), KorvelPalette::muted, 12));
  }
  // Trimmed before the check, so a subject of nothing but spaces adds neither a line nor the gap
  // above it.
  const std::string subject(text::trimUnicodeSpace(t.subject));
  if (!subject.empty()) {
    rows.push_back(gap(4));
    rows.push_back(line(subject, KorvelPalette::white, 14, ui::FontWeight::w500));
  }
  // 6. The conversation.
  for (const SupportThreadEntry& entry : t.thread()) {
    rows.push_back(gap(10));
    std::string header = texts.tr(entry.fromSupport ? "support_reply_from" : "support_message_from_you");
    // The time joins the header only when the entry has one; otherwise the header is the sender
    // alone.
    if (entry.createdAt) header += " · " + supportCardTime(*entry.createdAt);
    rows.push_back(
        line(std::move(header), entry.fromSupport ? kSupportBlue : kCustomerHeader, 12, ui::FontWeight::w600));
    // Text and attachment are tested separately: an entry with just a file shows its header and
    // the attachment line, with no empty text between them.
    if (!entry.text.empty()) rows.push_back(line(entry.text, KorvelPalette::white, 14));
    if (entry.hasAttachment) rows.push_back(line(texts.tr("support_reply_attachment"), KorvelPalette::muted, 12));
  }
  // 7. The footer.
  rows.push_back(gap(10));
  if (std::optional<std::string> hint = supportStatusHintKey(t))
    rows.push_back(line(texts.tr(*hint), KorvelPalette::caption, 13));
  // An attempt in progress comes before an old failure: while the mark is applying, the spinner
  // row shows and any resolveNotice stays hidden. The notice needs both a mark and an open ticket,
  // so a failure is no longer shown once the ticket has closed.
  if (open && props.resolve == SupportResolveMark::applying) {
    rows.push_back(ui::Row::create(
        {.children = {
             ui::SizedBox::create({.key = keyed(resolvingKey(t.number)),
                                   .width = 14,
                                   .height = 14,
                                   .child = ui::CircularProgressIndicator::create({.strokeWidth = 2, .size = 14})}),
             ui::SizedBox::create({.width = 8}), line(texts.tr("support_resolve_applying"), KorvelPalette::caption)}}));
  } else if (open && props.resolve && props.resolveNotice) {
    rows.push_back(errorLine(*props.resolveNotice, texts, "support_resolve_failed"));
  }
  // This text can carry arguments, so it goes through the local tr and not straight to the
  // localizations.
  if (props.replySent) rows.push_back(line(tr(texts, *props.replySent), kSupportGreen));
  // Independent of replyOpen, so a failed reply is still reported when the field is closed.
  if (props.replyNotice) rows.push_back(errorLine(*props.replyNotice, texts, "support_reply_failed"));
  if (props.replyOpen) {
    rows.push_back(gap(6));
    // The text lives in the caller's controller, so rebuilding the card does not lose a draft.
    // While a reply is being sent the field is read-only and its text stays visible. Enter adds a
    // line, so sending goes through the button alone.
    rows.push_back(ui::TextField::create(
        {.key = keyed(replyFieldKey(t.number)),
         .controller = props.replyController,
         .decoration = {.hintText = texts.tr(open ? "support_reply_placeholder" : "support_reply_placeholder_closed"),
                        .fillColor = KorvelPalette::base},
         .style = ui::TextStyle{.color = KorvelPalette::white},
         .minLines = 2,
         .maxLines = 6,
         .readOnly = props.replySending,
         .keyboardType = ui::TextInputType::multiline,
         .textInputAction = ui::TextInputAction::newline,
         .maxLength = kMaxReplyChars}));
  }
  ui::WidgetList buttons;
  // Exactly one of two buttons is added: send while the field is open, otherwise the one that
  // opens it. A closed ticket can be answered too, under a different label.
  if (props.replyOpen) {
    // While sending, the button gets an empty handler, so a second tap cannot send the same reply
    // twice.
    buttons.push_back(ui::TextButton::create(
        {.key = keyed(replySendKey(t.number)),
         .onPressed = props.replySending ? std::function<void()>() : props.onSendReply,
         .child = ui::Text::create({.data = texts.tr(props.replySending ? "support_sending" : "support_send")})}));
  } else {
    buttons.push_back(ui::TextButton::create(
        {.key = keyed(replyOpenKey(t.number)),
         .onPressed = props.onOpenReply,
         .child = ui::Text::create({.data = texts.tr(open ? "support_reply_open" : "support_reply_again")})}));
  }
  // Needs both conditions: an open ticket with canResolve unset shows no resolve button at all.
  if (open && t.canResolve) {
    // During an attempt the button stays in place with an empty handler, so a repeated tap starts
    // no second request. After a failure the mark is no longer applying and the handler is back
    // for another try.
    buttons.push_back(ui::OutlinedButton::create(
        {.key = keyed(resolveKey(t.number)),
         .onPressed = props.resolve == SupportResolveMark::applying ? std::function<void()>() : props.onResolve,
         .child = ui::Text::create({.data = texts.tr("support_resolve")})}));
  }
  // A Wrap and not a Row, so that long translated labels move to a second line, 4 below the first,
  // where a row would overflow.
  rows.push_back(ui::Wrap::create(
      {.alignment = ui::WrapAlignment::end, .spacing = 8, .runSpacing = 4, .children = std::move(buttons)}));

  // The caller's key sits on the outermost widget, so finding it gives the whole card. The
  // stretched column lets the title row and the reply field use the full width inside the padding.
  return ui::Container::create(
      {.key = props.key,
       .padding = ui::EdgeInsets::all(14),
       .decoration = ui::BoxDecoration{.color = kCard,
                                       .border = ui::Border::all({.color = kCardEdge, .width = 1}),
                                       .borderRadius = ui::BorderRadius::circular(14)},
       .child =
           ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(rows)})});
}

}  // namespace korvel::app
