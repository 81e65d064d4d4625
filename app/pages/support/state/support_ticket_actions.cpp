// The ticket cards' actions: opening the one reply box, sending a reply (its request id
// kept until it is sent), and marking a ticket resolved (one resolve per ticket at a time;
// when the reloaded list still shows it open, one more load after a short wait).

#include <utility>

#include "app/pages/support/state/support_page_state.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/support/support_tickets.h"
#include "lib/text/trim.h"
#include "lib/text/utf16.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/ui/widgets/focus/focus.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;

// Replies and resolves both follow the pattern of checking account and ticket, storing a token,
// releasing the page, waiting, and applying the answer only if the token is still stored. Replies
// share one box, one busy flag and one token for the whole page, while resolves keep a mark, a
// token and a notice per ticket number. A success in either reloads the list, and that reload may
// itself remove a resolve's "applying" mark.
bool SupportPageState::_listShows(const std::string& number) const {
  if (!_listResult) return false;
  for (const SupportTicket& t : _listResult->tickets) {
    if (t.number == number) return true;
  }
  return false;
}

// Runs inside the setState of _accountChanged, so it makes no setState call of its own. Clearing
// the tokens makes replies and resolves in flight drop their results.
void SupportPageState::_resetCards() {
  _replyFor.reset();
  _reply->clear();
  _replyRequestId.reset();
  _replySending = false;
  _replyToken.reset();
  _replyResult.reset();
  _replyNotice.reset();
  _resolveStates.clear();
  _resolveTokens.clear();
  _resolveNotices.clear();
}

void SupportPageState::_toggleReply(const std::string& number) {
  if (!mounted()) return;
  if (!_pageAccountCurrent()) return _accountChanged();
  // The list may have been replaced since the card was drawn, so a number it no longer holds is
  // ignored.
  if (!_listShows(number)) return;
  setState([&] {
    _replyFor = number;
    _reply->clear();
    // Text typed from here on is a new reply, so it must not go out under the id of an earlier
    // one.
    _replyRequestId.reset();
    _replyResult.reset();
    _replyNotice.reset();
  });
}

SupportPageState::Task SupportPageState::_sendReply(Weak weak, std::string number) {
  auto me = weak.lock();
  if (!me || !me->mounted()) co_return;
  if (!me->_pageAccountCurrent()) {
    me->_accountChanged();
    co_return;
  }
  // The busy flag is not per ticket: while one reply is being sent, a reply to any other ticket is
  // refused as well.
  if (!me->_listShows(number) || me->_replySending) co_return;
  std::string message(text::trimUnicodeSpace(me->_reply->text()));
  if (text::utf16Length(message) < SupportPage::kMinMessageChars) co_return;
  const CurrencyTest current = _captureAccount();
  // The serial is taken when the attempt starts, but the record is stored only together with the
  // result.
  const SupportNoticeRecord notice = me->_nextNotice(current);
  ui::FocusScope::of(me->context()).unfocus();
  if (!me->_replyRequestId) me->_replyRequestId = SupportTickets::newRequestId();
  const std::string requestId = *me->_replyRequestId;
  const SupportToken token = newSupportToken();
  me->setState([&] {
    me->_replySending = true;
    me->_replyToken = token;
  });
  const std::string sourceWire = me->_sourceWire();
  me.reset();

  toolkit::async::Task<SupportSendResult> sending = SupportTickets::reply(message, number, requestId);
  SupportSendResult result = co_await sending;

  me = weak.lock();
  if (!me || me->_replyToken != token) co_return;
  if (me->mounted() && current()) {
    json::Json event{{"source", sourceWire},
                     {"action", "reply"},
                     {"outcome", std::string(supportOutcomeName(result.outcome))},
                     {"ticket", number}};
    const bool sent = result.outcome == SupportOutcome::sent;
    // True when the answer names no ticket or a different one: a reply to "A1" answered with "A2"
    // gives true, and one answered with "A1" gives false.
    if (sent) event["new_ticket"] = !result.ticket || result.ticket->number != number;
    AppActionEvents::send("support_message_sent", event);
    me->setState([&] {
      me->_replySending = false;
      me->_replyToken.reset();
      me->_replyNotice = notice;
      // The ticket number is kept with the result, since one slot serves all cards.
      me->_replyResult = std::make_pair(number, std::move(result));
      if (sent) {
        me->_replyRequestId.reset();
        me->_reply->clear();
        me->_replyFor.reset();
      }
    });
    if (sent) _loadList(weak).ignore();
    co_return;
  }
  me->_replySending = false;
  me->_replyToken.reset();
}

SupportPageState::Task SupportPageState::_resolve(Weak weak, std::string number) {
  auto me = weak.lock();
  if (!me || !me->mounted()) co_return;
  if (!me->_pageAccountCurrent()) {
    me->_accountChanged();
    co_return;
  }
  if (!me->_listShows(number)) co_return;
  // Only "applying" blocks another resolve. A ticket marked busy or failed can be tried again, and
  // other tickets are not affected.
  if (auto it = me->_resolveStates.find(number);
      it != me->_resolveStates.end() && it->second == SupportResolveMark::applying) {
    co_return;
  }
  const CurrencyTest current = _captureAccount();
  const SupportToken token = newSupportToken();
  const SupportNoticeRecord notice = me->_nextNotice(current);
  me->setState([&] {
    // Token and mark are stored together: the token tells whose attempt it is, the mark what the
    // card shows.
    me->_resolveTokens[number] = token;
    me->_resolveStates[number] = SupportResolveMark::applying;
    me->_resolveNotices.erase(number);
  });
  const SupportSource source = me->widget().props.source;
  const std::string sourceWire = me->_sourceWire();
  me.reset();

  // The attempt still owns the ticket: page shown, same account, its token stored.
  const auto owns = [&weak, &current, &token, &number] {
    auto page = weak.lock();
    if (!page || !page->mounted() || !current()) return false;
    // find is used rather than operator[], which would insert an empty token for a ticket that has
    // none.
    auto it = page->_resolveTokens.find(number);
    return it != page->_resolveTokens.end() && it->second == token;
  };
  // The mark can vanish while the token stays, because _applyList erases it once a fresh list
  // shows the ticket closed.
  const auto stillApplying = [&weak, &number] {
    auto page = weak.lock();
    if (!page) return false;
    auto it = page->_resolveStates.find(number);
    return it != page->_resolveStates.end() && it->second == SupportResolveMark::applying;
  };

  toolkit::async::Task<SupportResolveOutcome> resolving = SupportTickets::resolve(number, source);
  const SupportResolveOutcome outcome = co_await resolving;
  if (owns()) {
    AppActionEvents::send("support_message_sent", {{"source", sourceWire},
                                                   {"action", "resolve"},
                                                   {"outcome", std::string(supportResolveOutcomeName(outcome))},
                                                   {"ticket", number}});
    if (outcome != SupportResolveOutcome::resolved) {
      me = weak.lock();
      me->setState([&] {
        me->_resolveNotices[number] = notice;
        // Replacing "applying" also makes the end step keep this mark: it then removes only the
        // token, and the card goes on showing the failure.
        me->_resolveStates[number] =
            outcome == SupportResolveOutcome::busy ? SupportResolveMark::busy : SupportResolveMark::failed;
      });
      me.reset();
    } else {
      // If another load is already running, this call returns at once without a new list, and the
      // check below then leads to the wait and a second try.
      co_await _loadList(weak);
      // If the reload shows the ticket closed, the mark is gone and the attempt is finished. If it
      // still shows it open, the mark remains, and one more load follows after two seconds.
      if (owns() && stillApplying()) {
        toolkit::async::Future<void> waited = toolkit::async::delay(kResolveRecheck);
        co_await waited;
        // The account or the page may have changed during the wait, so ownership is tested again.
        if (owns()) co_await _loadList(weak);
      }
    }
  }
  // The end step, however the attempt ended.
  me = weak.lock();
  if (!me) co_return;
  auto it = me->_resolveTokens.find(number);
  // A reset or a newer resolve of this ticket has taken the entry over, so its token and mark are
  // left alone.
  if (it == me->_resolveTokens.end() || it->second != token) co_return;
  // True when no load confirmed the closing or the attempt lost its page or account midway. The
  // mark is then dropped, so the ticket does not stay "applying" and block later resolves.
  const bool clear = stillApplying();
  if (me->mounted()) {
    me->setState([&] {
      me->_resolveTokens.erase(number);
      if (clear) me->_resolveStates.erase(number);
    });
  } else {
    // An unmounted page gets the same cleanup without a rebuild.
    me->_resolveTokens.erase(number);
    if (clear) me->_resolveStates.erase(number);
  }
}

}  // namespace korvel::app::detail
