/*
 * Draws the settings page of a running test drive and carries out its changes. The state object
 * keeps no copy of the settings: each build reads the engine's view and lays over it the value of
 * a change still in flight. A switch on a card calls a handler that marks the change as pending
 * and starts a detached coroutine. That coroutine awaits the engine, clears the mark and shows a
 * snack bar on failure. Engine notices trigger rebuilds, and a build that finds the test drive
 * over schedules the page's own removal for after the frame.
 */
#include "app/features/nopay/settings/nopay_server_settings_page.h"

#include <any>
#include <exception>
#include <utility>

#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "app/features/nopay/settings/server_settings/nopay_change_location_button.h"
#include "app/features/nopay/settings/server_settings/nopay_change_location_opener.h"
#include "app/features/nopay/settings/server_settings/nopay_ipv6_card.h"
#include "app/features/nopay/settings/server_settings/nopay_local_direct_card.h"
#include "app/features/nopay/settings/server_settings/nopay_pair_entry_card.h"
#include "app/features/nopay/snackbars/nopay_snackbars.h"
#include "app/features/nopay/ui/events/nopay_ui_events.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace ui = toolkit::ui;
using namespace nopay_kit;

namespace {

// On a wide window the cards keep a readable width, centred.
constexpr double kMaxBodyWidth = 560;

// A stage not listed here makes build() schedule the page's close, so a new stage that should keep
// the page open has to be added.
bool pageStage(NopayHomeStage stage) {
  return stage == NopayHomeStage::picking || stage == NopayHomeStage::running || stage == NopayHomeStage::vpnOff;
}

ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

ui::WidgetPtr line(std::string text) {
  return ui::Text::create({.data = std::move(text), .style = kitText(14, kMuted, ui::FontWeight::w500, 1.3)});
}

}  // namespace

std::shared_ptr<ui::StateBase> NopayServerSettingsPage::createState() const {
  return std::make_shared<detail::NopayServerSettingsPageState>();
}

// The context is a reference and is read only for the push, before the coroutine suspends; nothing
// touches it once the page has closed. The route's result is dropped.
async::Task<void> showNopayServerSettingsPage(ui::BuildContext& context, std::shared_ptr<NopayEngine> engine) {
  async::Future<std::any> closed = MyNavigator::pushToRight(
      context, NopayServerSettingsPage::kRouteName, NopayServerSettingsPage::create({.engine = std::move(engine)}));
  co_await closed;
}

namespace detail {

// Gives a coroutine shared ownership of the state, so it can still read its members after a
// suspension even if the page has gone. It needs the object to be owned by a shared_ptr already,
// which createState() sees to.
NopayServerSettingsPageState::Self NopayServerSettingsPageState::self() {
  return std::static_pointer_cast<NopayServerSettingsPageState>(shared_from_this());
}

// The engine is set first because the screen event, the listener and every later build go through
// it.
void NopayServerSettingsPageState::initState() {
  // Without an engine the page stands for a switched-off test drive, and closes.
  _engine = widget().props.engine ? widget().props.engine : std::make_shared<NopayEngineOff>();
  NopayUiEvents(_engine->sink()).screen(NpScreen::a4c);
  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  // The listener holds the state weakly: the state owns the engine, so a strong capture stored
  // there would close a cycle and keep both alive. The mounted test covers a state that still
  // exists but has left the tree.
  _listening = _engine->addScopedListener([weak] {
    auto page = std::static_pointer_cast<NopayServerSettingsPageState>(weak.lock());
    if (page && page->mounted()) page->setState();
  });
}

// The listener is dropped before the base class is torn down, so no engine notice asks for a
// rebuild of a state being disposed.
void NopayServerSettingsPageState::dispose() {
  _listening.reset();
  State::dispose();
}

// The optionals are tested for presence, not for their value: a pending false, meaning a switch
// being turned off, is just as much a change in progress as a pending true.
bool NopayServerSettingsPageState::changeInProgress(const NopayHomeView& view) const {
  return localDirectBusy || ipv6Busy || localDirectPending.has_value() || pairPending.has_value() ||
         view.switchingTo.has_value();
}

// Reads the view at the moment of failure rather than the one last built, so a wait the engine set
// while refusing is included. With switchWaitSeconds at 30 the text gets "30" for n; without a
// value the general failure text is used.
std::string NopayServerSettingsPageState::_failedText() const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context());
  if (const std::optional<std::int64_t> wait = _engine->view().switchWaitSeconds)
    return npTr(texts, "switch_wait", {{"n", std::to_string(*wait)}});
  return npTr(texts, "apply_failed");
}

// Uses context(), so callers first make sure the page is still mounted.
void NopayServerSettingsPageState::showFailure() {
  NopaySnackbars::show(context(), {}, NopayServerSettingsPage::kFailedSnack, _failedText());
}

// The busy flag is set before the task starts, so a second flip during the change returns at once
// and sends neither an event nor a request. The event goes out before the outcome is known and
// therefore counts attempts, not successes.
void NopayServerSettingsPageState::_toggle(bool on) {
  if (localDirectBusy) return;
  NopayUiEvents(_engine->sink()).ruDirect(_engine->view().homeCountryCode, on);
  setState([&] {
    localDirectBusy = true;
    localDirectPending = on;
  });
  toggleTask(self(), on).ignore();
}

// Static, with the state passed by value: the coroutine frame then owns a reference across the
// suspension instead of relying on a bare this pointer.
async::Task<void> NopayServerSettingsPageState::toggleTask(Self self, bool on) {
  // The engine is held for the change: the page may go while it runs.
  std::shared_ptr<NopayEngine> engine = self->_engine;
  bool ok = false;
  try {
    // A false result and a thrown std::exception end the same way, as a failed change.
    ok = co_await engine->setLocalDirect(on);
  } catch (const std::exception&) {
    ok = false;
  }
  // With the page gone there is nothing to redraw and no context for a snack bar, so the result is
  // dropped; the engine's change itself has already ended.
  if (!self->mounted()) co_return;
  // Clearing the pending value is all the rollback a failure needs: the card falls back to the
  // engine's view on the next build.
  self->setState([&] {
    self->localDirectBusy = false;
    self->localDirectPending.reset();
  });
  if (!ok) self->showFailure();
}

void NopayServerSettingsPageState::_toggleIpv6(bool on) {
  if (ipv6Busy) return;
  // The last result is cleared together with setting the flag, so the card's "applied" line from
  // an earlier change does not stand beside the spinner of a new one.
  setState([&] {
    ipv6Busy = true;
    ipv6Applied.reset();
  });
  toggleIpv6Task(self(), on).ignore();
}

async::Task<void> NopayServerSettingsPageState::toggleIpv6Task(Self self, bool on) {
  std::shared_ptr<NopayEngine> engine = self->_engine;
  bool ok = false;
  try {
    ok = co_await engine->setIpv6(on);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!self->mounted()) co_return;
  // After turning IPv6 off successfully, ipv6Applied holds false, which still shows a line; only
  // an empty optional, as after a failure, hides it.
  self->setState([&] {
    self->ipv6Busy = false;
    self->ipv6Applied = ok ? std::optional<bool>(on) : std::nullopt;
  });
  if (!ok) self->showFailure();
}

// Has no separate busy flag: the optional itself marks the change. The guard tests whether a value
// is present, so a running request to turn the pair off (pending false) also blocks a second one.
void NopayServerSettingsPageState::_togglePair(bool on) {
  if (pairPending) return;
  setState([&] { pairPending = on; });
  togglePairTask(self(), on).ignore();
}

async::Task<void> NopayServerSettingsPageState::togglePairTask(Self self, bool on) {
  std::shared_ptr<NopayEngine> engine = self->_engine;
  bool ok = false;
  try {
    ok = co_await engine->setPairEntry(on);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!self->mounted()) co_return;
  self->setState([&] { self->pairPending.reset(); });
  if (!ok) self->showFailure();
}

void NopayServerSettingsPageState::changeLocation() {
  // A second press while the change-location page opens or is open would stack another one.
  if (_locationOpen) return;
  // Set without setState because build() does not read it; it only guards against a second press.
  _locationOpen = true;
  NopayUiEvents(_engine->sink()).tap(NpTarget::changeLocation);
  changeLocationTask(self()).ignore();
}

// The flag is cleared on both the normal and the throwing path, since otherwise the button would
// stay dead for the rest of the page's life. No mounted test is needed here, as only a member of
// the state held by self is written.
async::Task<void> NopayServerSettingsPageState::changeLocationTask(Self self) {
  try {
    co_await openNopayChangeLocation(self->context(), self->_engine);
  } catch (...) {
    self->_locationOpen = false;
    throw;
  }
  self->_locationOpen = false;
}

// Called from within build(), where the navigator must not be changed, so the pop waits for the
// end of the frame. Several builds may find the stage ended before the callback runs; the flag
// folds them into one close.
void NopayServerSettingsPageState::scheduleClose() {
  if (_closeScheduled) return;
  _closeScheduled = true;
  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  ui::WidgetsBinding::of(context()).addPostFrameCallback([weak](ui::MonoTime) {
    auto page = std::static_pointer_cast<NopayServerSettingsPageState>(weak.lock());
    if (!page || !page->mounted()) return;
    // A close the navigator refused is asked again by the next build that finds the stage.
    page->_closeScheduled = false;
    page->closeOwnRoute();
  });
}

// Searches from the top of the stack for this page's route. With [home, settings, location] it
// finds settings at index 1, takes home as the route below and pops until home is on top. With
// [home, settings] the page is already on top, so the loop breaks and maybePop() handles it. Index
// 0 is not examined, because the first route has none below it to return to.
void NopayServerSettingsPageState::closeOwnRoute() {
  ui::NavigatorState* navigator = ui::Navigator::maybeOf(context());
  if (navigator == nullptr) return;
  // A pop takes the top route: when a page was pushed over this one (the change-location
  // page), both go, down to the route this page was pushed from.
  const std::vector<ui::RoutePtr>& history = navigator->history();
  for (std::size_t i = history.size(); i-- > 1;) {
    if (history[i]->settings().name != NopayServerSettingsPage::kRouteName) continue;
    if (i + 1 == history.size()) break;
    const ui::Route* below = history[i - 1].get();
    // Routes are compared by address, not by name, so another route with the same name cannot stop
    // the pop early.
    navigator->popUntil([below](const ui::Route& route) { return &route == below; });
    return;
  }
  navigator->maybePop();
}

ui::WidgetPtr NopayServerSettingsPageState::build(ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // One snapshot serves the whole build, so the cards, the locks and the location button agree
  // with each other.
  const NopayHomeView view = _engine->view();
  // The build goes on after scheduling, so the page still draws a full frame before it leaves.
  if (!pageStage(view.stage)) scheduleClose();

  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  // Turns a member handler into a card callback that holds the state weakly; a call that comes
  // after the page has gone does nothing.
  auto with = [weak](void (NopayServerSettingsPageState::*action)(bool)) {
    return [weak, action](bool on) {
      auto page = std::static_pointer_cast<NopayServerSettingsPageState>(weak.lock());
      if (page && page->mounted()) ((*page).*action)(on);
    };
  };

  const bool busy = changeInProgress(view);
  const bool switching = view.switchingTo.has_value();
  ui::WidgetList body;
  body.push_back(ui::Text::create({.data = view.exit.cityName.empty() ? view.exit.countryName : view.exit.cityName,
                                   .style = kitText(24, kText, ui::FontWeight::w700, 1.2)}));
  if (view.endsAt) {
    body.push_back(gap(6));
    body.push_back(line(npTr(texts, "settings_until", {{"time", npClock(*view.endsAt)}})));
  }
  if (view.isPair()) {
    // Dereferenced without a test of its own, so this rests on isPair() being true only when entry
    // is set.
    const NopayPlace& entry = *view.entry;
    body.push_back(gap(4));
    body.push_back(line(npTr(texts, "row_entry", {{"city", entry.cityName.empty() ? entry.countryName : entry.cityName}})));
  }
  body.push_back(gap(20));

  if (!view.homeCountryName.empty()) {
    // The pending value wins over the engine's. If the view says off and the user asked for on,
    // the switch shows on while the change runs, then follows the view again.
    body.push_back(NopayLocalDirectCard::create({.value = localDirectPending.value_or(view.localDirect),
                                                 .locked = busy,
                                                 .applying = localDirectPending.has_value(),
                                                 .country = view.homeCountryName,
                                                 .onChanged = with(&NopayServerSettingsPageState::_toggle)}));
    body.push_back(gap(12));
  }
  if (view.pairSwitch) {
    // The lock names the other changes but not the pair's own, which the card learns of through
    // applying. The IPv6 card below follows the same pattern.
    body.push_back(NopayPairEntryCard::create({.value = pairPending.value_or(view.isPair()),
                                               .home = view.pairSwitch->home,
                                               .country = view.pairSwitch->entryCountryName,
                                               .locked = localDirectBusy || ipv6Busy || switching,
                                               .applying = pairPending.has_value(),
                                               .onChanged = with(&NopayServerSettingsPageState::_togglePair)}));
    body.push_back(gap(12));
  }
  body.push_back(NopayIpv6Card::create({.known = view.ipv6.has_value(),
                                        .available = view.ipv6 && view.ipv6->available,
                                        .enabled = view.ipv6 && view.ipv6->enabled,
                                        .notInTunnel = view.ipv6Pending,
                                        .applying = ipv6Busy,
                                        .locked = localDirectBusy || pairPending.has_value() || switching,
                                        .applied = ipv6Applied,
                                        .onChanged = with(&NopayServerSettingsPageState::_toggleIpv6)}));
  body.push_back(gap(16));
  // A local-direct change does not hold the location back.
  const bool canMove = (view.switchesUnlimited || view.switchesLeft >= 1) && !switching && !ipv6Busy &&
                       !pairPending.has_value();
  body.push_back(NopayChangeLocationButton::create({.enabled = canMove, .onPressed = [weak] {
    auto page = std::static_pointer_cast<NopayServerSettingsPageState>(weak.lock());
    if (page && page->mounted()) page->changeLocation();
  }}));

  // Align loosens the width so that the limit can take effect. In a 1000 wide window the scroll
  // padding leaves 960 and the column takes 560 of it; in a 400 wide one it fills the remaining
  // 360.
  ui::WidgetPtr content = ui::Align::create(
      {.alignment = ui::AlignmentGeometry(ui::Alignment::topCenter),
       .child = ui::ConstrainedBox::create(
           {.constraints = {.maxWidth = kMaxBodyWidth},
            .child = ui::Column::create(
                {.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(body)})})});
  // The app bar sits outside the scroll view and stays in place. Expanded gives the scroll view a
  // bounded height, without which it would have nothing to scroll within.
  return PrimaryBackground::create(
      {.key = ui::ValueKey<std::string>::make(NopayServerSettingsPage::kKey),
       .child = ui::Column::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {KorvelAppBar::create({.title = AppBarTitleText::create({.text = texts.tr("server_settings")})}),
                         ui::Expanded::create({.child = ui::SingleChildScrollView::create(
                                                   {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(20, 8, 20, 28)),
                                                    .child = std::move(content)})})}})});
}

}  // namespace detail
}  // namespace korvel::app
