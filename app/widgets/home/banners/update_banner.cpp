/*
 * Turns the updater's state into a card over the home screen and sends the card's actions back to
 * the updater. Each change in AppUpdateFlow reaches the widget state through a listener, which
 * updates what the banner remembers, redraws and records the prompt event; build then asks the
 * memory whether the current state is shown and picks one of two cards. The memory holds dismissed
 * versions and the last closed step, and it lives only as long as the widget state. The dismissal
 * kept by the flow is read asynchronously and merged into it.
 */
#include "app/widgets/home/banners/update_banner.h"

#include <algorithm>

#include "app/services/api/client_identity.h"
#include "app/services/feature_flags/vpn_status_design_flag.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/services/update/update_available_banner.h"
#include "app/utils/navigation/tv_device.h"
#include "app/widgets/update/update_available_card.h"
#include "app/widgets/update/update_prompt_event.h"
#include "app/widgets/update/update_status_card.h"
#include "app/widgets/home/status/status_widgets.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/visibility/offstage.h"
#include "platform/toolkit/ui/widgets/builders/layout_builder.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

// The exact lookup comes first, so a version hides itself without being compared. The second pass
// covers older offers: a stored 1.4.0+10 hides 1.3.9 but not 1.4.0+12.
bool UpdateBannerMemory::offerDismissed(const std::optional<UpdateOffer>& offer) const {
  if (!offer) return false;
  if (dismissedVersions.contains(offer->version)) return true;
  return std::any_of(dismissedVersions.begin(), dismissedVersions.end(),
                     [&](const std::string& stored) { return dismissalCovers(stored, offer->version); });
}

// The tests run from the broadest to the narrowest. The switch hides automatic states in whatever
// phase, installing and failed included; a closed step is hidden for menu checks too; only then
// does the phase decide.
bool UpdateBannerMemory::visible(const UpdateState& state, bool serverEnabled) const {
  const bool automatic = state.trigger == UpdateCheckOrigin::automatic;
  if (!serverEnabled && automatic) return false;
  if (closedStepKey && *closedStepKey == state.stepKey()) return false;
  // Stays false for a menu check, so a user who asks by hand sees an offer dismissed earlier.
  const bool dismissed = automatic && (state.dismissed || offerDismissed(state.offer));
  switch (state.phase) {
    case UpdatePhase::idle: return false;
    case UpdatePhase::checking:
    case UpdatePhase::upToDate: return state.trigger == UpdateCheckOrigin::menu;
    case UpdatePhase::available: return state.offer.has_value() && !dismissed;
    case UpdatePhase::downloading:
    case UpdatePhase::ready: return !dismissed;
    case UpdatePhase::installing: return true;
    // A background check that fails stays silent. A failure in another step, such as a download,
    // is shown whatever the trigger.
    case UpdatePhase::failed: return state.failedStep != "check" || state.trigger == UpdateCheckOrigin::menu;
  }
  return false;
}

namespace {

// The phases in which closing the card is about a version and not just about the step on screen.
bool offerPhase(UpdatePhase phase) {
  return phase == UpdatePhase::available || phase == UpdatePhase::downloading || phase == UpdatePhase::ready;
}

class HomeUpdateBannerState final : public ui::State<HomeUpdateBanner> {
 public:
  void initState() override {
    if (TvDevice::isOn()) return;
    // The callbacks hold the state weakly. A shared pointer in them would form a cycle, because
    // the state owns the listener handles.
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    AppUpdateFlow& flow = AppUpdateFlow::instance();
    _listeners.push_back(flow.state().addScopedListener([weak] {
      if (auto self = std::static_pointer_cast<HomeUpdateBannerState>(weak.lock())) self->_onState();
    }));
    auto redraw = [weak] {
      auto self = weak.lock();
      if (self && self->mounted()) self->setState([] {});
    };
    _listeners.push_back(UpdateAvailableBanner::serverEnabled().addScopedListener(redraw));
    _listeners.push_back(VpnStatusDesignFlag::design().addScopedListener(redraw));
    // Runs after the listeners are in place, so a change made by the check is not missed. A flow
    // that has already checked, or is busy, is left alone.
    if (flow.state().value().phase == UpdatePhase::idle && !flow.checkedOnce()) flow.ensureChecked();
    // Takes in a state that was there before this banner mounted, for which no listener call would
    // come.
    _onState();
  }
  void dispose() override { _listeners.clear(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    if (TvDevice::isOn()) return ui::SizedBox::create({});
    const UpdateState state = AppUpdateFlow::instance().state().value();
    if (!_memory.visible(state, UpdateAvailableBanner::serverEnabled().value())) {
      _noteCard(false);
      return ui::SizedBox::create({});
    }
    // A card that is built but offstage through `hidden` still counts as shown, so switching
    // `hidden` does not fire onLayoutChange.
    _noteCard(true);
    const HomeUpdateBannerProps& p = widget().props;
    const double height = ui::MediaQuery::of(context).size.height;
    // On a screen 800 high with no reserved height and no bottom lift this gives 160 + 12 = 172;
    // with 100 reserved it gives 112.
    const double lift = p.reservedSheetHeight.value_or(height * 0.2) + 12 + p.bottomLift;
    ui::WidgetPtr card = ui::Container::create({.key = p.cardKey, .child = _card(context, state)});
    return ui::Positioned::create(
        {.left = 16,
         .right = 16,
         .bottom = lift,
         .child = ui::Offstage::create(
             {.offstage = p.hidden,
              .child = ui::Center::create(
                  {.heightFactor = 1,
                   .child = ui::ConstrainedBox::create(
                       {.constraints = ui::BoxConstraints{.maxWidth = 560}, .child = std::move(card)})})})});
  }

 private:
  // Runs on mount and on each updater change. It first brings the memory up to date for an
  // automatic offer, then redraws, then records the prompt if the offer is really visible.
  void _onState() {
    const UpdateState state = AppUpdateFlow::instance().state().value();
    if (state.offer && offerPhase(state.phase) && state.trigger == UpdateCheckOrigin::automatic &&
        !_memory.offerDismissed(state.offer)) {
      if (state.dismissed) {
        _memory.dismissedVersions.insert(state.offer->version);
      } else {
        const std::weak_ptr<ui::StateBase> weak = weak_from_this();
        const std::string version = state.offer->version;
        // The answer can come after the state has changed or the banner has gone, so the callback
        // keeps its own copy of the version and checks that the widget state still lives. A failed
        // read leaves the offer visible.
        AppUpdateFlow::isDismissed(version).onComplete([weak, version](const toolkit::async::Future<bool>& done) {
          auto self = std::static_pointer_cast<HomeUpdateBannerState>(weak.lock());
          if (!self || done.hasError() || !done.value()) return;
          self->_memory.dismissedVersions.insert(version);
          if (self->mounted()) self->setState([] {});
        });
      }
    }
    if (!mounted()) return;
    setState([] {});
    // Read again: a state may have arrived meanwhile.
    const UpdateState now = AppUpdateFlow::instance().state().value();
    // The event is recorded once while the version stays the same: a second 2.0.0 state adds
    // nothing, and 2.1.0 records again.
    if (now.offer && now.phase == UpdatePhase::available &&
        _memory.visible(now, UpdateAvailableBanner::serverEnabled().value()) && _promptedVersion != now.offer->version) {
      _promptedVersion = now.offer->version;
      updatePromptEvent("update_prompt_shown", *now.offer);
    }
  }

  // Called from build, where changing the layout is not allowed, so the callback waits until the
  // frame is done. Repeated builds with the same answer return early, and a banner that starts
  // hidden reports nothing.
  void _noteCard(bool shown) {
    if (shown == _cardShown) return;
    _cardShown = shown;
    std::function<void()> change = widget().props.onLayoutChange;
    if (!change) return;
    ui::WidgetsBinding::of(context()).addPostFrameCallback([change](time::MonoTime) { change(); });
  }

  void _close() {
    AppUpdateFlow& flow = AppUpdateFlow::instance();
    // A copy, because flow.dismiss() changes the flow's state while the step key and the offer are
    // still needed.
    const UpdateState state = flow.state().value();
    if (!offerPhase(state.phase) || !state.offer) {
      _memory.closedStepKey = state.stepKey();
      // These two steps have nothing left to act on, so the updater is dismissed as well. Other
      // steps without an offer are only hidden by their key.
      if (state.phase == UpdatePhase::upToDate || (state.phase == UpdatePhase::failed && state.failedStep == "check")) {
        flow.dismiss();
      }
    } else {
      _memory.dismissedVersions.insert(state.offer->version);
      // The version alone would not hide an offer from a menu check, since dismissals do not apply
      // there; the step key does.
      _memory.closedStepKey = state.stepKey();
      flow.dismiss();
      updatePromptEvent("update_prompt_dismissed", *state.offer);
    }
    if (mounted()) setState([] {});
  }

  void _cancel() {
    AppUpdateFlow& flow = AppUpdateFlow::instance();
    const UpdateState state = flow.state().value();
    if (state.offer && state.trigger == UpdateCheckOrigin::automatic) {
      // Recorded before the download is cancelled. When the phase returns to available, an
      // automatic offer is then already hidden, while one from a menu check shows again.
      _memory.dismissedVersions.insert(state.offer->version);
      updatePromptEvent("update_prompt_dismissed", *state.offer);
    }
    flow.cancelDownload();
    if (mounted()) setState([] {});
  }

  static std::string versionText() { return ClientIdentity::version(); }

  ui::WidgetPtr _card(ui::BuildContext&, const UpdateState& state) {
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<HomeUpdateBannerState>(weak.lock()); };
    // An offer that cannot be installed inside the app gets the link card. Each other visible
    // state goes to the status card.
    if (state.phase == UpdatePhase::available && state.offer && !state.installableInApp) {
      return UpdateAvailableCard::create({.offer = *state.offer, .clientVersion = versionText(), .onDismiss = [self] {
                                            if (auto s = self()) s->_close();
                                          }});
    }
    return UpdateStatusCard::create({.state = state,
                                     .clientVersion = versionText(),
                                     .onUpdate =
                                         [state] {
                                           // Uses the state the card was built from, so the event
                                           // names the offer the user saw, even if the flow has
                                           // moved on.
                                           if (state.offer) updatePromptEvent("update_prompt_accepted", *state.offer);
                                           AppUpdateFlow::instance().download();
                                         },
                                     .onCancel = [self] { if (auto s = self()) s->_cancel(); },
                                     .onRestart = [] { AppUpdateFlow::instance().restartToUpdate(); },
                                     .onRetry = [] { AppUpdateFlow::instance().retry(); },
                                     .onDismiss = [self] { if (auto s = self()) s->_close(); },
                                     .onOpenPackage = [] { AppUpdateFlow::instance().restartToUpdate(); },
                                     .onCommandCopied = [] { AppUpdateFlow::instance().linuxCommandCopied(); }});
  }

  UpdateBannerMemory _memory;
  // The last version for which update_prompt_shown was recorded.
  std::optional<std::string> _promptedVersion;
  bool _cardShown = false;
  std::vector<toolkit::async::ListenerHandle> _listeners;
};

}  // namespace

std::shared_ptr<ui::StateBase> HomeUpdateBanner::createState() const { return std::make_shared<HomeUpdateBannerState>(); }

}  // namespace korvel::app
