/*
 * Shows the entry-city chips of a paired service and carries out a change of city. The chips first
 * work from the service's own fields; a read then brings the full state and perhaps a cooldown. A
 * pick locks the chips, sends the change and applies the answer, after which the stale caches are
 * dropped and the tunnels reconnect. The asynchronous steps are static coroutines that hold the
 * state object by shared pointer, so it outlives the page and they check that it is still mounted
 * before touching the interface.
 */
#include "app/widgets/settings/entry_city/paired_entry_city_picker.h"

#include <any>
#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/models/change_entry_city_result.h"
#include "app/models/service_entry_cities.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/entry_cities/entry_city_calls.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/settings/entry_city/entry_city_modes.h"
#include "lib/log/log.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/selectors.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Task;

namespace {

constexpr const char* kLogTag = "PairedEntryCityPicker";
constexpr auto kTick = std::chrono::seconds(1);
constexpr auto kUpdatedFor = std::chrono::seconds(2);
constexpr auto kFailureFor = std::chrono::seconds(3);
const ui::Color kGreyedLabel = KorvelPalette::muted.withOpacity(0.55);

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

std::string textOr(const std::optional<std::string>& text) { return text.value_or(std::string()); }

// The mode a service starts with: its own entry city mode when that is one of the modes.
std::string initialMode(const ActiveServicePtr& service) {
  // No service, no mode and a mode outside the fixed list all give "auto", so the selection is
  // always one of the chips.
  if (!service || !service->entryCityMode()) return "auto";
  return entryCityModeOf(*service->entryCityMode()).value_or("auto");
}

// Keeps three sources apart: the service passed in by the parent, the loaded state, and the user's
// own selection. _busy covers a change on its way, and the cooldown fields cover the wait the
// server asks for; either one locks the chips.
class PairedEntryCityPickerState final : public ui::State<PairedEntryCityPicker> {
 public:
  void initState() override {
    // Set before fetchState(), which reads it and does nothing for a blank id.
    _serviceId = serviceId();
    _selectedMode = initialMode(widget().props.service);
    rememberServiceCities(widget().props.service);
    fetchState();
  }

  void didUpdateWidget(const PairedEntryCityPicker& old) override {
    const ActiveServicePtr& service = widget().props.service;
    const std::string id = serviceId();
    if (id == _serviceId) {
      rememberServiceCities(service);
      // The parent's old and new values are compared with each other, not with the selection. If
      // the user went from mow to led and the parent rebuilds with a service that still says mow,
      // nothing changed on its side and led stays selected.
      const std::string before = old.props.service ? textOr(old.props.service->entryCityMode()) : std::string();
      const std::string now = service ? textOr(service->entryCityMode()) : std::string();
      // A blank mode does not clear the selection, and while a change is on its way its answer
      // decides.
      if (now != before && !text::isBlank(now) && !_busy) {
        if (std::optional<std::string> mode = entryCityModeOf(now)) _selectedMode = *mode;
      }
      return;
    }
    // Another service: start over; a running cooldown goes on.
    _serviceId = id;
    // The loaded state and the assigned cities belong to the former service; kept, they would
    // decide which chips the new one offers.
    _state.reset();
    _assigned.clear();
    _selectedMode = initialMode(service);
    rememberServiceCities(service);
    fetchState();
  }

  // The timer repeats until it is cancelled, so without this it would go on ticking after the
  // picker has gone.
  void dispose() override { _timer.cancel(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    if (!shouldShow()) return ui::SizedBox::shrink();
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    ui::WidgetList children{header(texts), ui::SizedBox::create({.height = 12}), chips(texts)};
    // Worked out anew on each build; the ticks of the timer cause the builds that make the text
    // count down.
    const std::int64_t left = cooldownLeft();
    if (left > 0) {
      children.push_back(ui::SizedBox::create({.height = 10}));
      children.push_back(ui::Text::create(
          {.key = key(PairedEntryCityPicker::kCooldownKey),
           .data = texts.tr("entry_city_cooldown", toolkit::l10n::Args::positional({entryCityCooldownClock(left)})),
           .style = ui::TextStyle{.color = KorvelPalette::caption,
                                  .fontFamily = KorvelPalette::kFontFamily,
                                  .fontSize = 13}}));
    }
    return ui::Container::create(
        {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(16)),
         .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                         .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(16))},
         .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                      .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                      .children = std::move(children)})});
  }

 private:
  // For tasks that must keep this object alive while they are suspended. Callbacks held by widgets
  // and by the timer take a weak pointer made from it instead.
  std::shared_ptr<PairedEntryCityPickerState> self() {
    return std::static_pointer_cast<PairedEntryCityPickerState>(shared_from_this());
  }

  std::string serviceId() const {
    const ActiveServicePtr& service = widget().props.service;
    return service ? service->id() : std::string();
  }

  // Adds both the city the service has and the mode it asks for, as these can differ: in auto mode
  // only the first names a city.
  void rememberServiceCities(const ActiveServicePtr& service) {
    if (!service) return;
    rememberAssignedCity(_assigned, textOr(service->entryCity()));
    rememberAssignedCity(_assigned, textOr(service->entryCityMode()));
  }

  bool shouldShow() const {
    // Once loaded, the state alone decides, even when it says the service is not paired and the
    // service's own fields say it is.
    if (_state) return _state->paired;
    const ActiveServicePtr& service = widget().props.service;
    return widget().props.isRuAutoPairEntry || (service && service->hasPairedEntryCity());
  }

  std::int64_t cooldownLeft() const {
    return entryCityCooldownLeft(_cooldownEnd, _countdown, toolkit::async::Executor::current()->now());
  }

  // Without a loaded state a null pointer is passed, and then every city may be chosen.
  bool isCityAvailable(const std::string& code) const {
    return entryCityChoosable(code, _selectedMode, _assigned, _state ? &*_state : nullptr);
  }

  ui::WidgetPtr header(const toolkit::l10n::Localizations& texts) const {
    ui::WidgetList row{
        ui::Icon::create({.icon = AppIcons::alternateRoute, .size = 20, .color = KorvelPalette::caption}),
        ui::SizedBox::create({.width = 10}),
        ui::Expanded::create({.child = ui::Text::create({.data = texts.tr("entry_city_server_title"),
                                                         .style = ui::TextStyle{.color = KorvelPalette::white,
                                                                                .fontFamily = KorvelPalette::kFontFamily,
                                                                                .fontSize = 15,
                                                                                .fontWeight = ui::FontWeight::w600},
                                                         .maxLines = 2,
                                                         .overflow = ui::TextOverflow::ellipsis})}),
    };
    if (_busy) {
      row.push_back(ui::SizedBox::create({.width = 8}));
      row.push_back(ui::CircularProgressIndicator::create(
          {.color = KorvelPalette::caption, .strokeWidth = 2, .size = 16}));
    }
    return ui::Row::create({.children = std::move(row)});
  }

  ui::WidgetPtr chips(const toolkit::l10n::Localizations& texts) {
    // A change on its way or a running cooldown takes the action from all chips, the selected one
    // included.
    const bool locked = _busy || cooldownLeft() > 0;
    std::weak_ptr<PairedEntryCityPickerState> weak = self();
    ui::WidgetList list;
    for (const std::string& mode : entryCityModes()) {
      const bool selected = mode == _selectedMode;
      const bool available = isCityAvailable(mode);
      const ui::Color labelColor = selected ? KorvelPalette::white : available ? KorvelPalette::caption : kGreyedLabel;
      // Left empty for a chip that may not be chosen, which gives the chip no action.
      std::function<void(bool)> onSelected;
      if (!locked && (available || selected)) {
        onSelected = [weak, mode](bool) {
          // The tap may come after the state has been disposed of, so both its existence and its
          // being mounted are checked.
          if (auto s = weak.lock(); s && s->mounted()) s->selectMode(mode);
        };
      }
      list.push_back(ui::ChoiceChip::create(
          {.key = key(PairedEntryCityPicker::kChipKeyPrefix + mode),
           .label = ui::Text::create({.data = texts.tr(entryCityLabelKey(mode)),
                                      .style = ui::TextStyle{.color = labelColor,
                                                             .fontFamily = KorvelPalette::kFontFamily,
                                                             .fontSize = 13,
                                                             .fontWeight = ui::FontWeight::w500}}),
           .selected = selected,
           .onSelected = std::move(onSelected)}));
    }
    return ui::Wrap::create({.spacing = 8, .runSpacing = 8, .children = std::move(list)});
  }

  void fetchState() {
    if (text::isBlank(_serviceId)) return;
    // Nobody waits for the result: the task logs the exceptions it catches and updates the picker
    // itself.
    fetchTask(self(), _serviceId).ignore();
  }

  // An answer counts only while the picker is mounted and still shows the service it was asked
  // for; otherwise service A's cities could land on service B.
  bool stillFor(const std::string& id) const { return mounted() && serviceId() == id; }

  // The parameters are taken by value because a coroutine keeps its own copies across each wait,
  // whereas a reference could outlive what it refers to.
  static Task<> fetchTask(std::shared_ptr<PairedEntryCityPickerState> self, std::string id) {
    std::weak_ptr<PairedEntryCityPickerState> weak = self;
    DataOrFailure<ServiceEntryCitiesState> result;
    try {
      Task<DataOrFailure<ServiceEntryCitiesState>> reading =
          getServiceEntryCities({.serviceId = id, .isCurrent = [weak, id] {
                                   // Lets the call ask whether its answer is still wanted, without
                                   // this callback keeping the state alive.
                                   auto s = weak.lock();
                                   return s && s->stillFor(id);
                                 }});
      result = co_await reading;
    } catch (const std::exception& e) {
      log::debug(kLogTag, std::string("fetch error: ") + e.what());
      co_return;
    }
    // A failed read is silent: the chips work from the service's own fields.
    if (!self->stillFor(id) || !result.isSuccess() || !result.data()) co_return;
    ServiceEntryCitiesState state = *result.data();
    self->setState([&] {
      // Cities the service is known to have had stay choosable even when the loaded state lists
      // them as unavailable.
      rememberAssignedCity(self->_assigned, state.currentCity);
      rememberAssignedCity(self->_assigned, state.selectedMode);
      // A mode outside the fixed list leaves the present selection as it is.
      if (std::optional<std::string> mode = entryCityModeOf(state.selectedMode)) self->_selectedMode = *mode;
      self->_state = state;
    });
    self->startCooldown(state.cooldownRemainingSeconds);
  }

  // Zero or less starts nothing and leaves a cooldown already running untouched. Otherwise the new
  // cooldown replaces the old one, even if it is shorter.
  void startCooldown(std::int64_t seconds) {
    if (seconds <= 0) return;
    toolkit::async::Executor& executor = *toolkit::async::Executor::current();
    // The wait is kept twice, as an end on the clock and as a number of ticks; cooldownLeft()
    // takes the smaller.
    _cooldownEnd = executor.now() + std::chrono::seconds(seconds);
    _countdown = seconds;
    // A former timer left running would count down as well, taking two ticks each second.
    _timer.cancel();
    std::weak_ptr<PairedEntryCityPickerState> weak = self();
    _timer = toolkit::async::Timer::periodic(executor, kTick, [weak] {
      auto s = weak.lock();
      if (!s || !s->mounted()) {
        if (s) s->_timer.cancel();
        return;
      }
      s->tick();
    });
    // Builds at once, so that the chips lock and the time shows without waiting a second for the
    // first tick.
    setState();
  }

  void tick() {
    setState([&] {
      --_countdown;
      // The clock can end the cooldown before the ticks do. If the timer stood still for a minute
      // of a 30 second wait, the first tick afterwards finds the end passed and clears everything,
      // though many ticks are left.
      if (cooldownLeft() <= 0) {
        _timer.cancel();
        _cooldownEnd.reset();
        _countdown = 0;
      }
    });
  }

  void selectMode(const std::string& mode) {
    // Checked again although locked chips have no action: the cooldown or the selection may have
    // changed since the chip was built.
    if (_busy || mode == _selectedMode || cooldownLeft() > 0) return;
    // Set before the task starts, so a second tap cannot send another change.
    setState([&] { _busy = true; });
    changeTask(self(), _serviceId, mode).ignore();
  }

  void showSnackBar(const std::string& text, std::chrono::seconds duration, ui::KeyRef barKey = nullptr) {
    if (!mounted()) return;
    // A page without a messenger above it simply shows no bar.
    if (auto* messenger = ui::SnackBarMessenger::maybeOf(context())) {
      messenger->showSnackBar({.key = std::move(barKey), .content = ui::Text::create({.data = text}), .duration = duration})
          .ignore();
    }
  }

  // After an accepted change: the new selection, and the state as the result tells it.
  void applyChange(const ChangeEntryCityResult& result, const std::string& sent) {
    // The city and mode of the old state are remembered before the state is replaced, so the city
    // just left can be chosen again.
    if (_state) {
      rememberAssignedCity(_assigned, _state->currentCity);
      rememberAssignedCity(_assigned, _state->selectedMode);
    }
    rememberAssignedCity(_assigned, result.currentCity);
    rememberAssignedCity(_assigned, result.selectedMode);
    // When the answer names no known mode, the mode that was sent counts as selected.
    _selectedMode = entryCityModeOf(result.selectedMode).value_or(sent);
    if (_state) {
      // Works on a copy. Empty ids or an empty city in the answer mean nothing new and keep the
      // old value, while paired is always taken over. Without a loaded state only the selection
      // and the assigned cities change.
      ServiceEntryCitiesState next = *_state;
      next.paired = result.paired;
      if (!result.entryServiceId.empty()) next.entryServiceId = result.entryServiceId;
      if (!result.exitServiceId.empty()) next.exitServiceId = result.exitServiceId;
      if (!result.currentCity.empty()) next.currentCity = result.currentCity;
      next.selectedMode = _selectedMode;
      _state = std::move(next);
    }
  }

  static Task<> changeTask(std::shared_ptr<PairedEntryCityPickerState> self, std::string id, std::string mode) {
    DataOrFailure<ChangeEntryCityResult> result;
    try {
      Task<DataOrFailure<ChangeEntryCityResult>> sending = changeServiceEntryCity({.serviceId = id, .city = mode});
      result = co_await sending;
    } catch (const std::exception& e) {
      // An exception becomes a failure with an empty message, so it takes the same path as a
      // refused change and ends in the general error text.
      result = DataOrFailure<ChangeEntryCityResult>::failure(std::string());
      log::debug(kLogTag, std::string("change error: ") + e.what());
    }
    if (!self->mounted()) co_return;
    if (!result.isSuccess() || !result.data()) {
      self->setState([&] { self->_busy = false; });
      if (result.code() == "entry_city_cooldown") {
        // Given a pointer, any_cast returns null when the details hold another type, where the
        // other form would throw.
        const std::int64_t* seconds = std::any_cast<std::int64_t>(&result.details());
        if (seconds != nullptr && *seconds > 0) {
          // The countdown takes the place of an error bar. A cooldown answer without a positive
          // number of seconds goes on to the bar below.
          self->startCooldown(*seconds);
          co_return;
        }
      }
      const std::string message = text::isBlank(textOr(result.message()))
                                      ? ui::Localizations::of(self->context()).tr("unexpected_error")
                                      : *result.message();
      self->showSnackBar(message, kFailureFor);
      co_return;
    }
    const ChangeEntryCityResult changed = *result.data();
    // Both go into one update, so no frame shows the chips unlocked with the old selection. The
    // chips are free again before the caches and tunnels are dealt with.
    self->setState([&] {
      self->_busy = false;
      self->applyChange(changed, mode);
    });
    Task<> following = afterChange(self, id, changed);
    co_await following;
  }

  // What a change of the entry server makes stale: the Draxo profiles of the services of the
  // pair and the cached services; then the running tunnels of the pair reconnect, the
  // service's own first, one after the other.
  static Task<> afterChange(std::shared_ptr<PairedEntryCityPickerState> self, std::string id,
                            ChangeEntryCityResult changed) {
    // True for a pair member other than the service itself. With id "a", entry "a" and exit "b",
    // the profiles dropped are "a" and "b", each once.
    const auto other = [&id](const std::string& pairId) { return !pairId.empty() && pairId != id; };
    // This must finish before the reconnects below, so that they do not start from the old
    // server's data. An exception is logged and does not keep the tunnels from reconnecting.
    try {
      std::vector<std::string> profiles{id};
      if (other(changed.entryServiceId)) profiles.push_back(changed.entryServiceId);
      if (other(changed.exitServiceId)) profiles.push_back(changed.exitServiceId);
      for (const std::string& profile : profiles) {
        toolkit::async::Future<void> dropped = DraxoProfileCache::invalidate(profile);
        co_await dropped;
      }
      toolkit::async::Future<void> refreshed =
          ActiveServicesCacheService::instance().invalidateAfterReinstallOrChangeLocation(id);
      co_await refreshed;
    } catch (const std::exception& e) {
      log::debug(kLogTag, std::string("cache invalidate error: ") + e.what());
    }
    // The waits above may have outlasted the page, and the context may be used only while mounted.
    if (self->mounted()) {
      self->showSnackBar(ui::Localizations::of(self->context()).tr("entry_city_updated"), kUpdatedFor,
                         key(PairedEntryCityPicker::kUpdatedSnackBarKey));
    }
    // The tunnels follow the server change even when the page has gone meanwhile.
    Task<> own = reconnect(id);
    co_await own;
    // Skipped when the service is itself the exit, which would otherwise reconnect twice.
    if (other(changed.exitServiceId)) {
      Task<> exit = reconnect(changed.exitServiceId);
      co_await exit;
    }
  }

  // Catches its own exceptions, so a failure of the first tunnel does not stop the second from
  // being tried.
  static Task<> reconnect(std::string serviceId) {
    try {
      toolkit::async::Future<bool> reconnected = MyVPN::reconnectIfActive(serviceId);
      co_await reconnected;
    } catch (const std::exception& e) {
      log::debug(kLogTag, std::string("reconnect error: ") + e.what());
    }
  }

  std::string _serviceId;
  std::optional<ServiceEntryCitiesState> _state;
  std::string _selectedMode = "auto";
  // Only grows while the service stays the same, and is emptied when another one is shown.
  std::set<std::string> _assigned;
  bool _busy = false;
  // On the monotonic clock, so setting the system time does not change the wait. Empty when no
  // cooldown runs.
  std::optional<time::MonoTime> _cooldownEnd;
  std::int64_t _countdown = 0;
  toolkit::async::Timer _timer;
};

}  // namespace

std::shared_ptr<ui::StateBase> PairedEntryCityPicker::createState() const {
  return std::make_shared<PairedEntryCityPickerState>();
}

}  // namespace korvel::app
