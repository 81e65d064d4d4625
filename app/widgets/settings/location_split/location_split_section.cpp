/*
 * Shows a service's split tunneling card and opens the location split page from it or, through
 * openLocationSplitRoutes, from elsewhere. Both ways read the configuration, the presets and the
 * services in turn, hand them to the page as a LocationSplitRoute and wait for it to pop with a
 * saved configuration. The card also loads the scheme drawn under its switch, on its own track.
 * Work that resumes after a wait checks a currency test or the mounted state before touching the
 * card, with separate generation counters for edits and for scheme loads.
 */
#include "app/widgets/settings/location_split/location_split_section.h"

#include <exception>
#include <memory>
#include <utility>

#include "app/services/split_exits/local_split_storage.h"
#include "app/services/active_services/get_active_services.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/notifications/scope/notice_origin.h"
#include "app/services/preferences/preferences.h"
#include "app/services/split_exits/local_location_split_config.h"
#include "app/services/split_intent/location_split_request.h"
#include "app/utils/navigation/app_routes.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/settings/location_split/location_split_route.h"
#include "app/widgets/settings/settings_colors.h"
#include "app/widgets/settings/settings_tiles.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/theme/colors.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;

namespace {

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

ui::TextStyle style(ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

// The data object of a split reply; an empty object when it has none.
json::Json dataOf(const json::Json& reply) {
  auto data = reply.find("data");
  return data != reply.end() ? *data : json::Json();
}

// Builds presets only from the objects in the reply's data. A data value that is not an array
// gives an empty list, and other items are skipped: an array of one object, a null and a string
// gives one preset.
std::vector<TrafficPreset> presetsOf(const json::Json& reply) {
  std::vector<TrafficPreset> presets;
  const json::Json list = dataOf(reply);
  if (!list.is_array()) return presets;
  for (const json::Json& item : list) {
    if (item.is_object()) presets.push_back(TrafficPreset::fromJson(item));
  }
  return presets;
}

// Everything the split editor is opened with.
struct EditorInputs {
  LocationSplitConfig config;
  std::vector<TrafficPreset> presets;
  ActiveServiceList services;
};

// Reads the configuration, the presets and the services under the scope; none as soon as the
// check fails. A failed services read is an error with its message.
async::Task<std::optional<EditorInputs>> readEditorInputs(AccountRequestScope scope, CurrencyTest isCurrent) {
  // The scope and the test are by-value parameters, so they live in the coroutine's frame across
  // every wait below. The reads run one after the other, and a test that fails after one of them
  // keeps the next request from being sent.
  EditorInputs inputs;
  async::Task<json::Json> configReading = locationSplitRequest("", scope, isCurrent);
  const json::Json configReply = co_await configReading;
  inputs.config = LocationSplitConfig::fromJson(dataOf(configReply));
  if (!isCurrent()) co_return std::nullopt;
  async::Task<json::Json> presetsReading = locationSplitRequest("/presets", scope, isCurrent);
  const json::Json presetsReply = co_await presetsReading;
  inputs.presets = presetsOf(presetsReply);
  if (!isCurrent()) co_return std::nullopt;
  async::Task<DataOrFailure<ActiveServiceList>> servicesReading =
      getActiveServices({.accountScope = scope, .isCurrent = isCurrent});
  const DataOrFailure<ActiveServiceList> services = co_await servicesReading;
  // Tested before the result is examined, so a services failure that arrives once the data is out
  // of date ends as none rather than as an error shown to the user.
  if (!isCurrent()) co_return std::nullopt;
  if (!services.isSuccess()) throw async::StateError(services.message().value_or(kRoutingUnavailable));
  // A successful read without data counts as an empty list, not as a failure.
  inputs.services = services.data().value_or(ActiveServiceList{});
  co_return inputs;
}

// State of the card. The switch shows `_enabled`, the lines under it show `_scheme`, and `_busy`
// blocks a second edit while one runs. Coroutines hold the state by shared pointer, so it can
// outlive its place in the tree; callbacks and currency tests hold it weakly.
class LocationSplitSectionState final : public ui::State<LocationSplitSection> {
 public:
  void initState() override {
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    // A change of account retires the running edit: its reads, its page result and its error
    // belong to the previous session. The weak pointer keeps the listener from prolonging the
    // state's life.
    _accountListener = MyAPI::accountRevision().addListener([weak] {
      if (auto self = mountedSelf(weak)) self->retireEdit();
    });
    loadScheme(self()).ignore();
  }

  void didUpdateWidget(const LocationSplitSection& old) override {
    // A rebuild that passes the same service leaves the running edit and the loaded scheme alone.
    if (old.props.service == props().service) return;
    retireEdit();
    // Cleared before the reload because loadScheme asks enabled(), which then takes the split flag
    // of the new service instead of the value kept for the old one.
    _enabled.reset();
    loadScheme(self()).ignore();
  }

  void dispose() override {
    MyAPI::accountRevision().removeListener(_accountListener);
    // Makes the currency test of an edit still waiting fail, so that its later steps do nothing
    // with this state.
    ++_editGeneration;
    ui::State<LocationSplitSection>::dispose();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    const bool on = enabled();
    std::function<void(bool)> onFlip;
    // While an edit runs the switch gets an empty callback. The row keeps its tap handler, so
    // there it is the `_busy` check in tapRow that ignores the tap.
    if (!_busy) {
      onFlip = [weak](bool value) {
        if (auto self = mountedSelf(weak)) self->startEdit(value);
      };
    }
    const auto openEditor = [weak] {
      if (auto self = mountedSelf(weak)) self->tapRow();
    };
    ui::WidgetList title{ui::Text::create(
        {.data = texts.tr("split_tunneling"), .style = style(KorvelPalette::white, 16, ui::FontWeight::w600)})};
    // The summary stands in for the scheme: it appears until a scheme is loaded and again whenever
    // the scheme is dropped.
    if (!_scheme) {
      title.push_back(ui::SizedBox::create({.height = 4}));
      title.push_back(ui::Text::create({.data = texts.tr("location_split_summary"), .style = style(KorvelPalette::muted, 13)}));
    }
    ui::WidgetList children{ui::GestureDetector::create(
        {.key = key(LocationSplitSection::kRowKey),
         .onTap = openEditor,
         .behavior = ui::HitTestBehavior::opaque,
         .child = ui::Row::create(
             {.children = {SettingsIconBadge::create({.icon = AppIcons::alternateRoute, .color = SettingsColors::blue}),
                           ui::SizedBox::create({.width = 12}),
                           ui::Expanded::create({.child = ui::Column::create(
                                                     {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                      .children = std::move(title)})}),
                           ui::SizedBox::create({.width = 8}),
                           ui::Switch::create({.key = key(LocationSplitSection::kToggleKey),
                                               .value = on,
                                               .onChanged = std::move(onFlip),
                                               .activeColor = SettingsColors::green})}})})};
    if (_scheme) {
      children.push_back(ui::SizedBox::create({.height = 12}));
      children.push_back(SplitSchemeLines::create({.scheme = *_scheme, .presets = _presets}));
    }
    children.push_back(ui::SizedBox::create({.height = 8}));
    children.push_back(ui::Row::create(
        {.children = {ui::TextButton::create(
             {.key = key(LocationSplitSection::kOpenRoutesKey),
              .onPressed = _busy ? std::function<void()>() : std::function<void()>(openEditor),
              .style = {.foregroundColor = SettingsColors::blue},
              .child = ui::Row::create(
                  {.mainAxisSize = ui::MainAxisSize::min,
                   .children = {ui::Icon::create({.icon = AppIcons::alternateRoute, .size = 18}),
                                ui::SizedBox::create({.width = 6}),
                                ui::Text::create({.data = texts.tr("location_split_routes"),
                                                  .style = ui::TextStyle{.fontFamily = KorvelPalette::kFontFamily,
                                                                         .fontSize = 14,
                                                                         .fontWeight = ui::FontWeight::w600}})}})})}}));
    if (_busy) {
      children.push_back(ui::SizedBox::create({.height = 8}));
      children.push_back(ui::LinearProgressIndicator::create(
          {.color = KorvelPalette::accent, .backgroundColor = SettingsColors::badgeFill, .minHeight = 2}));
    }
    // The tests run again on each build, so an error kept in the fields disappears from the card
    // once its session or its edit is no longer current, even if nothing has cleared it.
    if (_error && _errorOrigin && _errorOrigin->isCurrent() && (!_errorCheck || _errorCheck())) {
      // Copied for the lambda below, which may be called after `_errorCheck` has been cleared or
      // replaced by a later edit.
      const CurrencyTest check = _errorCheck;
      children.push_back(ui::SizedBox::create({.height = 8}));
      children.push_back(BodySimpleText::create(
          {.key = key(LocationSplitSection::kErrorKeyPrefix + std::to_string(_editGeneration)),
           .text = *_error,
           .color = ui::Colors::redAccent,
           .fontSize = 13,
           .noticeOrigin = _errorOrigin,
           .relevanceTest = [check]() -> std::optional<bool> {
             if (!check) return std::nullopt;
             return check();
           }}));
    }
    return SettingsSectionCard::create({.key = key(LocationSplitSection::kCardKey), .children = std::move(children)});
  }

 private:
  const LocationSplitSectionProps& props() const { return widget().props; }
  std::shared_ptr<LocationSplitSectionState> self() {
    return std::static_pointer_cast<LocationSplitSectionState>(shared_from_this());
  }
  // Turns a weak pointer into the state, or null when the state is gone or no longer mounted. The
  // cast is unchecked, so the pointer must come from an instance of this class.
  static std::shared_ptr<LocationSplitSectionState> mountedSelf(const std::weak_ptr<ui::StateBase>& weak) {
    auto state = std::static_pointer_cast<LocationSplitSectionState>(weak.lock());
    return state && state->mounted() ? state : nullptr;
  }
  std::string serviceId() const { return props().service ? props().service->id() : std::string(); }
  bool ruAutoPairEntry() const { return props().service && props().service->isRuAutoPairEntry(); }
  // Taken from the service's split flag until a load or an edit says otherwise.
  bool enabled() {
    if (!_enabled) _enabled = props().service && props().service->splitTunneling();
    return *_enabled;
  }

  // Drops what a running edit would still do and shows no error.
  void retireEdit() {
    setState([&] {
      // Raising the generation is what stops the edit: its currency test fails at the next check.
      // Since the edit then also skips its own final reset of `_busy`, the flag has to be cleared
      // here.
      ++_editGeneration;
      _busy = false;
      _error.reset();
      _errorOrigin.reset();
      _errorCheck = nullptr;
    });
  }

  void tapRow() {
    if (_busy) return;
    // With the split off, a tap asks for it to be switched on for this service; with it on, the
    // editor opens on the configuration as it stands. A tap therefore does not switch the split
    // off, which takes the switch.
    edit(self(), enabled() ? std::nullopt : std::optional<bool>(true)).ignore();
  }
  void startEdit(bool value) {
    if (_busy) return;
    edit(self(), value).ignore();
  }

  // A currency test that holds while this section shows the service and `generation` of
  // `counter` is unchanged.
  CurrencyTest currentWhile(int LocationSplitSectionState::*counter, int generation) {
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    const std::string id = serviceId();
    return [weak, counter, generation, id] {
      auto self = mountedSelf(weak);
      return self && (*self).*counter == generation && self->serviceId() == id;
    };
  }

  // ---- the scheme under the switch

  static async::Task<> loadScheme(std::shared_ptr<LocationSplitSectionState> self) {
    if (!self->props().service) co_return;
    const ActiveServicePtr service = self->props().service;
    const std::string id = service->id();
    try {
      async::Future<std::shared_ptr<Preferences>> gettingPrefs = Preferences::getInstance();
      const std::shared_ptr<Preferences> prefs = co_await gettingPrefs;
      // Preferences arrive after a wait, during which the section may have been removed or given
      // another service. No generation has been taken yet, so the two conditions are checked
      // directly.
      if (!self->mounted() || self->serviceId() != id) co_return;
      const std::string owner = MyAPI::_accessTokenOwner(MyAPI::accessToken);
      std::optional<LocationSplitConfig> local;
      if (prefs && isSplitTunnelPerDeviceOnly(*prefs, owner)) local = readLocalLocationSplitConfig(*prefs, owner);
      if (local) {
        // A configuration kept on the device decides by its entry. With entry "a" and this service
        // "b", the split is off here and the scheme is dropped without any request. An auto pair
        // entry goes on, because it has a scheme to show even when it is not the configured entry.
        if (local->entryServiceId != id && !service->isRuAutoPairEntry()) {
          self->setState([&] {
            self->_enabled = false;
            self->_scheme.reset();
          });
          co_return;
        }
        self->setState([&] { self->_enabled = local->entryServiceId == id; });
      } else if (!self->enabled() && !service->isRuAutoPairEntry()) {
        if (self->_scheme) self->setState([&] { self->_scheme.reset(); });
        co_return;
      }
      // Raising the counter makes an earlier load that is still waiting fail its test, so its
      // slower replies cannot overwrite the result of this one.
      const int generation = ++self->_loadGeneration;
      const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
      const CurrencyTest current = self->currentWhile(&LocationSplitSectionState::_loadGeneration, generation);
      // The device configuration comes first, then the one adopted after a save. Either spares the
      // request below, but only if its entry is this service; otherwise the backend's
      // configuration replaces it.
      std::optional<LocationSplitConfig> working = local ? local : SplitMissingExitsWatch::instance().adoptedConfig();
      std::vector<TrafficPreset> presets;
      if (local || self->enabled()) {
        if (!working || working->entryServiceId != id) {
          async::Task<json::Json> reading = locationSplitRequest("", scope, current);
          const json::Json reply = co_await reading;
          if (!current()) co_return;
          working = LocationSplitConfig::fromJson(dataOf(reply));
        }
        async::Task<json::Json> presetsReading = locationSplitRequest("/presets", scope, current);
        const json::Json presetsReply = co_await presetsReading;
        if (!current()) co_return;
        // The configuration's own presets come first and the library's follow, in one list for the
        // scheme lines.
        presets = working->presets;
        for (TrafficPreset& preset : presetsOf(presetsReply)) presets.push_back(std::move(preset));
      }
      async::Task<DataOrFailure<ActiveServiceList>> servicesReading = getActiveServices({});
      const DataOrFailure<ActiveServiceList> services = co_await servicesReading;
      if (!current()) co_return;
      // When the services cannot be read, the scheme is still worked out, from a list holding this
      // service alone.
      const ActiveServiceList list =
          services.isSuccess() && services.data() ? *services.data() : ActiveServiceList{service};
      std::optional<SplitExits> scheme = splitExitsOf(*service, list, working);
      // The scheme and its presets change in one step, so a build does not pair a new scheme with
      // the presets of an old one.
      self->setState([&] {
        self->_scheme = std::move(scheme);
        self->_presets = std::move(presets);
      });
    } catch (...) {
      // A scheme that cannot be read leaves the one shown.
    }
  }

  // ---- an edit: the editor opened with the split switched on, off or as it is

  static async::Task<> edit(std::shared_ptr<LocationSplitSectionState> self, std::optional<bool> wish) {
    // Captured before the first wait, so that the reads, the page and a possible error all belong
    // to the account that was current at the tap.
    const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
    const NoticeOrigin origin = NoticeOrigin::capture();
    const int generation = ++self->_editGeneration;
    const std::string id = self->serviceId();
    const CurrencyTest shown = self->currentWhile(&LocationSplitSectionState::_editGeneration, generation);
    const CurrencyTest current = [shown, scope] { return shown() && scope.isCurrent(); };
    if (!current()) co_return;
    self->setState([&] {
      self->_busy = true;
      self->_error.reset();
      self->_errorOrigin.reset();
      self->_errorCheck = nullptr;
    });
    std::exception_ptr failure;
    try {
      async::Task<std::optional<EditorInputs>> reading = readEditorInputs(scope, current);
      std::optional<EditorInputs> inputs = co_await reading;
      if (inputs && current()) {
        // Kept before the wish alters the entry, since the page needs both. If the backend has "a"
        // and the user switches on "b", the page edits "b" while the saved entry remains "a".
        const std::string previousEntry = inputs->config.entryServiceId;
        if (wish == true) inputs->config.entryServiceId = id;
        // Switching off clears the entry only when it is this service; an entry that names another
        // service is left in place.
        if (wish == false && inputs->config.entryServiceId == id) inputs->config.entryServiceId.clear();
        async::Future<std::optional<LocationSplitConfig>> editing = AppRoutes::push<LocationSplitConfig>(
            self->context(), app_route::locationSplit,
            LocationSplitRoute{.accountScope = scope,
                               .isCurrent = current,
                               .onServiceSettingsClosed = self->props().onResult,
                               .settingsServiceId = id,
                               .config = std::move(inputs->config),
                               .savedEntryServiceId = previousEntry,
                               .services = std::move(inputs->services),
                               .presetLibrary = std::move(inputs->presets),
                               .applyLimit = LocationSplitSection::kApplyLimit});
        // The edit stays busy for as long as the page is open, because the wait for its result is
        // part of this coroutine. A page closed without a saved configuration gives none, and the
        // card keeps its state.
        const std::optional<LocationSplitConfig> saved = co_await editing;
        if (saved && current()) {
          // The new state and the adopted configuration must be in place before the reload.
          // loadScheme reads both, and an adopted configuration with this entry is used without
          // asking the backend, so an older one would bring back the scheme from before the save.
          self->setState([&] { self->_enabled = saved->entryServiceId == id; });
          SplitMissingExitsWatch::instance().adoptConfig(*saved);
          loadScheme(self).ignore();
          if (self->props().onChanged) self->props().onChanged();
        }
      }
    } catch (...) {
      failure = std::current_exception();
    }
    // A failure of an edit that is no longer current is dropped, since its message would concern
    // another service, account or attempt.
    if (failure && current()) {
      std::string text = async::messageOf(failure);
      if (text.empty()) text = MyAPI::tr("unexpected_error");
      self->setState([&] {
        self->_error = text;
        self->_errorOrigin = origin;
        self->_errorCheck = current;
      });
    }
    // Tests the generation but not the account scope, so the card leaves its busy state even when
    // the scope ended during the edit. A newer edit has a higher generation, and its busy flag is
    // left alone.
    if (self->mounted() && self->_editGeneration == generation) self->setState([&] { self->_busy = false; });
  }

  toolkit::async::ChangeNotifier::ListenerId _accountListener = 0;
  std::optional<bool> _enabled;
  bool _busy = false;
  // Raised when an edit starts, is retired, or the state is disposed; an edit goes on only while
  // the number it took is still the current one.
  int _editGeneration = 0;
  std::optional<std::string> _error;
  std::optional<NoticeOrigin> _errorOrigin;
  CurrencyTest _errorCheck;
  std::optional<SplitExits> _scheme;
  std::vector<TrafficPreset> _presets;
  int _loadGeneration = 0;
};

}  // namespace

std::shared_ptr<ui::StateBase> LocationSplitSection::createState() const {
  return std::make_shared<LocationSplitSectionState>();
}

// Opens the page without a card: no service id is passed and the configuration goes in unchanged.
// Returns the saved configuration, or none when the test fails, the navigator is gone or the page
// closes without one. Failed reads are not caught here and reach the caller as exceptions.
async::Task<std::optional<LocationSplitConfig>> openLocationSplitRoutes(ui::BuildContext& context,
                                                                        CurrencyTest isCurrent,
                                                                        ServiceSettingsResultCallback onResult,
                                                                        AccountRequestScope scope) {
  // The navigator is held, not the caller's context, which may be gone after the reads.
  ui::NavigatorState& navigator = ui::Navigator::of(context);
  const std::weak_ptr<ui::StateBase> weakNavigator = navigator.weak_from_this();
  // readEditorInputs calls the test without checking that it is set, so an empty one is replaced
  // by a test that holds.
  const CurrencyTest check = isCurrent ? isCurrent : CurrencyTest([] { return true; });
  async::Task<std::optional<EditorInputs>> reading = readEditorInputs(scope, check);
  std::optional<EditorInputs> inputs = co_await reading;
  if (!inputs) co_return std::nullopt;
  auto held = std::static_pointer_cast<ui::NavigatorState>(weakNavigator.lock());
  // The last check before pushing: the navigator may have been unmounted, or the data gone out of
  // date, while the reads ran.
  if (!held || !held->mounted() || !check()) co_return std::nullopt;
  const std::string previousEntry = inputs->config.entryServiceId;
  async::Future<std::optional<LocationSplitConfig>> editing = held->pushFor<LocationSplitConfig>(
      AppRoutes::route(app_route::locationSplit, LocationSplitRoute{.accountScope = scope,
                                                                    .isCurrent = check,
                                                                    .onServiceSettingsClosed = std::move(onResult),
                                                                    .config = std::move(inputs->config),
                                                                    .savedEntryServiceId = previousEntry,
                                                                    .services = std::move(inputs->services),
                                                                    .presetLibrary = std::move(inputs->presets),
                                                                    .applyLimit = LocationSplitSection::kApplyLimit}));
  // Lets go of the navigator before the long wait, so this coroutine does not keep it alive while
  // the page is open.
  held.reset();
  const std::optional<LocationSplitConfig> saved = co_await editing;
  co_return saved;
}

}  // namespace korvel::app
