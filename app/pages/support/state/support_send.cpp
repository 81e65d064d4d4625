// The support page's form: a message of at least three characters, trimmed, goes out with
// the chosen category and a request id that stays until a send succeeds, so a retry of the
// same message is recognisable.

#include <utility>

#include "app/pages/support/state/support_page_state.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/support/support_tickets.h"
#include "lib/text/trim.h"
#include "lib/text/utf16.h"
#include "platform/toolkit/ui/widgets/focus/focus.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;

// Takes a snapshot of the form, sends it without holding the page, and applies the answer only if
// its token is still stored. A stale account, a send already running or a message that is too
// short ends the attempt before any request is made. After a success the form is emptied and the
// list reloaded; after a failure the text and the request id stay for the next try.
SupportPageState::Task SupportPageState::_send(Weak weak) {
  auto me = weak.lock();
  if (!me || !me->mounted()) co_return;
  if (!me->_pageAccountCurrent()) {
    me->_accountChanged();
    co_return;
  }
  if (me->_sending) co_return;
  const CurrencyTest current = _captureAccount();
  const SupportCategory category = me->_category;
  std::string message(text::trimUnicodeSpace(me->_message->text()));
  // The length is counted after trimming and in UTF-16 units: spaces around the text add nothing,
  // and an emoji outside the basic plane counts as two.
  if (text::utf16Length(message) < SupportPage::kMinMessageChars) {
    me->setState([&] {
      me->_showMessageError = true;
      me->_messageNotice = me->_nextNotice(current);
    });
    co_return;
  }
  ui::FocusScope::of(me->context()).unfocus();
  if (!me->_sendRequestId) me->_sendRequestId = SupportTickets::newRequestId();
  const std::string requestId = *me->_sendRequestId;
  const SupportToken token = newSupportToken();
  me->setState([&] {
    me->_sending = true;
    me->_showMessageError = false;
    me->_sendToken = token;
  });
  // Everything taken from the widget is copied while the page is still held, since it may be gone
  // after the wait.
  const SupportSource source = me->widget().props.source;
  const std::string sourceWire = me->_sourceWire();
  me.reset();

  toolkit::async::Task<SupportSendResult> sending = SupportTickets::send(category, message, requestId, source);
  SupportSendResult result = co_await sending;

  me = weak.lock();
  // The token is tested before any flag is touched: if an account reset or a newer send replaced
  // it, _sending now belongs to them.
  if (!me || me->_sendToken != token) co_return;
  if (me->mounted() && current()) {
    json::Json event{{"source", sourceWire},
                     {"category", std::string(supportCategoryWireName(category))},
                     {"outcome", std::string(supportOutcomeName(result.outcome))}};
    if (result.outcome == SupportOutcome::sent) event["created"] = result.created;
    if (result.ticket) event["ticket"] = result.ticket->number;
    AppActionEvents::send("support_message_sent", event);
    // This is read before the result is moved into the state below.
    const bool sent = result.outcome == SupportOutcome::sent;
    me->setState([&] {
      me->_sending = false;
      me->_sendToken.reset();
      me->_sendResult = std::move(result);
      if (sent) {
        me->_sendRequestId.reset();
        me->_message->clear();
      }
    });
    if (sent) _loadList(weak).ignore();
    co_return;
  }
  // Reached when the page is unmounted or the account test fails while the token is still stored.
  // The fields are set directly, because setState needs a mounted page.
  me->_sending = false;
  me->_sendToken.reset();
}

}  // namespace korvel::app::detail
