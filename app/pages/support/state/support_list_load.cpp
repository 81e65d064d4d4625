// The support page's ticket list: one load at a time, applied only while it still belongs
// to the page; a failed refresh keeps a good list on screen, and replies that arrived since
// the shown list are marked.

#include <utility>

#include "app/pages/support/state/support_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/support/support_tickets.h"

namespace korvel::app::detail {

namespace {

// The reply ids of the ticket with this number in the list.
std::set<std::int64_t> replyIds(const SupportListResult& list, const std::string& number) {
  std::set<std::int64_t> ids;
  for (const SupportTicket& t : list.tickets) {
    if (t.number != number) continue;
    for (const SupportReply& r : t.replies) ids.insert(r.id);
  }
  return ids;
}

}  // namespace

SupportPageState::Task SupportPageState::_loadList(Weak weak) {
  auto me = weak.lock();
  if (!me || !me->mounted()) co_return;
  me->_accountChanged();
  if (me->_listLoading || !MyAPI::hasAccessToken()) co_return;
  const CurrencyTest current = _captureAccount();
  const SupportToken token = newSupportToken();
  me->setState([&] {
    me->_listToken = token;
    me->_listLoading = true;
  });
  me.reset();

  toolkit::async::Task<SupportListResult> loading = SupportTickets::list();
  SupportListResult result = co_await loading;

  me = weak.lock();
  if (!me || me->_listToken != token) co_return;
  if (me->mounted() && current()) {
    me->setState([&] {
      me->_applyList(std::move(result));
      me->_listLoading = false;
      me->_listToken.reset();
    });
    co_return;
  }
  me->_listLoading = false;
  me->_listToken.reset();
}

void SupportPageState::_applyList(SupportListResult result) {
  const bool fresh = result.outcome == SupportOutcome::sent;
  const bool shownGood = _listResult && _listResult->outcome == SupportOutcome::sent;
  if (fresh && shownGood) {
    for (const SupportTicket& t : result.tickets) {
      const std::set<std::int64_t> before = replyIds(*_listResult, t.number);
      for (const SupportReply& r : t.replies) {
        if (!before.contains(r.id)) {
          _newReplies.insert(t.number);
          break;
        }
      }
    }
  }
  _listStale = !fresh && shownGood;
  if (fresh || !shownGood) _listResult = std::move(result);
  if (!fresh) return;
  // Resolves that the new list shows done.
  for (auto it = _resolveStates.begin(); it != _resolveStates.end();) {
    bool closed = false;
    for (const SupportTicket& t : _listResult->tickets) {
      if (t.number == it->first) closed = !t.isOpen();
    }
    it = it->second == SupportResolveMark::applying && closed ? _resolveStates.erase(it) : std::next(it);
  }
}

}  // namespace korvel::app::detail
