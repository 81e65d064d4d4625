// Autofix owners: the record of one trouble-shooter flow (or one reconnect advice of the
// connection check) and the tests that say whether the page still looks as the flow knows it.
// Every new owner ends the older ones (it bumps the page's user-action number); the owner's
// own connects, stops and switches adopt their revisions and so do not end it.

#include <memory>

#include "app/pages/home/state/home_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/connection/my_vpn.h"
#include "lib/text/ascii_case.h"

namespace korvel::app {

// Returns null, with the action number untouched, when no service is selected. Otherwise the
// number rises, say from 7 to 8, and an owner with flow 7 fails _autofixSameFlow from then on. The
// target fields name what the flow was opened for; the tests below compare the expected ones,
// which start out equal.
HomeAutofixOwnerPtr HomePageState::_newAutofixOwner(DisconnectSource source) {
  if (!_selectedService) return nullptr;
  // One capture supplies account revision, token owner and scope, so the three describe the same
  // moment.
  const HomeIdentity account = HomeIdentity::capture(_selectedService->id(), _protocol);
  auto owner = std::make_shared<HomeAutofixOwner>(HomeAutofixOwner{
      .source = source,
      .flow = ++_userActionSeq,
      .accountRevision = account.accountRevision,
      .tokenOwner = account.tokenOwner,
      .targetServiceId = _selectedService->id(),
      .targetProtocol = _protocol,
      .expectedServiceId = _selectedService->id(),
      .expectedProtocol = _protocol,
      .controllerRevision = MyVPN::state().intentRevision,
      .scope = account.scope,
  });
  std::weak_ptr<toolkit::ui::StateBase> weak = weak_from_this();
  std::weak_ptr<HomeAutofixOwner> weakOwner = owner;
  // Weak on both sides, since the owner holds the stop made with this test. It answers true or
  // false, never empty: a lost page or owner counts as false.
  const NullableTest stillContext = [weak, weakOwner]() -> std::optional<bool> {
    std::shared_ptr<toolkit::ui::StateBase> page = weak.lock();
    std::shared_ptr<HomeAutofixOwner> me = weakOwner.lock();
    return page && me && static_cast<HomePageState*>(page.get())->_autofixContextCurrent(*me);
  };
  owner->stop = MyVPN::captureCurrentConditionalStop(stillContext, owner->targetServiceId, source);
  return owner;
}

// The loosest of three nested tests: same mounted page, account and user action. It ignores
// service and protocol, so it still holds while the flow switches either.
bool HomePageState::_autofixSameFlow(const HomeAutofixOwner& owner) const {
  if (!mounted() || !owner.scope.isCurrent() || _userActionSeq != owner.flow) return false;
  const HomeIdentity now = HomeIdentity::capture(std::nullopt, _protocol);
  return now.accountRevision == owner.accountRevision && now.tokenOwner == owner.tokenOwner;
}

// Adds that the page shows the service and protocol the owner expects.
bool HomePageState::_autofixContextCurrent(const HomeAutofixOwner& owner) const {
  return _autofixSameFlow(owner) && _selectedService && _selectedService->id() == owner.expectedServiceId &&
         _protocol == owner.expectedProtocol;
}

// The strictest test: the tunnel's intent must also be the one the owner last adopted.
bool HomePageState::_autofixCurrent(const HomeAutofixOwner& owner) const {
  return _autofixContextCurrent(owner) && MyVPN::state().intentRevision == owner.controllerRevision;
}

// Accepts any present revision, however far ahead: an owner at 4 with the tunnel at 6 moves to 6.
// On false the owner is unchanged.
bool HomePageState::_autofixResync(HomeAutofixOwner& owner) const {
  if (!_autofixContextCurrent(owner)) return false;
  owner.controllerRevision = MyVPN::state().intentRevision;
  return true;
}

// Makes the hook through which a flow's own tunnel command passes on its new revision.
AdoptHook HomePageState::_autofixAdoptIntent(const HomeAutofixOwnerPtr& owner) {
  std::weak_ptr<toolkit::ui::StateBase> weak = weak_from_this();
  std::weak_ptr<HomeAutofixOwner> weakOwner = owner;
  return [weak, weakOwner](int revision) {
    std::shared_ptr<toolkit::ui::StateBase> page = weak.lock();
    std::shared_ptr<HomeAutofixOwner> me = weakOwner.lock();
    // Only the direct successor is adopted. An owner at 4 takes 5; a 6 means another change came
    // between, so the owner stays at 4 and _autofixCurrent fails until a resync.
    if (!page || !me || revision != me->controllerRevision + 1) return;
    auto* state = static_cast<HomePageState*>(page.get());
    if (!state->mounted() || state->_userActionSeq != me->flow) return;
    const HomeIdentity now = HomeIdentity::capture(std::nullopt, state->_protocol);
    if (now.accountRevision != me->accountRevision || now.tokenOwner != me->tokenOwner) return;
    me->controllerRevision = revision;
  };
}

// Any text without a listed fragment may be retried, the empty text included. Fragments must be
// lower case, because the text is lowered first. They match anywhere:
// "macos_system_extension_failed" contains "system_extension" and is final.
bool HomePageState::_autofixRetryable(const std::string& text) {
  const std::string lower = text::asciiLower(text);
  static constexpr const char* kFinal[] = {"vpn_permission_denied",
                                           "system_extension",
                                           "local device key unavailable",
                                           "draxo_device_key_unavailable",
                                           "not signed in",
                                           "cannot create the tunnel interface",
                                           "device or resource busy",
                                           "address already in use"};
  for (const char* fragment : kFinal) {
    if (lower.find(fragment) != std::string::npos) return false;
  }
  return true;
}

}  // namespace korvel::app
