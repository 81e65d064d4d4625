// What the panel's action cards hand back to it: screens and orders go to the assistant's
// navigation, payment links to its checkout window; a device action that reached its state,
// like a payment made, shows the app's screens (the panel closes where it lies over them).

#include <utility>

#include "app/features/assistant/checkout/zel_checkout.h"
#include "app/features/assistant/navigation/zel_action_dispatch.h"
#include "app/features/assistant/workspace/zel_workspace_state.h"

namespace korvel::app {

void ZelWorkspaceState::_revealNavigation() {
  if (_beside) return;
  if (zelController().isOpen()) zelController().close();
}

void ZelWorkspaceState::_runAction(ZelActionPtr action) {
  Weak weak = weak_from_this();
  runZelAction(std::move(action), zelController(),
               {.revealNavigation = [weak] {
                  if (auto self = alive(weak)) self->_revealNavigation();
                },
                .panelExists = [weak] { return alive(weak) != nullptr; },
                .atEnd = [weak] {
                  if (auto self = alive(weak)) self->_bottom();
                }})
      .future()
      .ignore();
}

void ZelWorkspaceState::_pay(text::Url paymentUrl) {
  if (zelPaying()) return;
  Weak weak = weak_from_this();
  startZelCheckout(paymentUrl.text(), zelController(),
                   {.revealNavigation = [weak] {
                      if (auto self = alive(weak)) self->_revealNavigation();
                    },
                    .panelExists = [weak] { return alive(weak) != nullptr; }})
      .ignore();
}

ZelActionCardProps ZelWorkspaceState::_cardProps() {
  Weak weak = weak_from_this();
  auto run = [weak](ZelActionPtr action) {
    if (auto self = alive(weak)) self->_runAction(std::move(action));
  };
  return ZelActionCardProps{
      .controller = &zelController(),
      .noticeIds = &_noticeIds,
      .onOpenScreen = run,
      .onCheckout = run,
      .onPay = [weak](text::Url url) {
        if (auto self = alive(weak)) self->_pay(std::move(url));
      },
      .onHelpWithConnection = [weak] {
        if (auto self = alive(weak)) self->_helpWithConnection();
      },
      .onDeviceDone = [weak] {
        if (auto self = alive(weak)) self->_revealNavigation();
      },
      .paying = zelPaying(),
      .checkingConnection = _checkingConnection,
  };
}

}  // namespace korvel::app
