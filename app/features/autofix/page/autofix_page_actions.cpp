// What the user's choices on the trouble-shooter page do: close it, ask the assistant, open
// the outside client, leave for the connection check, unfold the other fixes and apply one.
// Each is recorded through the controller's events where the page owns the event, and each
// does nothing once the page is no longer shown.

#include <string>
#include <utility>

#include "app/features/autofix/page/look/autofix_actions.h"
#include "app/features/autofix/page/autofix_page_icons.h"
#include "app/features/autofix/page/autofix_page_state.h"
#include "app/services/client_link/rire_connect_policy.h"
#include "app/utils/navigation/app_routes.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app::autofix_page {

namespace ui = toolkit::ui;

// Turns a member action into a callback for a button. It captures a weak reference, so a widget or
// controller that keeps the callback does not keep the page state alive, and a press after the
// page is gone does nothing.
std::function<void()> AutofixPageState::guarded(void (AutofixPageState::*action)()) {
  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  return [weak, action] {
    // The locked pointer is held until the action returns. An action such as close(), which may
    // drop the last other owner of the state, therefore cannot destroy it halfway through its own
    // call.
    auto self = std::static_pointer_cast<AutofixPageState>(weak.lock());
    if (self && self->mounted()) ((*self).*action)();
  };
}

// Gives the cards a naming function that can outlive this call. The language is copied now, so a
// later language change needs a new function from a rebuild, while the controller is held weakly
// and a name asked for after its end is an empty string.
PlaceName AutofixPageState::placeNames() const {
  std::weak_ptr<AutofixController> weak = widget().props.controller;
  return [weak, language = _language](const AutofixPlace& place) {
    std::shared_ptr<AutofixController> controller = weak.lock();
    return controller ? controller->placeName(place, language) : std::string();
  };
}

void AutofixPageState::close() {
  if (!mounted()) return;
  // The route is held weakly, so it may already be gone here, and a route that has left its
  // navigator or is no longer active has nothing to close. Calling close() twice is therefore
  // harmless.
  std::shared_ptr<ui::Route> route = _route.lock();
  if (!route) return;
  ui::NavigatorState* navigator = route->navigator();
  if (navigator == nullptr || !route->isActive()) return;
  // pop() takes off the topmost route. When something else lies above this page, a pop would close
  // that instead, so the page's own route is removed from underneath it.
  if (route->isCurrent()) {
    navigator->pop();
  } else {
    navigator->removeRoute(route);
  }
}

void AutofixPageState::askZel() {
  if (!mounted()) return;
  AutofixController& c = controller();
  // The event carries the kind of the chosen fix, or no kind when nothing has been chosen.
  const std::optional<AutofixSolution> chosen = c.chosen();
  c.event("autofix_ask_zel", json::Json::object(), chosen ? std::optional<AutofixKind>(chosen->kind) : std::nullopt);
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context());
  const std::optional<AutofixState>& state = c.state();
  // A check that has a fix id gets a draft naming it. Without a state, or with an empty id, the
  // general help prompt is used.
  const std::string draft = state && !state->fixId.empty()
                                ? texts.tr("autofix_zel_draft", {{"fix_id", state->fixId}})
                                : texts.tr("zel_prompt_help");
  // The callback is copied out of the widget's props, and the draft above is already a string of
  // its own, so nothing after close() reads the page, its widget or its controller.
  std::function<void(std::string)> ask = widget().props.askAssistant;
  close();
  if (ask) ask(draft);
}

void AutofixPageState::openRire() {
  // The policy is asked again at the press, because rireAction() asked it when the button was
  // built and the answer may have changed since.
  if (!mounted() || !RireConnectPolicy::instance().isEnabled()) return;
  const std::string& serviceId = controller().serviceId();
  // An empty service id is passed as no argument rather than as an empty string. The result of the
  // pushed route is not used.
  AppRoutes::push(context(), app_route::rireConnect,
                  serviceId.empty() ? std::nullopt : std::optional<std::string>(serviceId))
      .ignore();
}

void AutofixPageState::leaveForConnectionCheck() {
  // A second press while the restore is running ends here, so the event is sent and the restore is
  // requested once.
  if (!mounted() || _restoringForCheck) return;
  // The flag is set inside setState so that the page rebuilds and body() puts the spinner line in
  // place of the button just pressed.
  setState([&] { _restoringForCheck = true; });
  controller().event("autofix_network_checked", {{"step", "too_often_connection_check"}});
  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  // The rest runs when the restore has completed, with or without an error. It holds the page
  // weakly, because the user may have closed it in the meantime, and in that case the connection
  // check does not open.
  controller().restoreIfNeeded().onComplete([weak](const toolkit::async::Future<void>& restored) {
    // A failed restore does not keep the user here.
    if (restored.hasError()) restored.ignore();
    auto self = std::static_pointer_cast<AutofixPageState>(weak.lock());
    if (!self || !self->mounted()) return;
    // Copied before close() for the same reason as in askZel(): the widget must not be needed once
    // the page has been closed.
    std::function<void()> open = self->widget().props.openConnectionCheck;
    self->close();
    if (open) open();
  });
}

void AutofixPageState::toggleAlternatives() {
  // The new value is worked out before setState, so the same value decides whether the event is
  // sent. Folding the list away sends none.
  const bool opening = !_alternativesOpen;
  setState([&] { _alternativesOpen = opening; });
  if (opening) controller().event("autofix_alternatives_opened");
}

void AutofixPageState::setStepsExpanded(bool expanded) {
  setState([&] { _stepsExpanded = expanded; });
}

// The number is the controller's option number, not a position on the screen. The kind is passed
// along for the event alone, as apply() needs just the number.
void AutofixPageState::chooseRecommended(int number, AutofixKind kind) {
  controller().event("autofix_recommended_chosen", json::Json::object(), kind);
  apply(number);
}

void AutofixPageState::chooseAlternative(int number) {
  // The list is folded before the fix is applied, so it does not stand open if the page comes back
  // to the ready phase.
  setState([&] { _alternativesOpen = false; });
  apply(number);
}

void AutofixPageState::openApplications(int number, AutofixKind kind) {
  controller().event("autofix_apply_clicked", {{"choice", number}, {"action", "open_applications"}}, kind);
}

// These four drop the returned future. What came of the call reaches the page through the
// controller's phase and error, which body() reads at the next build.
void AutofixPageState::start() { controller().start().ignore(); }
void AutofixPageState::connectWhenReady() { controller().connectWhenReady().ignore(); }
void AutofixPageState::stopAndReconnect() { controller().stopAndReconnect().ignore(); }
void AutofixPageState::apply(int number) { controller().apply(number).ignore(); }

ui::WidgetPtr AutofixPageState::askZelAction(const toolkit::l10n::Localizations& texts) {
  return QuietAction::create({.key = ui::ValueKey<std::string>::make(AutofixPage::kAskZelKey),
                              .icon = page_icons::chat,
                              .label = texts.tr("autofix_ask_zel"),
                              .onPressed = guarded(&AutofixPageState::askZel)});
}

// Returns null while the policy is off. Callers must test the result before adding it to a list of
// actions, as addIf() and solutionSection() do.
ui::WidgetPtr AutofixPageState::rireAction(const toolkit::l10n::Localizations& texts) {
  if (!RireConnectPolicy::instance().isEnabled()) return nullptr;
  return QuietAction::create({.key = ui::ValueKey<std::string>::make(AutofixPage::kOpenRireKey),
                              .icon = page_icons::bolt,
                              .label = texts.tr("autofix_open_rire"),
                              .onPressed = guarded(&AutofixPageState::openRire)});
}

}  // namespace korvel::app::autofix_page
