/*
 * Keeps the home screen's shared facts consistent: the button state with its connecting time, and
 * the error notice with its origin and sequence number. captureIdentity and identityCurrent read
 * the selection through one helper, so both compare the same facts. Redraws go through update,
 * which also copes with an unmounted page.
 */
#include "app/pages/home/state/home_page_state.h"

#include "platform/toolkit/async/executor.h"

namespace korvel::app {

HomePageState::HomePageState() = default;

HomePageState::~HomePageState() = default;

void HomePageState::connectState(ConnectState state) {
  if (state == ConnectState::connecting) {
    // Must run before _connectState is overwritten below, since it compares the old state with the
    // new one.
    if (_connectState != ConnectState::connecting || !_connectingSince) {
      _connectingSince = toolkit::async::Executor::current()->clock().wallNow();
    }
  } else if (state == ConnectState::connect || state == ConnectState::disconnect) {
    _connectingSince.reset();
  }
  _connectState = state;
}

void HomePageState::_setHomeError(std::optional<std::string> message, HomeErrorOptions options) {
  // Tested before the clear, so a stale origin cannot remove a newer notice; a current silent
  // origin still can.
  if (options.origin && !options.origin->isCurrent()) return;
  if (message && options.origin && options.origin->silent) return;
  if (!message) {
    _homeError.reset();
    _homeErrorOrigin.reset();
    _homeErrorVpnPermissionDenied = false;
    ++_homeErrorSeq;
    return;
  }
  // The same text from an origin of the same account and owner is the same notice: its
  // sequence number stays, so an operation that saw it can still clear it.
  const bool sameNotice = _homeError == message && _homeErrorOrigin && _homeErrorOrigin->isCurrent() &&
                          options.origin &&
                          _homeErrorOrigin->notice.accountRevision == options.origin->notice.accountRevision &&
                          _homeErrorOrigin->notice.accountOwner == options.origin->notice.accountOwner;
  // A text without an origin always counts as new: at sequence 4, repeating it gives 5.
  if (!sameNotice) ++_homeErrorSeq;
  _homeError = std::move(message);
  _homeErrorOrigin = std::move(options.origin);
  _homeErrorVpnPermissionDenied = options.vpnPermissionDenied;
}

std::optional<std::string> HomePageState::_selectedServiceIdForZel() const {
  if (!_selectedService) return std::nullopt;
  return _selectedService->id();
}

HomeIdentity HomePageState::captureIdentity() const {
  return HomeIdentity::capture(_selectedServiceIdForZel(), _protocol);
}

bool HomePageState::identityCurrent(const HomeIdentity& identity) const {
  return mounted() && identity.accountCurrent() && identity.selectionCurrent(_selectedServiceIdForZel(), _protocol);
}

void HomePageState::update(const std::function<void()>& change) {
  if (mounted()) {
    setState(change);
  } else if (change) {
    change();
  }
}

std::shared_ptr<HomePageState> HomePageState::_mountedPage(const std::weak_ptr<toolkit::ui::StateBase>& weak) {
  // The cast is unchecked, so the handle must come from a HomePageState; an expired one gives
  // null.
  auto page = std::static_pointer_cast<HomePageState>(weak.lock());
  return page && page->mounted() ? page : nullptr;
}

}  // namespace korvel::app
