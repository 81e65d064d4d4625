/*
 * Presents the engine's test-drive exits as locations to choose from and moves the test drive to
 * the chosen one. Its state is just the engine and a clock: each question reads the engine's view
 * or options again, so answers follow the engine without any refresh call. The list of options is
 * the gate, since it is empty for an engine that is not live, and lookups, countries and applying
 * then find nothing. Applying and opening the best-location page call shared_from_this, so the
 * object must be owned by a shared_ptr.
 */
#include "app/features/nopay/settings/engine_source/nopay_engine_location_source.h"

#include <algorithm>
#include <set>
#include <utility>

#include "app/features/nopay/best/nopay_best_location_page.h"
#include "app/features/nopay/best/nopay_rtt_label.h"
#include "app/features/nopay/engine/engine/nopay_live_engine.h"
#include "app/features/nopay/home/dialogs/nopay_dialogs.h"
#include "app/features/nopay/settings/location_source/nopay_guest_catalogue.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "platform/toolkit/ui/widgets/framework/element.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace ui = toolkit::ui;
using toolkit::l10n::Localizations;

namespace {

// The view carries the issue as its wire text. Text that matches neither of the two listed issues
// gives nothing, just like no issue at all, so no dialog is shown for it.
std::optional<NopaySysextIssue> sysextIssueOf(const NopayHomeView& view) {
  if (!view.sysextIssue) return std::nullopt;
  for (NopaySysextIssue issue : {NopaySysextIssue::approval, NopaySysextIssue::location}) {
    if (*view.sysextIssue == wireName(issue)) return issue;
  }
  return std::nullopt;
}

}  // namespace

std::shared_ptr<NopayEngineLocationSource> NopayEngineLocationSource::create(NopayEngineLocationSourceArgs args) {
  return std::make_shared<NopayEngineLocationSource>(std::move(args));
}

// A missing engine is replaced by one that is off, so the other methods can use _engine without a
// null check.
NopayEngineLocationSource::NopayEngineLocationSource(NopayEngineLocationSourceArgs args)
    : _engine(args.engine ? std::move(args.engine) : std::make_shared<NopayEngineOff>()),
      _clock(args.clock) {}

NopayHomeView NopayEngineLocationSource::_view() const { return _engine->view(); }

NopayUiEvents NopayEngineLocationSource::_events() const { return NopayUiEvents(_engine->sink(), _clock); }

std::vector<NopayLocationOption> NopayEngineLocationSource::options() const {
  // Only the live engine has a test drive whose exit can move.
  if (!std::dynamic_pointer_cast<NopayLiveEngine>(_engine)) return {};
  return _engine->locationOptions();
}

// The list is a temporary made for this call, so the match can be moved out of it without touching
// the engine's data. An unknown id gives nothing.
std::optional<NopayLocationOption> NopayEngineLocationSource::option(const std::string& id) const {
  for (NopayLocationOption& candidate : options()) {
    if (candidate.id == id) return std::move(candidate);
  }
  return std::nullopt;
}

// Returns the first option marked current, or nothing when none is, as with an engine that is not
// live.
std::optional<std::string> NopayEngineLocationSource::currentId() const {
  for (const NopayLocationOption& candidate : options()) {
    if (candidate.current) return candidate.id;
  }
  return std::nullopt;
}

// The unlimited flag outranks the count: with it set, switching is allowed even at zero switches
// left.
bool NopayEngineLocationSource::canSwitch() const {
  const NopayHomeView view = _view();
  return view.switchesUnlimited || view.switchesLeft > 0;
}

bool NopayEngineLocationSource::canFindBest() const {
  if (!canSwitch()) return false;
  const std::vector<NopayLocationOption> all = options();
  // One option must have both a probe address and a region; an address on one and a region on
  // another do not add up. The region matters because cached round-trip times are looked up by it.
  return std::any_of(all.begin(), all.end(), [](const NopayLocationOption& o) {
    return o.probeUrl && !o.probeUrl->empty() && !o.region.empty();
  });
}

std::vector<VpnCountry> NopayEngineLocationSource::countries() const { return nopayGuestCatalogue(options()); }

// The order of the checks matters: unlimited hides the hint whatever the count says. Otherwise 0
// or less gives the "none" text, 1 has a text of its own, and 3, say, gives the "many" text with n
// = 3.
std::optional<std::string> NopayEngineLocationSource::hint(const Localizations& texts) const {
  const NopayHomeView view = _view();
  if (view.switchesUnlimited) return std::nullopt;
  if (view.switchesLeft <= 0) return npTr(texts, "switches_none");
  if (view.switchesLeft == 1) return npTr(texts, "switches_one");
  return npTr(texts, "switches_many", {{"n", std::to_string(view.switchesLeft)}});
}

std::optional<std::string> NopayEngineLocationSource::waitMessage(const Localizations& texts) const {
  const std::optional<std::int64_t> wait = _view().switchWaitSeconds;
  if (!wait) return std::nullopt;
  return npTr(texts, "switch_wait", {{"n", std::to_string(*wait)}});
}

// A running wait is the more precise reason, so it is preferred to the general failure text.
std::string NopayEngineLocationSource::failureMessage(const Localizations& texts) const {
  if (std::optional<std::string> wait = waitMessage(texts)) return std::move(*wait);
  return npTr(texts, "apply_failed");
}

// With a city only its packages count, otherwise all of the country's. Package ids are matched to
// option ids to collect regions, and the cache then picks the best of those. Options without a
// region are skipped, so the list handed over may be empty.
std::optional<LocationRtt> NopayEngineLocationSource::rttFor(const VpnCountry& country, const VpnCity* city) const {
  const std::vector<VpnPackage>& packages = city ? city->packages : country.packages;
  std::set<std::string, std::less<>> ids;
  for (const VpnPackage& package : packages) ids.insert(package.id);
  std::vector<std::string> regions;
  for (const NopayLocationOption& candidate : options()) {
    if (!candidate.region.empty() && ids.contains(candidate.id)) regions.push_back(candidate.region);
  }
  return LocationRttCache::bestOf(regions);
}

async::Task<bool> NopayEngineLocationSource::apply(std::string optionId, ui::BuildContext& context) {
  return applyAs(std::move(optionId), context, NpTarget::applyLocation);
}

// Apply comes through here with its own tap target; other callers can pass a different one and so
// be recorded differently while the switch itself stays the same.
async::Task<bool> NopayEngineLocationSource::applyAs(std::string optionId, ui::BuildContext& context, NpTarget tap) {
  // The page is held weakly: its context must not be kept across the switch.
  return applyTask(shared_from_this(), std::move(optionId), context.element().weak_from_this(), tap);
}

// A coroutine that takes its arguments by value: self keeps this source alive through every wait,
// while the page is only a weak pointer and may go away meanwhile.
async::Task<bool> NopayEngineLocationSource::applyTask(Self self, std::string optionId, std::weak_ptr<ui::Element> page,
                                                       NpTarget tap) {
  const NopayUiEvents events = self->_events();
  // Recorded before any check, so a tap on an option that has vanished or is already current
  // counts too.
  events.tap(tap);
  const std::optional<NopayLocationOption> chosen = self->option(optionId);
  if (!chosen) co_return false;
  // Already being there is a success, and returning here avoids asking the engine for a switch
  // that changes nothing.
  if (chosen->current) co_return true;
  std::shared_ptr<NopayLiveEngine> live = std::dynamic_pointer_cast<NopayLiveEngine>(self->_engine);
  if (!live) co_return false;
  async::Future<bool> switching = live->switchTo(*chosen);
  if (co_await switching) co_return true;

  // The page may have closed during the switch. Then there is nothing to show a dialog on, and the
  // failed switch is simply reported as false.
  std::shared_ptr<ui::Element> element = page.lock();
  if (!element || !element->mounted()) co_return false;
  // Read after the failed switch, so it reflects the engine's present state and not the one before
  // the attempt.
  const std::optional<NopaySysextIssue> issue = sysextIssueOf(live->view());
  if (!issue) co_return false;
  // The dialog explains the issue; the user may then ask for the test drive to start again.
  async::Future<bool> asking = NopayDialogs::sysext(*element, events, *issue);
  const bool agreed = co_await asking;
  // Mounted is checked again because the page can close while the dialog is open; the shared
  // pointer keeps the element in memory but not on screen.
  if (!agreed || !element->mounted()) co_return false;
  // Turning on takes the place of a second switchTo, and its result becomes the answer for the
  // whole call.
  async::Future<bool> turning = live->turnOn();
  co_return co_await turning;
}

async::Task<bool> NopayEngineLocationSource::openBestLocation(ui::BuildContext& context) {
  return NopayBestLocationPage::open(context, shared_from_this(), _engine);
}

ui::WidgetPtr NopayEngineLocationSource::latencyLabel(const VpnCountry& country, const VpnCity* city) const {
  return NopayRttLabel::of(*this, country, city);
}

LocationProbeFactory NopayEngineLocationSource::probeFactory() const { return &NopayRttLabel::probe; }

}  // namespace korvel::app
