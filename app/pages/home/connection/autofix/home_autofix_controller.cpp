// The trouble-shooter controller the home page makes for one visit: an autofix owner for the
// selected service, the controller built with the page's own operations on the tunnel, and
// the page's listener that closes the VPN-off window once the check has ended.

#include <memory>
#include <string>

#include "app/features/autofix/controller/autofix_controller.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/protocols/vpn_protocol_type.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

using WeakPage = std::weak_ptr<toolkit::ui::StateBase>;

// Locks the page for one call. The raw pointer stays valid only while the caller's keep lives, so
// keep must be declared outside the call and outlast each use of the pointer. The cast is
// unchecked: weak must come from a HomePageState. Null means the page has been destroyed; a page
// that is unmounted but still referenced is returned.
HomePageState* livePage(const WeakPage& weak, std::shared_ptr<toolkit::ui::StateBase>& keep) {
  keep = weak.lock();
  return keep ? static_cast<HomePageState*>(keep.get()) : nullptr;
}

// Fails with the same text that _autofixNetworkCheck throws when its flow has lost the page, so
// the controller meets one error for both cases. T appears only in the result, so callers have to
// name it.
template <class T>
async::Future<T> pageGone() {
  return async::makeFailedFuture<T>(std::make_exception_ptr(std::runtime_error(HomePageState::kConnectOwnershipChanged)));
}

// The phases in which the page takes the check as ended.
bool endsTheCheck(AutofixPhase phase) {
  // A phase missing from this list falls to default and leaves the VPN-off window open, so a new
  // final phase has to be added here.
  switch (phase) {
    case AutofixPhase::noInternet:
    case AutofixPhase::noSolution:
    case AutofixPhase::failed:
    case AutofixPhase::done:
    case AutofixPhase::notHelped:
    case AutofixPhase::unconfirmed:
      return true;
    default:
      return false;
  }
}

// Needs neither page nor owner: both strings are passed by value, so a report can still be
// collected after the page has gone. The then step only wraps the report in the optional that the
// controller's option expects.
async::Future<std::optional<AutofixDeviceReport>> reportFor(std::string serviceId, std::string protocol) {
  return AutofixController::collectDevice(std::move(serviceId), std::move(protocol))
      .then([](const AutofixDeviceReport& report) { return std::optional<AutofixDeviceReport>(report); });
}

}  // namespace

// Returns null without a service or when no owner can be made. _newAutofixOwner reads
// _selectedService and not the argument, so the caller must pass the selected service, as
// _openAutofix does. A successful owner has already raised _userActionSeq, which ends earlier
// flows before the controller exists.
AutofixControllerPtr HomePageState::_createOwnedAutofixController(ActiveServicePtr service) {
  if (!service) return nullptr;
  HomeAutofixOwnerPtr owner = _newAutofixOwner(DisconnectSource::autofix);
  if (!owner) return nullptr;
  const std::string controllerServiceId = _autofixControllerServiceId(*service);
  // Turned into text once: the report keeps naming the protocol the visit began with, even if the
  // page's protocol changes during the check.
  const std::string protocol = std::string(backendName(owner->targetProtocol));
  const WeakPage weak = weak_from_this();

  // Each operation answers for the owner of this visit; a page that went away fails it.
  const auto reconnectWith = [weak, owner](std::optional<std::string> protocolName, bool resyncFirst,
                                           AutofixReconnectRequest request) -> async::Future<AutofixVerdict> {
    std::shared_ptr<toolkit::ui::StateBase> keep;
    HomePageState* page = livePage(weak, keep);
    if (page == nullptr) return pageGone<AutofixVerdict>();
    // The three reconnect options meet here. A protocol name is passed only by
    // reconnectWithProtocol; connect and reconnect both pass none and differ only in resyncFirst.
    return page
        ->_autofixReconnect(owner, {.protocol = std::move(protocolName),
                                    .wanted = std::move(request.wanted),
                                    .onUnknown = std::move(request.noteUnknownReason),
                                    .resyncFirst = resyncFirst,
                                    .solution = std::move(request.solution)})
        .future();
  };

  // Designated initializers must keep the order in which the struct declares its fields. The
  // callbacks hold the page weakly and the owner strongly, so the controller doesn't keep a closed
  // page alive, yet can always name its flow.
  AutofixControllerOptions options{
      .serviceId = controllerServiceId,
      .paidRussianEntryEligible = _autofixPaidRussianRouteAllowed(*service),
      .measureNetwork = [weak, owner]() -> async::Future<AutofixNetworkFacts> {
        std::shared_ptr<toolkit::ui::StateBase> keep;
        HomePageState* page = livePage(weak, keep);
        if (page == nullptr) return pageGone<AutofixNetworkFacts>();
        return page->_autofixNetworkCheck(owner).future();
      },
      .collectReport = [controllerServiceId, protocol] { return reportFor(controllerServiceId, protocol); },
      .aliveNow = [weak, owner]() -> async::Future<bool> {
        std::shared_ptr<toolkit::ui::StateBase> keep;
        HomePageState* page = livePage(weak, keep);
        // A missing page is answered here with a plain "not alive", and not with an error as in
        // measureNetwork, which has no facts it could return.
        if (page == nullptr) return async::makeReadyFuture(false);
        return page->_autofixAliveNow(owner).future();
      },
      .connect = [reconnectWith](AutofixReconnectRequest request) {
        return reconnectWith(std::nullopt, /*resyncFirst=*/true, std::move(request));
      },
      .reconnect = [reconnectWith](AutofixReconnectRequest request) {
        return reconnectWith(std::nullopt, /*resyncFirst=*/false, std::move(request));
      },
      .reconnectWithProtocol = [reconnectWith](std::string protocolName, AutofixReconnectRequest request) {
        return reconnectWith(std::move(protocolName), /*resyncFirst=*/false, std::move(request));
      },
      .checkout = [weak, owner](AutofixPurchase purchase) -> async::Future<void> {
        std::shared_ptr<toolkit::ui::StateBase> keep;
        HomePageState* page = livePage(weak, keep);
        // Without a page there is nowhere to show a purchase, so the future completes at once.
        // Completion therefore never means that something was bought.
        if (page == nullptr) return async::makeReadyFuture();
        return page->_autofixCheckout(owner, std::move(purchase)).future();
      },
      .forceStop = [weak, owner]() -> async::Future<bool> {
        std::shared_ptr<toolkit::ui::StateBase> keep;
        HomePageState* page = livePage(weak, keep);
        if (page == nullptr) return async::makeReadyFuture(false);
        return page->_autofixForceStop(owner).future();
      },
      .restore = [weak, owner]() -> async::Future<void> {
        std::shared_ptr<toolkit::ui::StateBase> keep;
        HomePageState* page = livePage(weak, keep);
        if (page == nullptr) return async::makeReadyFuture();
        return page->_autofixRestore(owner).future();
      },
      .checkWindowOpen = [weak, owner] {
        std::shared_ptr<toolkit::ui::StateBase> keep;
        HomePageState* page = livePage(weak, keep);
        return page != nullptr && page->_health._autofixWindowOpen(*owner);
      },
      .onAllOk = [weak, owner, controllerServiceId] {
        std::shared_ptr<toolkit::ui::StateBase> keep;
        HomePageState* page = livePage(weak, keep);
        // Set before the page is tested: the owner keeps the verdict even when the page has gone,
        // and _autofixEverythingInOrder already finds it set.
        owner->backendAllOk = true;
        if (page != nullptr) page->_autofixEverythingInOrder(*owner, controllerServiceId);
      },
  };
  AutofixControllerPtr controller = AutofixController::create(std::move(options));
  owner->controller = controller;

  // The end of the check closes the VPN-off window (bringing the VPN back), unless a
  // reconnect of the controller has taken the window over.
  std::weak_ptr<AutofixController> weakController = controller;
  // Starts at the controller's present phase and is shared by copies of the listener, so only a
  // later change counts.
  auto lastPhase = std::make_shared<AutofixPhase>(controller->phase());
  controller->addListener([weak, owner, weakController, lastPhase] {
    std::shared_ptr<AutofixController> shown = weakController.lock();
    if (!shown) return;
    const AutofixPhase phase = shown->phase();
    // Listeners may be called without a phase change. If noSolution is announced twice, the first
    // call goes on to close the window and the second stops here.
    if (phase == *lastPhase) return;
    *lastPhase = phase;
    if (!endsTheCheck(phase)) return;
    std::shared_ptr<toolkit::ui::StateBase> keep;
    HomePageState* page = livePage(weak, keep);
    if (page == nullptr || !page->_health._autofixWindowOpen(*owner)) return;
    // Read only after _autofixWindowOpen has said yes, and copied, so the handle passed on does
    // not depend on what closing does to the page's field.
    const HomeAutofixOffWindowPtr window = page->_health._autofixOffWindow;
    if (window->reconnecting) return;
    MyVPN::trace(std::string("autofix: the check ended (") + std::string(name(phase)) + "), closing the window");
    page->_autofixCloseWindow(window, /*restore=*/true).ignore();
  });
  return controller;
}

}  // namespace korvel::app
