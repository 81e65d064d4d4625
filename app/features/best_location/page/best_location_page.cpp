/*
 * Drives the best-location page: it listens to a controller that measures locations and rebuilds
 * the body for that controller's phase. Two operations from the props, the setup and the home
 * country, arrive on their own time and are merged into the state when they complete. A result is
 * accepted only while the page is mounted, shows the same controller and has started no newer
 * operation of that kind. User actions go into the state, to the controller or out through the
 * optional callbacks in the props. The result views wait for the setup, while measuring does not.
 */
#include "app/features/best_location/page/best_location_page.h"

#include <chrono>
#include <exception>
#include <string>
#include <utility>

#include "app/features/best_location/page/best_location_page_state.h"
#include "app/features/best_location/page/home_direct.h"
#include "app/features/best_location/page/intro_view.h"
#include "app/features/best_location/page/measuring_views.h"
#include "app/features/best_location/page/page_parts.h"
#include "app/features/best_location/page/single_view.h"
#include "app/features/best_location/pair/location_texts.h"
#include "app/features/best_location/pair/pair_route.h"
#include "app/features/best_location/pair/pair_view.h"
#include "app/services/locations/location_rtt_cache.h"
#include "app/services/quality/speed/speed_test_gate.h"
#include "app/widgets/fade_rise_transition.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/texts.h"
#include "lib/text/ascii_case.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/ui/animation/curves/curves.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_size.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_switcher.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;
using namespace std::chrono_literals;
using namespace best_location_page;

namespace {

// The cross-fade between two bodies runs slightly longer than the height change around them, 280
// ms against 220 ms.
constexpr auto kBodySwitch = 280ms;
constexpr auto kBodyResize = 220ms;
// The new body rises from this share of its height.
constexpr double kBodyRise = 0.02;

template <class T>
async::Future<T> failedOperation(std::exception_ptr error) {
  return async::makeFailedFuture<T>(std::move(error));
}

// The operation a function returns; a function that throws (or is empty) gives a failed one.
template <class T>
async::Future<T> operationOf(const std::function<async::Future<T>()>& make) {
  // Calling an empty std::function throws, so a missing reload function ends in the catch branch
  // and reaches the caller as a failed operation, like any other error.
  try {
    async::Future<T> operation = make();
    if (operation.valid()) return operation;
    return failedOperation<T>(std::make_exception_ptr(async::StateError("no operation")));
  } catch (...) {
    return failedOperation<T>(std::current_exception());
  }
}

// An operation the props left empty becomes a failed one, so its completion handler still runs:
// for the setup that shows the failure, for the home country it is ignored.
template <class T>
async::Future<T> validOperation(async::Future<T> operation) {
  if (operation.valid()) return operation;
  return failedOperation<T>(std::make_exception_ptr(async::StateError("no operation")));
}

const char* phaseKey(BestLocationPhase phase) { return bestLocationPhaseName(phase); }

}  // namespace

namespace detail {

// Enters the gate here and leaves it in dispose(), so the two calls must stay paired. The
// asynchronous callbacks hold only a weak pointer and check mounted(), because they may fire after
// the page is gone.
void BestLocationPageState::initState() {
  SpeedTestGate::enterBestLocation();
  subscribe();
  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  LocationRttCache::load().onComplete([weak](const async::Future<void>&) {
    auto self = std::static_pointer_cast<BestLocationPageState>(weak.lock());
    if (self && self->mounted()) self->onChange();
  });
  acceptHome(widget().props.home);
  acceptSetup(widget().props.setup);
}

// Only a new controller counts as a change; new operations passed along with the same controller
// are ignored. Otherwise everything tied to the old controller is dropped before the new
// operations are accepted, and the raised generations make late results of the old ones stale.
void BestLocationPageState::didUpdateWidget(const BestLocationPage& oldWidget) {
  if (oldWidget.props.controller == widget().props.controller) return;
  unsubscribe();
  subscribe();
  ++_setupGeneration;
  ++_homeGeneration;
  _setup.reset();
  _acceptedHome.reset();
  _setupFailed = false;
  _homeDirect = true;
  // Cleared so that mode() reads the new controller's choice again.
  _mode.reset();
  acceptHome(widget().props.home);
  acceptSetup(widget().props.setup);
}

// Listeners are removed before the cancel, so the change it causes no longer reaches this state.
// Only a running measurement is cancelled; a finished result stays in the controller for whoever
// still holds it.
void BestLocationPageState::dispose() {
  SpeedTestGate::leaveBestLocation();
  unsubscribe();
  const std::shared_ptr<BestLocationController>& controller = widget().props.controller;
  if (controller && controller->phase() == BestLocationPhase::measuring) controller->cancel();
}

// Keeps its own reference to the controller it listens to, because by the time of an update the
// widget already holds the new one. A disposed controller gets no listener, but the latency cache
// is followed either way.
void BestLocationPageState::subscribe() {
  _subscribed = widget().props.controller;
  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  auto listener = [weak] {
    auto self = std::static_pointer_cast<BestLocationPageState>(weak.lock());
    if (self && self->mounted()) self->onChange();
  };
  if (_subscribed && !_subscribed->isDisposed()) _controllerListener = _subscribed->addScopedListener(listener);
  _cacheListener = LocationRttCache::changes().addScopedListener(listener);
}

// The listener handles go first, while the controller they belong to is still held.
void BestLocationPageState::unsubscribe() {
  _controllerListener.reset();
  _cacheListener.reset();
  _subscribed.reset();
}

void BestLocationPageState::onChange() { setState(); }

// For calls from outside the state, which may come after unmounting; onChange() leaves that check
// to its callers.
void BestLocationPageState::changed() {
  if (mounted()) setState();
}

bool BestLocationPageState::showsController(const BestLocationController* controller) const {
  return mounted() && widget().props.controller.get() == controller;
}

// Each call takes a new generation, and the callback compares it with the current one. If a retry
// raises it from 1 to 2, a late answer of the first attempt finds 1 against 2 and is dropped.
void BestLocationPageState::acceptSetup(async::Future<BestLocationSetup> operation) {
  const int generation = ++_setupGeneration;
  const BestLocationController* kept = widget().props.controller.get();
  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  validOperation(std::move(operation)).onComplete([weak, generation, kept](const async::Future<BestLocationSetup>& done) {
    auto self = std::static_pointer_cast<BestLocationPageState>(weak.lock());
    // The order of these tests matters: kept is a raw pointer, and showsController() confirms that
    // the widget still holds that controller before kept->isCurrent() dereferences it.
    if (!self || !self->mounted() || self->_setupGeneration != generation || !self->showsController(kept) ||
        !kept->isCurrent()) {
      if (done.hasError()) done.ignore();
      return;
    }
    if (done.hasError()) {
      // Only the flag changes; a setup accepted earlier stays in place.
      self->setState([&] { self->_setupFailed = true; });
      return;
    }
    BestLocationSetup setup = done.value();
    self->setState([&] {
      self->_setup = std::move(setup);
      self->_setupFailed = false;
    });
  });
}

// Follows the same generation rule as the setup, but a failure is silent: the home country is
// optional, and home() can fall back to the one in the setup.
void BestLocationPageState::acceptHome(async::Future<std::optional<DirectCountry>> operation) {
  const int generation = ++_homeGeneration;
  const BestLocationController* kept = widget().props.controller.get();
  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  validOperation(std::move(operation))
      .onComplete([weak, generation, kept](const async::Future<std::optional<DirectCountry>>& done) {
        // Checked before everything else, so an error is consumed even when the page is already
        // gone.
        if (done.hasError()) {
          done.ignore();
          return;
        }
        auto self = std::static_pointer_cast<BestLocationPageState>(weak.lock());
        if (!self || !self->mounted() || self->_homeGeneration != generation || !self->showsController(kept) ||
            !kept->isCurrent()) {
          return;
        }
        std::optional<DirectCountry> home = done.value();
        self->setState([&] { self->_acceptedHome = std::move(home); });
      });
}

// Starts both operations again under new generations. With an empty prepareSetup the failure is
// shown again, while an empty reloadHome changes nothing visible.
void BestLocationPageState::retrySetup() {
  if (!controller().isCurrent()) return;
  setState([&] { _setupFailed = false; });
  acceptHome(operationOf(widget().props.reloadHome));
  acceptSetup(operationOf(widget().props.prepareSetup));
}

// The controller is asked once and the answer kept, with entry and exit as the default. Later
// choices must go through setMode(), which updates both the kept value and the controller.
BestLocationMode BestLocationPageState::mode() {
  if (!_mode) _mode = controller().mode().value_or(BestLocationMode::entryAndExit);
  return *_mode;
}

void BestLocationPageState::setMode(BestLocationMode mode) {
  setState([&] {
    _mode = mode;
    controller().setMode(mode);
  });
}

void BestLocationPageState::setHomeDirect(bool on) {
  setState([&] { _homeDirect = on; });
}

void BestLocationPageState::toggleIgnoreOwned() {
  setState([&] { _ignoreOwned = !_ignoreOwned; });
}

void BestLocationPageState::toggleExtra(const std::string& locationText) {
  setState([&] {
    // erase() returns the number of removed entries: 1 means the extra was picked and is now off,
    // 0 means it was not, so it is inserted.
    if (!_pickedExtras.erase(locationText)) _pickedExtras.insert(locationText);
  });
}

// Empty while owned packages are ignored or the setup has not arrived, so isOwned() then answers
// false for every location.
std::set<std::string> BestLocationPageState::owned() const {
  if (_ignoreOwned || !_setup) return {};
  return _setup->ownedPackageIds;
}

bool BestLocationPageState::isOwned(const LocationLatency& location) const {
  return owned().contains(location.package.id);
}

// The separately loaded country wins over the one in the setup. If its code matches the flag of a
// measured country regardless of case, the lower-case code and that country's localized name are
// used: DE matches a flag de and gives the code de. Without a match, or with an empty code, the
// candidate is returned unchanged.
std::optional<DirectCountry> BestLocationPageState::home() const {
  if (!controller().isCurrent()) return std::nullopt;
  std::optional<DirectCountry> candidate = _acceptedHome ? _acceptedHome : (_setup ? _setup->homeCountry : std::nullopt);
  if (!candidate) return std::nullopt;
  const std::string code = text::asciiLower(candidate->code);
  for (const VpnCountry& country : controller().countries()) {
    if (!code.empty() && text::asciiLower(country.flag) == code) {
      return DirectCountry{.code = code, .name = countryNameOf(country, _language)};
    }
  }
  return candidate;
}

std::vector<RuleCountry> BestLocationPageState::ruleCountries() const {
  return _setup ? _setup->ruleCountries : std::vector<RuleCountry>{};
}

void BestLocationPageState::pickNew(const LocationLatency& location) {
  if (widget().props.onPickNew) widget().props.onPickNew(location, homeDirectOn());
}

void BestLocationPageState::useOwned(const LocationLatency& location) {
  if (widget().props.onUseOwned) widget().props.onUseOwned(location, homeDirectOn());
}

// The direct-home choice belongs to the page, so it overwrites whatever value the pair view put
// into its copy.
void BestLocationPageState::takePair(BestLocationPairChoice choice) {
  choice.homeDirect = homeDirectOn();
  if (widget().props.onPair) widget().props.onPair(choice);
}

// With reuse false, cached latencies are not taken over and the locations are measured again. The
// returned future is ignored because progress and results arrive through the controller's
// listener.
void BestLocationPageState::start(bool reuse) {
  controller().start({.reuse = reuse}).ignore();
}

ui::WidgetPtr BestLocationPageState::build(ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // Stored before any view is built, because home() uses it to name the country.
  _language = texts.languageCode();
  BestLocationController& c = controller();
  const BestLocationPhase phase = c.phase();
  const BestLocationMode shownMode = mode();

  ui::WidgetPtr view;
  switch (phase) {
    case BestLocationPhase::intro:
      view = introView(*this, context, texts);
      break;
    case BestLocationPhase::measuring:
      view = measuringView(*this, texts);
      break;
    case BestLocationPhase::failed:
      view = failureView(*this, texts);
      break;
    case BestLocationPhase::done: {
      // The measurement can finish before the setup does. The pair view further down dereferences
      // _setup, so preparing() has to be true for as long as _setup is empty.
      if (preparing()) {
        ui::WidgetList children;
        if (c.fullCheck()) {
          children.push_back(speedSummaryCard(*this, texts));
          children.push_back(gap(14));
        }
        children.push_back(pageText(texts.tr("best_location_ready"), {.size = 22, .weight = ui::FontWeight::w700}));
        children.push_back(gap(14));
        children.push_back(setupStatusLine(*this, texts));
        if (const std::optional<DirectCountry> known = home()) {
          children.push_back(gap(14));
          children.push_back(homeDirectCard(*this, *known, texts));
        }
        view = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(children)});
        break;
      }
      const BestLocationResult outcome = c.outcome();
      // Single mode still gets the pair view when no location abroad is ranked but an entry can be
      // found, since a list of exits abroad would be empty. The owned set counts here, so toggling
      // it can change which view appears.
      const bool pair = shownMode == BestLocationMode::entryAndExit ||
                        (outcome.topAbroad().empty() && entryFor(outcome, owned()).has_value());
      if (!pair) {
        view = singleView(*this, context, texts);
        break;
      }
      std::weak_ptr<ui::StateBase> weak = weak_from_this();
      // Wraps an action on the state so that it does nothing once the page is unmounted. The view
      // may keep such a callback longer than the state lives, hence the weak pointer.
      auto with = [weak](auto action) {
        return [weak, action](auto&&... args) {
          auto self = std::static_pointer_cast<BestLocationPageState>(weak.lock());
          if (self && self->mounted()) action(*self, std::forward<decltype(args)>(args)...);
        };
      };
      // The view receives the page's current choices on each build and reports changes only
      // through these callbacks, so the state here remains the single source.
      view = PairView::create({
          .controller = controllerPtr(),
          .setup = *_setup,
          .home = home(),
          .homeDirectOn = homeDirectOn(),
          .ignoreOwned = _ignoreOwned,
          .pickedExtras = _pickedExtras,
          .speedSummary = c.fullCheck() ? speedSummaryCard(*this, texts) : nullptr,
          .homeDirectNote = homeDirectNote(*this, texts),
          .retryLink = retryLink(texts, [this] { start(false); }),
          .onPair = with([](BestLocationPageState& s, const BestLocationPairChoice& choice) { s.takePair(choice); }),
          .onToggleOwned = with([](BestLocationPageState& s) { s.toggleIgnoreOwned(); }),
          .onToggleExtra = with([](BestLocationPageState& s, const std::string& text) { s.toggleExtra(text); }),
          .onSetMode = with([](BestLocationPageState& s, BestLocationMode m) { s.setMode(m); }),
          .onChanged = with([](BestLocationPageState& s) { s.changed(); }),
      });
      break;
    }
  }

  // The key changes with the phase or the mode, and only then does the switcher animate. Progress
  // within a phase keeps the key, so the body is updated in place instead of fading on every
  // notification. The mode is the chosen one, even where single mode falls back to the pair view.
  const std::string bodyKey = std::string(phaseKey(phase)) + "|" +
                              (shownMode == BestLocationMode::single ? "single" : "entryAndExit");
  const ui::WidgetPtr body = ui::AnimatedSize::create(
      {.alignment = ui::AlignmentGeometry(ui::Alignment::topCenter),
       .duration = kBodyResize,
       .child = ui::AnimatedSwitcher::create(
           {.duration = kBodySwitch,
            .switchInCurve = ui::Curves::easeOut,
            .switchOutCurve = ui::Curves::easeIn,
            .transitionBuilder = fadeRiseTransition(kBodyRise),
            .layoutBuilder =
                [](ui::WidgetPtr current, ui::WidgetList previous) {
                  // The outgoing bodies come first, so the stack paints the new one above them;
                  // all are aligned to the top, which keeps them from shifting as the height
                  // changes.
                  ui::WidgetList children = std::move(previous);
                  if (current) children.push_back(std::move(current));
                  return ui::Stack::create({.alignment = ui::AlignmentGeometry(ui::Alignment::topCenter),
                                            .children = std::move(children)});
                },
            .child = ui::KeyedSubtree::create({.key = pageKey("best-location-body-" + bodyKey), .child = view})})});

  // The app bar keeps its place while Expanded gives the scroll view the remaining height, so only
  // the body scrolls.
  return PrimaryBackground::create(
      {.type = BgType::circle,
       .child = ui::Column::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {KorvelAppBar::create({.title = AppBarTitleText::create({.text = texts.tr("best_location_title")})}),
                         ui::Expanded::create({.child = ui::SingleChildScrollView::create(
                                                   {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(20, 8, 20, 28)),
                                                    .child = body})})}})});
}

}  // namespace detail

std::shared_ptr<ui::StateBase> BestLocationPage::createState() const {
  return std::make_shared<detail::BestLocationPageState>();
}

}  // namespace korvel::app
