// The page state's basics: holding the page, its texts, the banner, the QR panel, and
// what a policy or account change does while the page is open.

#include "app/pages/rire_connect/state/rire_connect_page_state.h"

#include <utility>

#include "app/services/api/my_api.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace ui = toolkit::ui;

RireConnectPageState::Self RireConnectPageState::self() {
  return std::static_pointer_cast<RireConnectPageState>(shared_from_this());
}

// Both tests are needed: another owner can keep the state object alive after it has left the tree.
// The cast is unchecked, so `weak` must come from a RireConnectPageState.
RireConnectPageState::Self RireConnectPageState::mountedPage(const std::weak_ptr<ui::StateBase>& weak) {
  std::shared_ptr<ui::StateBase> page = weak.lock();
  if (!page || !page->mounted()) return nullptr;
  return std::static_pointer_cast<RireConnectPageState>(page);
}

// The callback holds the page weakly and looks it up at each call, so a control that keeps it does
// not prolong the page's life, and a late tap does nothing.
std::function<void()> RireConnectPageState::action(std::function<void(RireConnectPageState&)> member) {
  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  return [weak, member = std::move(member)] {
    if (Self page = mountedPage(weak)) member(*page);
  };
}

std::string RireConnectPageState::text(const std::string& key, const toolkit::l10n::Args& args) const {
  auto& me = const_cast<RireConnectPageState&>(*this);
  return ui::Localizations::of(me.context()).tr(key, args);
}

std::string RireConnectPageState::languageCode() const {
  auto& me = const_cast<RireConnectPageState&>(*this);
  return ui::Localizations::of(me.context()).languageCode();
}

// Just a rebuild: no field of this state mirrors the policy, so there is nothing to update.
void RireConnectPageState::_onPolicyChanged() { setState(); }

// Everything belonging to the previous account goes before the reload, so it is not drawn while
// the new data loads. _loadInitial then raises the generation, which retires loads still waiting.
void RireConnectPageState::_onAccountChanged() {
  setState([this] {
    _candidateServices.clear();
    _selectedServiceId.reset();
    _link.reset();
    _free = false;
    _rotating = false;
    _removingDeviceId.reset();
  });
  _loadInitial();
}

void RireConnectPageState::_showStatus(std::string message, bool isError) {
  if (!mounted()) return;
  setState([&] {
    _status = std::move(message);
    _statusIsError = isError;
  });
}

void RireConnectPageState::_toggleQr() {
  setState([this] { _qrOpen = !_qrOpen; });
}

}  // namespace korvel::app
