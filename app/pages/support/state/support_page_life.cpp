// The support page's life: its start (account binding, listeners, the refresh timer, the
// opening event and the first load), its account binding and reset, the periodic refresh,
// the return to the foreground and its end.

#include <utility>

#include "app/pages/support/state/support_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/quality/diagnostics/client_diagnostics.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/navigation/modal_route.h"

namespace korvel::app {

// Creates the page's state and keeps it tied to one account. The account listener, the lifecycle
// listener and the periodic timer all reach the state through weak handles and end in the same
// list load. When the account test fails, the state is rebound and emptied, and attempts still
// running lose their stored tokens, so their late results are dropped. Disposal stops these three
// sources but does not cancel requests in flight.
std::shared_ptr<toolkit::ui::StateBase> SupportPage::createState() const {
  return std::make_shared<detail::SupportPageState>();
}

namespace detail {

namespace ui = toolkit::ui;

SupportToken newSupportToken() { return std::make_shared<const int>(0); }

CurrencyTest SupportPageState::_captureAccount() {
  // With an access token the test is the request scope's own. Without one it pins the revision
  // number, so a sign-in or any revision change makes it false.
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  if (MyAPI::hasAccessToken()) return scope.currencyTest();
  const int revision = MyAPI::accountRevision().value();
  return [revision] { return !MyAPI::hasAccessToken() && MyAPI::accountRevision().value() == revision; };
}

void SupportPageState::initState() {
  const SupportPageProps& p = widget().props;
  _message = std::make_shared<ui::TextEditingController>(p.text);
  _reply = std::make_shared<ui::TextEditingController>(std::string());
  _category = p.category;
  // The binding and both text controllers must exist before the listener below is added, because
  // _accountChanged calls the test and clears the controllers.
  _pageAccountCurrent = _captureAccount();
  const Weak weak = self();
  _accountListener = MyAPI::accountRevision().addScopedListener([weak] {
    if (auto me = weak.lock()) me->_accountChanged();
  });
  ui::WidgetsBinding& binding = ui::WidgetsBinding::of(context());
  _lifecycle = std::make_unique<ui::AppLifecycleListener>(
      binding, ui::AppLifecycleCallbacks{.onStateChange = [weak](ui::AppLifecycleState state) {
        auto me = weak.lock();
        if (!me) return;
        const bool resumed = state == ui::AppLifecycleState::resumed;
        // Only the step from not resumed to resumed reloads. Since _appResumed starts true, a
        // first "resumed" report does not load the list a second time.
        const bool entering = resumed && !me->_appResumed;
        me->_appResumed = resumed;
        if (entering) me->_resumed();
      }});
  _refreshTimer = toolkit::async::Timer::periodic(kRefreshEvery, [weak] {
    if (auto me = weak.lock()) me->_refreshTick();
  });
  AppActionEvents::send("support_opened", {{"source", _sourceWire()}});
  if (MyAPI::hasAccessToken()) _loadList(weak).ignore();
}

void SupportPageState::dispose() {
  _accountListener = {};
  _refreshTimer.cancel();
  if (_lifecycle) _lifecycle->dispose();
  _lifecycle.reset();
}

bool SupportPageState::_onTop() {
  if (!mounted()) return false;
  ui::ModalRoute* route = ui::ModalRoute::of(context());
  return route == nullptr || route->isCurrent();
}

void SupportPageState::_refreshTick() {
  // The timer keeps ticking in the background or under another route; only the load is skipped.
  if (!_appResumed || !_onTop() || !MyAPI::hasAccessToken()) return;
  const Weak weak = self();
  ClientDiagnostics::background([weak] { _loadList(weak).ignore(); });
}

void SupportPageState::_resumed() {
  if (!_onTop() || !MyAPI::hasAccessToken()) return;
  _loadList(self()).ignore();
}

void SupportPageState::_accountChanged() {
  // Callers may run this freely, because it does nothing while the binding still holds.
  if (!mounted() || _pageAccountCurrent()) return;
  setState([&] {
    _pageAccountCurrent = _captureAccount();
    // Attempts in flight compare against these tokens and leave the state alone once they are
    // gone. The busy flags must therefore be cleared here, as no superseded attempt will do it.
    _listToken.reset();
    _sendToken.reset();
    _sending = false;
    _listLoading = false;
    _showMessageError = false;
    _listStale = false;
    _listResult.reset();
    _sendResult.reset();
    _messageNotice.reset();
    _sendRequestId.reset();
    _newReplies.clear();
    _message->clear();
    _resetCards();
  });
  // The load comes after the reset, because _loadList refuses to start while _listLoading is set.
  if (MyAPI::hasAccessToken()) _loadList(self()).ignore();
}

SupportNoticeRecord SupportPageState::_nextNotice(CurrencyTest accountCurrent) {
  // The account reset does not restart the serial, so a later notice does not reuse an earlier
  // identity.
  return {.accountCurrent = std::move(accountCurrent), .serial = ++_noticeSerial};
}

std::function<bool()> SupportPageState::_noticeCurrent(const SupportNoticeRecord& record) {
  const Weak weak = self();
  CurrencyTest test = record.accountCurrent;
  return [weak, test] {
    auto me = weak.lock();
    // A record without an account test depends on the page alone.
    return me && me->mounted() && (!test || test());
  };
}

std::string SupportPageState::_sourceWire() const { return std::string(supportSourceWireName(widget().props.source)); }

}  // namespace detail
}  // namespace korvel::app
