// Opening the connection check from the home page: the record of what the page looked like,
// the live probes (the controller's status, the Draxo client's route and adapter reads for a
// Draxo check, the split probe), the check page's inputs and the three actions it calls back
// (advice, the trouble-shooter, the assistant), each guarded by the record's tests. Also the
// "connection_check" button below the ring and the tunnel-health notice of a tunnel given up
// on, which offers the trouble-shooter or the check.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/features/assistant/zel_controller.h"
#include "app/pages/connection_check/connection_check_page.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/split_intent/location_split_request.h"
#include "app/widgets/buttons.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace ui = toolkit::ui;

namespace {

// Builds the check page from one record of the home page and hands it probes and callbacks that
// reach back through a weak pointer. Each callback locks that pointer first, then applies the
// record's test or at least asks whether the page is mounted, so a late call ends quietly. The
// opening coroutine stays suspended until the check page closes. The button and the give-up notice
// at the end are entry points to the same flow and use the same weak pointer pattern.
constexpr const char* kConnectionCheckButtonKey = "home-connection-check";

using WeakPage = std::weak_ptr<ui::StateBase>;

// The returned pointer is valid only as long as the caller's keep variable holds the state, so
// keep must be declared in the same scope or a wider one. The cast is unchecked: pass only weak
// pointers taken from a HomePageState. Returns null once the state is gone.
HomePageState* pageOf(const WeakPage& weak, std::shared_ptr<ui::StateBase>& keep) {
  keep = weak.lock();
  return static_cast<HomePageState*>(keep.get());
}

}  // namespace

async::Task<void> HomePageState::_openConnectionCheck() {
  // Held until the check page closes, so the weak pointers below can still lock after the home
  // page has been unmounted. That is why the callbacks need mounted(), directly or through the
  // record's tests, and not just a successful lock.
  const std::shared_ptr<ui::StateBase> keepAlive = shared_from_this();
  if (!mounted()) co_return;
  ui::NavigatorState* navigator = ui::Navigator::maybeOf(context());
  if (navigator == nullptr) co_return;
  // Taken after the early returns: a call that cannot open anything must not raise the check
  // number and outdate a check that is already open.
  const HomeConnectionCheckRecord check = _captureConnectionCheck();
  const WeakPage weak = weak_from_this();
  const bool draxo = check.checkProtocol == VPNProtocolType::korvelDraxo;

  LiveProbeOptions named{
      .splitOthersDirect =
          [weak, check] {
            std::shared_ptr<ui::StateBase> keep;
            HomePageState* page = pageOf(weak, keep);
            // With the page gone the probe answers at once with false, so the check does not wait
            // for it.
            if (page == nullptr) return async::makeReadyFuture(false);
            return page->_connectionCheckSplitProbe(check).future();
          },
  };
  // The route and adapter reads ask the Draxo client, so for another protocol both options stay
  // unset.
  if (draxo) {
    named.routesCaptured = [] { return DraxoVPNProtocol::routesCaptured(); };
    named.tunnelAdapter = [] { return DraxoVPNProtocol::tunnelAdapterState(); };
  }
  const std::vector<VPNProtocolType> offered = _availableProtocols();
  // References into the record, which lives in this coroutine's frame; the callbacks copy the
  // record instead and do not depend on the frame.
  const ActiveServicePtr& selected = check.selected;
  const ActiveServicePtr& resolved = check.resolved;

  // Relay counts as enabled if either the resolved or the selected service has it. Changing
  // location is withheld only for a selected shared service, so it is also offered when nothing is
  // selected. Every callback that needs the record gets its own copy, so all of them judge the
  // page against the same moment.
  ConnectionCheckPageProps props{
      .probes = ConnectionCheck::liveProbes([] { return MyVPN::tunnelUpNow(); }, std::move(named)),
      .draxoOffered = std::find(offered.begin(), offered.end(), VPNProtocolType::korvelDraxo) != offered.end(),
      .usingDraxo = draxo,
      .relayEnabled = (resolved && resolved->relayEnabled()) || (selected && selected->relayEnabled()),
      .vpnSelected = selected != nullptr,
      .locationChangeOffered = !selected || !selected->isShared(),
      .readConnectResult =
          [weak, check]() -> std::optional<ConnectResult> {
            std::shared_ptr<ui::StateBase> keep;
            HomePageState* page = pageOf(weak, keep);
            if (page == nullptr) return std::nullopt;
            return page->_connectionCheckResult(check);
          },
      .protocol = std::string(vpnProtocolTypeName(check.checkProtocol)),
      .serviceId = check.serviceId(),
      .location = selected ? selected->location() : std::string(),
      .expectedExitIps = check.expectedExitIps(),
      .onAdvice =
          [weak, check](ConnectionCheckAdvice advice) {
            std::shared_ptr<ui::StateBase> keep;
            if (HomePageState* page = pageOf(weak, keep)) page->_onConnectionCheckAdvice(check, advice).ignore();
          },
      // Only for a service the trouble-shooter opens for.
      .onAutofix = _autofixOffered(selected) ? std::function<void()>([weak] {
                     std::shared_ptr<ui::StateBase> keep;
                     HomePageState* page = pageOf(weak, keep);
                     if (page != nullptr && page->mounted()) page->_openAutofix("connection_check").ignore();
                   })
                                             : std::function<void()>(),
      .onSendToSupport =
          [weak, check](std::string report) {
            std::shared_ptr<ui::StateBase> keep;
            if (HomePageState* page = pageOf(weak, keep)) page->_connectionCheckToSupport(check, report);
          },
  };
  // Waits for the page to close; the value it closes with is not used, since the actions have
  // already come through the callbacks.
  const async::Future<std::any> closed = ConnectionCheckPage::open(*navigator, std::move(props));
  co_await closed;
}

// Tests the record before asking and again after the reply, because the page may move on during
// the request. An outdated check answers false, the same as a split that does not send others
// direct.
async::Task<bool> HomePageState::_connectionCheckSplitProbe(HomeConnectionCheckRecord check) {
  const std::shared_ptr<ui::StateBase> keepAlive = shared_from_this();
  if (!_checkCurrent(check)) co_return false;
  const WeakPage weak = weak_from_this();
  // Handed to the request so that currency can be tested while it is under way. It locks the page
  // anew on each call instead of keeping it alive.
  const CurrencyTest current = [weak, check] {
    std::shared_ptr<ui::StateBase> keep;
    HomePageState* page = pageOf(weak, keep);
    return page != nullptr && page->_checkCurrent(check);
  };
  const async::Task<json::Json> asking = locationSplitRequest("", check.scope, current);
  const json::Json reply = co_await asking;
  if (!_checkCurrent(check) || MyVPN::state().intentRevision != check.controllerRevision) co_return false;
  // A reply that is not an object, or has no data member, becomes a null value, so the tests below
  // need not handle a malformed reply separately.
  const json::Json data = reply.is_object() && reply.contains("data") ? reply["data"] : json::Json();
  // The split may be listed under either id, so both are tried. With nothing resolved only the
  // selected id counts, and with neither the answer is false.
  if (check.resolved && splitSendsOthersDirect(data, check.resolved->id())) co_return true;
  co_return check.selected != nullptr && splitSendsOthersDirect(data, check.selected->id());
}

void HomePageState::_connectionCheckToSupport(const HomeConnectionCheckRecord& check, const std::string& report) {
  // The session test is enough here: a report stays worth sending after a stop or start, but not
  // after a change of account, service or protocol, or once a newer check has opened.
  if (!_checkSessionCurrent(check)) return;
  ZelController::instance().openWithDraft(_text(connectionCheckSupportIntroKey(report)) + "\n" + report);
}

// Gives null, and so no widget, while nobody is signed in; callers must allow for that.
ui::WidgetPtr HomePageState::_connectionCheckButton(ui::BuildContext&) {
  if (!_signedIn()) return nullptr;
  const bool compact = _ringFit._compactLayout;
  const WeakPage weak = weak_from_this();
  ui::WidgetPtr button = SecondaryTextButton::create({.key = ui::ValueKey<std::string>::make(kConnectionCheckButtonKey),
                                                      .label = _text("connection_check"),
                                                      .onPressed = [weak] {
                                                        std::shared_ptr<ui::StateBase> keep;
                                                        HomePageState* page = pageOf(weak, keep);
                                                        if (page != nullptr && page->mounted()) {
                                                          page->_openConnectionCheck().ignore();
                                                        }
                                                      }});
  // In the compact layout the button gets a minimum height of 44 and side padding of 12, and the
  // gap above it drops from 4 to 0, so the taller touch area makes up for the missing gap.
  if (compact) {
    button = ui::Padding::create(
        {.padding = ui::EdgeInsets::symmetric({.horizontal = 12}),
         .child = ui::ConstrainedBox::create(
             {.constraints = ui::BoxConstraints{.minHeight = 44}, .child = ui::Center::create({.child = std::move(button)})})});
  }
  return ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                             .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                             .children = {ui::SizedBox::create({.height = compact ? 0.0 : 4.0}),
                                          ui::Center::create({.child = std::move(button)})}});
}

void HomePageState::_showTunnelDeadGaveUpNotice() {
  // A service the app can manage is offered the trouble-shooter; any other service the
  // connection check.
  const WeakPage weak = weak_from_this();
  // The notice text is the same on both paths; only the button label and its action differ.
  if (_autofixOffered(_selectedService)) {
    _showTunnelHealthNotice(_text("tunnel_dead_gave_up"), _text("autofix_card_button"), [weak] {
      std::shared_ptr<ui::StateBase> keep;
      HomePageState* page = pageOf(weak, keep);
      if (page != nullptr && page->mounted()) page->_openAutofix("snackbar").ignore();
    });
    return;
  }
  _showTunnelHealthNotice(_text("tunnel_dead_gave_up"), _text("connection_check"), [weak] {
    std::shared_ptr<ui::StateBase> keep;
    HomePageState* page = pageOf(weak, keep);
    if (page != nullptr && page->mounted()) page->_openConnectionCheck().ignore();
  });
}

}  // namespace korvel::app
