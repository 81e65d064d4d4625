// The trouble-shooter card under the ring: whether the selected service gets one and for
// which reason, the card with its three actions (open the trouble-shooter, wave the offer
// away, the one report that it was seen), and the home error that holds it back.
//
// A local connect failure, or the backend's verdict that connecting fails, shows the card at
// once; a tunnel without traffic (locally, or by the backend's verdict) only while the page
// shows that service's tunnel connected and traffic went missing in this very session.

#include <memory>
#include <optional>
#include <string>

#include "app/features/autofix/autofix_events.h"
#include "app/features/autofix/card/autofix_card.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/services/connection/my_vpn.h"
#include "app/widgets/home/operations/operation_texts.h"
#include "platform/toolkit/ui/foundation/key.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// The home errors of a platform whose system extension refused or failed a connect.
constexpr const char* kSystemExtensionErrorKeys[] = {"macos_move_to_applications",
                                                     "macos_system_extension_approval_required",
                                                     "macos_system_extension_failed"};

// The reason concerns connecting: a local connect failure, or the backend's verdict that
// connecting fails.
bool aboutConnecting(AutofixTriggerReason reason, const ActiveService& service) {
  if (reason == AutofixTriggerReason::connectFailed) return true;
  return reason == AutofixTriggerReason::server && service.connectionHealth() &&
         service.connectionHealth()->reason() == ConnectionHealthReason::connectFailed;
}

}  // namespace

bool HomePageState::_homeErrorAboutSystemExtension() {
  if (!_homeError) return false;
  for (const char* key : kSystemExtensionErrorKeys) {
    if (*_homeError == _text(key)) return true;
  }
  return false;
}

std::optional<AutofixTriggerReason> HomePageState::_homeAutofixReason() {
  if (!_signedIn() || !_selectedService) return std::nullopt;
  const ActiveService& service = *_selectedService;
  if (vpnActivityOf(service) || _homeErrorAboutSystemExtension()) return std::nullopt;
  const std::optional<AutofixTriggerReason> reason = AutofixTrigger::reasonFor(service);
  if (!reason || aboutConnecting(*reason, service)) return reason;
  // No traffic: only about the live tunnel of this service, while the page shows it
  // connected and traffic went missing in this session.
  if (_connectState != ConnectState::connect) return std::nullopt;
  const ConnectionState& live = MyVPN::state();
  const bool liveIsThis =
      live.activeServiceId ? *live.activeServiceId == service.id() : live.splitTunnelActive;
  if (!liveIsThis) return std::nullopt;
  const AutofixTrigger* record = AutofixTrigger::_find(service.id());
  if (record == nullptr || !record->deadInSession()) return std::nullopt;
  return reason;
}

ui::WidgetPtr HomePageState::_autofixHomeCard(ui::BuildContext&) {
  const std::optional<AutofixTriggerReason> reason = _homeAutofixReason();
  if (!reason) return nullptr;
  const std::string serviceId = _selectedService->id();
  const bool fromServer = *reason == AutofixTriggerReason::server;
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  return AutofixCard::create({
      .key = ui::ValueKey<std::string>::make("autofix-card-" + serviceId),
      .connect = aboutConnecting(*reason, *_selectedService),
      .fix =
          [weak] {
            if (auto page = _mountedPage(weak)) page->_openAutofix("card").ignore();
          },
      .dismiss =
          [weak] {
            if (auto page = _mountedPage(weak)) page->_dismissAutofixCard();
          },
      .shown = [serviceId, fromServer] { AutofixEvents::cardShownOnce(serviceId, fromServer); },
      .compact = _ringFit._compactLayout,
  });
}

void HomePageState::_dismissAutofixCard() {
  // The trigger's raise redraws the page, which then drops the card.
  if (_selectedService && !_selectedService->id().empty()) AutofixTrigger::dismiss(_selectedService->id());
  _clearTunnelHealthSnackBar();
}

}  // namespace korvel::app
