#pragma once

// SupportTicketCard: one support ticket as the support page lists it: number, category and
// status, the creation time, the ticket it continues, the subject, the whole conversation,
// and a footer with the status hint, the resolve progress or error, the last reply's result,
// the reply box while it is open, and the buttons that open or send a reply and resolve the
// ticket. The card holds no state: the page owns the reply box, the running attempts and
// their results and hands them in, with the actions.
//
//   SupportTicketCard::create({.ticket = t, .replyOpen = true, .replyController = reply,
//                              .onSendReply = send, .onResolve = resolve})
//
// Control keys: "support-reply-", "support-reply-open-", "support-reply-send-",
// "support-resolve-" and "support-resolving-" followed by the ticket number.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/services/support/support_ticket.h"
#include "app/widgets/support/support_ticket_texts.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {

// The resolve mark of a ticket: running (or waiting for the list to show it), or refused.
enum class SupportResolveMark { applying, busy, failed };

// An error the card shows, with what makes it one notice and whether it still belongs to
// the page's account.
struct SupportCardNotice {
  std::string key;
  std::string identity;
  std::function<bool()> isCurrent;
};

struct SupportTicketCardProps {
  toolkit::ui::KeyRef key;
  SupportTicket ticket;
  // A support reply arrived since an earlier load of the page.
  bool newReply = false;
  std::optional<SupportResolveMark> resolve;
  // The refused resolve's error (with resolve busy or failed).
  std::optional<SupportCardNotice> resolveNotice;
  // The last reply written to this ticket: the green line of a sent one, or its error.
  std::optional<SupportText> replySent;
  std::optional<SupportCardNotice> replyNotice;
  bool replyOpen = false;
  std::shared_ptr<toolkit::ui::TextEditingController> replyController;
  bool replySending = false;
  std::function<void()> onOpenReply;
  std::function<void()> onSendReply;
  std::function<void()> onResolve;
};

class SupportTicketCard final
    : public toolkit::ui::PropsWidget<SupportTicketCard, toolkit::ui::StatelessWidget, SupportTicketCardProps> {
 public:
  static constexpr const char* kScreen = "SupportPage";
  static constexpr int kMaxReplyChars = 4000;
  static std::string replyFieldKey(const std::string& number) { return "support-reply-" + number; }
  static std::string replyOpenKey(const std::string& number) { return "support-reply-open-" + number; }
  static std::string replySendKey(const std::string& number) { return "support-reply-send-" + number; }
  static std::string resolveKey(const std::string& number) { return "support-resolve-" + number; }
  static std::string resolvingKey(const std::string& number) { return "support-resolving-" + number; }

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
