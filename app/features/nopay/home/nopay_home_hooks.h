#pragma once

// NopayHomeHooks: what the free test drive says to the home screen. The home page holds one,
// asks it at fixed points of its own code what to show and what to do, and calls attach() when
// it starts and detach() when it goes:
//
//   if (hooks.ringTapped()) return;             // the test drive took the tap
//   co_await hooks.guestRing();                 // a signed-out user's tap
//   if (auto look = hooks.ringLook()) drawTestDriveRing(*look);
//   if (hooks.active()) hideOwnBanners();
//
// With the off engine every answer is that of a page without a test drive: the ring, the
// banners and the tray stay the home page's own.
//
// While attached the hooks give the tray a line source (NopayTraySource) made of the engine's
// view and its turn-off action, and keep the engine told of the account's own services. On
// each change of the engine they react for the page: a trial the account's own service makes
// unnecessary is ended (after the next frame) and the services reloaded, a trial found still
// running at start is announced with the "restored" message, and each stage shown is recorded
// once in the engine's UI event log. Reactions that show something run after the next frame,
// never inside a change notification.
//
// The page's test-drive items (card, protocol pill, offer banner, guest row, trial row,
// signed-in rows) come from card(), protocolPill(), ... and are none where the test drive
// shows nothing. Everything runs on the UI event loop.

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "app/features/nopay/engine/view/nopay_home_view.h"
#include "app/features/nopay/home/callbacks/nopay_home_callbacks.h"
#include "app/features/nopay/home/flow/nopay_flow_moments.h"
#include "app/features/nopay/tray/nopay_tray_lines.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

class NopayFlowA;
class NopayFlowHold;

// What the home page asks the keep flow when a purchase entry of the test cart is tapped:
// whether the keep flow took it. The keep flow answers; the hooks add the page's free-service
// flag.
struct NopayTestCartEntry {
  // Where the entry was tapped (the purchase entry's name).
  std::string source;
  // The ordinary purchase entry, for when the keep flow does not take it.
  std::function<void()> fallback;
  bool oneTime = false;
  bool shared = false;
  bool trial = false;
  bool hasFreeService = false;
};

// The guest sheet's layout: the service sheet's size as a fraction of the available height,
// the space above the guest row, below the sheet's content, and between the guest row and the
// sign-in actions.
struct NopayGuestSheet {
  double fraction = 0;
  double top = 0;
  double bottom = 0;
  double gap = 0;

  friend bool operator==(const NopayGuestSheet&, const NopayGuestSheet&) = default;
};

class NopayHomeHooks {
 public:
  struct Inputs {
    NopayHomeCallbacks callbacks;
    NopayHomeFlow flow;
    // The current engine; empty: the process-wide holder's (Nopay), followed as it changes.
    std::function<std::shared_ptr<NopayEngine>()> engine;
    // An access token is held. Read on every decision, never cached. Empty: never.
    std::function<bool()> signedIn;
    // The page is still part of the interface tree. Empty: never.
    std::function<bool()> mounted;
    // Asks the page to rebuild (the page itself ignores it while unmounted).
    std::function<void()> rebuild;
    // Runs a function once after the next frame is drawn; empty: at once.
    std::function<void(std::function<void()>)> afterFrame;
    // The UI's language code; empty (or an empty answer): "en".
    std::function<std::string()> language;
    // Builds the test drive for the language (once per process); empty: the composition root.
    std::function<toolkit::async::Future<std::shared_ptr<NopayEngine>>(std::string lang)> ensure;
    // The texts of the tray's lines; empty or null: every key stands for itself.
    std::function<std::shared_ptr<const toolkit::l10n::Localizations>()> texts;
    // The page's build context while it has one (snackbars, items); empty or null: none.
    std::function<toolkit::ui::BuildContext*()> context;
    // The keep flow's test-cart entry; empty: the flow controller's keep flow.
    std::function<toolkit::async::Future<bool>(NopayTestCartEntry entry)> openTestCart;
  };

  NopayHomeHooks();
  explicit NopayHomeHooks(Inputs inputs);
  ~NopayHomeHooks();
  NopayHomeHooks(const NopayHomeHooks&) = delete;
  NopayHomeHooks& operator=(const NopayHomeHooks&) = delete;

  // Replaces the inputs; only while detached (the page binds them when it starts).
  void bind(Inputs inputs);

  // attach runs once while attached; detach only when attached.
  void attach();
  void detach();
  bool attached() const { return _attached; }

  // Tells the engine the own-service count (live engine only), then refreshes it.
  toolkit::async::Future<void> refresh();

  NopayHomeView view() const;
  // Picking, running or vpnOff. The home page hides its own banners while this holds.
  bool active() const;
  bool hidesBanners() const { return active(); }
  // The view's look while active; connecting while a guest tap waits for the offer check;
  // otherwise none (the page's own ring state applies).
  std::optional<NopayTunnelLook> ringLook() const;
  // True when the test drive took the tap on the ring.
  bool ringTapped();
  // A signed-out user's ring tap; completes when it is handled. Engine errors pass on.
  toolkit::async::Future<void> guestRing();

  bool cardVisible() const;
  bool takesAutofixRoom() const;
  // Whether the page shows its connecting/disconnecting line; room is the space above the
  // service sheet (none before the first measurement).
  bool connectingLine(std::optional<double> room) const;
  std::optional<double> guestRowHeight() const;
  std::optional<NopayGuestSheet> guestSheet(double actionsHeight, double bottomPadding, double maxHeight,
                                            double tvInset, double maxWidth) const;
  // A laid-out height of the guest row / of the card (under the current compact flag); a
  // change of more than half a pixel is kept and rebuilds the page.
  void guestRowMeasured(double height);
  void cardMeasured(double height);
  void markCompact() { _compact = true; }

  // The tray's lines for the current view, or none when the test drive does not own the tunnel.
  std::optional<NopayTrayLines> trayLines() const;

  // The UI came back to the foreground.
  void resumed();

  // The page's test-drive items; each is none where the test drive shows nothing there.
  // The card in the home card's place (only while cardVisible), reporting its height.
  toolkit::ui::WidgetPtr card(toolkit::ui::BuildContext& context, std::optional<double> room);
  // Below the ring, in place of the page's own protocol pill, while the test drive holds the tunnel.
  toolkit::ui::WidgetPtr protocolPill();
  // A signed-in user's offer, in the banner area.
  toolkit::ui::WidgetPtr bannerAction(toolkit::ui::BuildContext& context);
  // The guest sheet's row: the start row of a guest's offer, the trial row while active.
  toolkit::ui::WidgetPtr guestRow(toolkit::ui::BuildContext& context);
  toolkit::ui::WidgetPtr trialRow(toolkit::ui::BuildContext& context);
  // The services sheet's rows while active: the heading, a gap, the trial row.
  toolkit::ui::WidgetList signedInRows(toolkit::ui::BuildContext& context);

  // A purchase entry of the test cart: whether the keep flow handled it.
  toolkit::async::Future<bool> openTestCart(NopayTestCartEntry entry);

  // The flow controller the taps go to (made by nopayFlowFor for the current engine and flow
  // variant); null when the page bound its own taps.
  std::shared_ptr<NopayFlowA> flow();

 private:
  std::shared_ptr<NopayEngine> _engine() const;
  bool _signedIn() const;
  bool _mounted() const;
  void _rebuild() const;
  int _ownCount() const;
  void _changed();
  // The account has its own service while the test drive holds the tunnel: the engine ends
  // the trial for it, then the page reloads its services.
  void _ownServiceSeen(int own, const NopayHomeView& view);
  static toolkit::async::Task<void> _ownServiceTask(NopayHomeHooks* self, std::shared_ptr<NopayEngine> engine);
  void _showRestored(std::optional<std::int64_t> secondsLeft);
  void _showOwnServiceEnd();
  // Records the stage the page shows, once per stage and sign-in state.
  void _logStage(const NopayHomeView& view);
  toolkit::ui::BuildContext* _context() const;
  NopayEventSink _sink() const;
  void _listen();
  void _stopListening();
  void _engineReplaced();
  static toolkit::async::Task<void> _refreshTask(std::shared_ptr<NopayEngine> engine, bool signedIn);
  static toolkit::async::Task<void> _guestRingTask(NopayHomeHooks* self);
  void _startTestDrive();
  static toolkit::async::Task<void> _startTask(NopayHomeHooks* self, std::string lang);

  // Entries of the taps and the test cart the page left empty go to the flow controller.
  void _bindFlow();
  // The engine's moments (warnings, bonus, end) go to the hooks' own flow controller.
  void _deliver(const NopayFlowMoment& moment, bool signedIn, bool bonusAvailable);

  Inputs _in;
  std::shared_ptr<NopayFlowHold> _hold;
  NopayFlowMoments _moments;
  std::shared_ptr<NopayEngine> _listened;
  toolkit::async::ChangeNotifier::ListenerId _listener = 0;
  toolkit::async::ChangeNotifier::ListenerId _holderListener = 0;
  bool _attached = false;
  bool _compact = false;
  bool _ringBusy = false;
  bool _checkingOffer = false;
  std::optional<double> _guestRowHeight;
  std::map<bool, double> _cardHeights;
  bool _ownVpnHandling = false;
  bool _bannerLogged = false;
  std::optional<NopayHomeStage> _loggedStage;
  bool _loggedSignedIn = false;
  // Outlives this object for callbacks still in flight.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace korvel::app
