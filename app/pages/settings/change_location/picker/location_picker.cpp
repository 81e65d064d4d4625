/*
 * Lets the user choose a country and city from a sorted list or by searching, and keeps the
 * latencies of the offered places measured. The chosen place belongs to the host: a tap only calls
 * onPick, and the new choice comes back through the props in didUpdateWidget. Each build takes the
 * sorted countries from listedFor and feeds them to the country list, the search and the selection
 * block alike. Beside that, measureRtt and refreshEnded run one refresh after another as the
 * country list or the app's lifecycle calls for it.
 */
#include "app/pages/settings/change_location/picker/location_picker.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "app/pages/settings/change_location/picker/location_picker_parts.h"
#include "app/utils/location_search/location_search.h"
#include "app/widgets/korvel_palette.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_opacity.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding_observer.h"
#include "platform/toolkit/ui/widgets/focus/focus.h"
#include "platform/toolkit/ui/widgets/focus/focus_manager.h"
#include "platform/toolkit/ui/widgets/focus/focus_traversal.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/notification/notification.h"
#include "platform/toolkit/ui/widgets/scroll/lists/list_view.h"
#include "platform/toolkit/ui/widgets/scroll/scroll_notification.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace parts = location_picker;

namespace {

constexpr ui::Color kHint{0xFF8A97B3};
constexpr ui::Color kDivider{0xFF2A3A5C};
constexpr ui::Color kFieldFill{0xFF141E33};

ui::KeyRef keyed(const std::string& key) { return ui::ValueKey<std::string>::make(key); }

// Two absent choices are equal, and an absent one differs from any id.
bool sameChoice(const std::optional<std::string>& a, const std::optional<std::string>& b) { return a == b; }

// Holds what is the picker's own: the query, the divider, the open city choice, the pin and the
// running refresh. Callbacks given to rows and to the refresh hold it weakly, so they have to lock
// it before use.
class LocationPickerState final : public ui::State<LocationPicker>, public ui::WidgetsBindingObserver {
 public:
  void initState() override {
    // The country selected at the start is pinned, which puts it first in the list.
    _pinnedCountryId = widget().props.selectedCountryId;
    // Kept for dispose, which has to remove the observer from the same binding it was added to.
    _binding = &ui::WidgetsBinding::of(context());
    _binding->addObserver(this);
    // The rows' latency labels follow the refresher's and the cache's changes themselves
    // (LiveLatencyLabel), so a measurement redraws the rows it concerns, not the whole picker.
    measureRtt();
  }

  void didUpdateWidget(const LocationPicker& old) override {
    const LocationPickerProps& now = widget().props;
    // Only a change of country closes the city choice; another city of the same country leaves it
    // as it was.
    if (!sameChoice(old.props.selectedCountryId, now.selectedCountryId)) {
      _cityChoiceOpen = false;
      // A country tapped in the list keeps the old pin, so the rows do not jump under the pointer.
      // With de pinned, tapping nl sets _pickedCountryId to nl and de stays on top. If the host
      // itself moves to nl, or nl came from a search result, the ids do not match and nl becomes
      // the pin.
      if (!sameChoice(now.selectedCountryId, _pickedCountryId)) _pinnedCountryId = now.selectedCountryId;
    }
    // A tap accounts for the next update only, whether or not the host took the pick, so a later
    // change by the host can move the pin again.
    _pickedCountryId.reset();
    // Compares the shared pointers, not the contents, so a new list object starts a measurement
    // even when its countries are equal.
    if (old.props.countries != now.countries) measureRtt();
  }

  void dispose() override {
    // Removed first, so no lifecycle change reaches a state whose search field is already gone.
    if (_binding) _binding->removeObserver(this);
    _binding = nullptr;
    if (_searchFocus) _searchFocus->dispose();
    _searchFocus.reset();
    _search.reset();
    ui::State<LocationPicker>::dispose();
  }

  void didChangeAppLifecycleState(ui::AppLifecycleState state) override {
    const bool wasActive = _appActive;
    _appActive = state == ui::AppLifecycleState::resumed;
    // Only the step from inactive to active measures. While the app is inactive the running
    // refresh is told to stop, so the latencies may be incomplete on return.
    if (!wasActive && _appActive) measureRtt();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const LocationPickerProps& p = widget().props;
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const std::string language = texts.languageCode();
    // This call also fills _listed, which countryList shares with its rows, so it has to come
    // before the lists are built.
    const std::vector<VpnCountry>& listed = listedFor(language);
    // Trimming only decides which list is shown; the search gets the query as typed. A query of
    // spaces alone shows the country list and no count.
    const std::string trimmed(text::trim(_query));

    ui::WidgetList column;
    if (p.onFindBest) {
      column.push_back(parts::bestLocationCard(texts, language, p.bestResult, p.onFindBest));
      column.push_back(ui::SizedBox::create({.height = 12}));
    }
    column.push_back(searchField(texts));

    std::vector<LocationPair> results;
    if (!trimmed.empty()) {
      // Searches the listed countries only, so a country without a default city does not turn up
      // in the results either.
      results = searchLocations(listed, _query, language);
      column.push_back(ui::Padding::create(
          {.padding = ui::EdgeInsets::only({.top = 8}),
           .child = ui::Semantics::create(
               {.liveRegion = true,
                .child = ui::Text::create({.data = texts.tr("location_search_count",
                                                            {{"count", std::to_string(results.size())}}),
                                           .style = ui::TextStyle{.color = kHint,
                                                                  .fontFamily = KorvelPalette::kFontFamily,
                                                                  .fontSize = 12}})})}));
    }
    // The line keeps its one pixel of height while invisible, so the list does not shift when it
    // fades in.
    column.push_back(ui::Padding::create(
        {.padding = ui::EdgeInsets::only({.top = 8}),
         .child = ui::AnimatedOpacity::create({.opacity = _scrolled ? 1.0 : 0.0,
                                               .duration = std::chrono::milliseconds(180),
                                               .child = ui::Container::create({.color = kDivider, .height = 1})})}));
    // The list takes whatever height the other parts leave, so the picker has to be given a
    // bounded height.
    column.push_back(ui::Expanded::create({.child = trimmed.empty() ? countryList(context, listed, language)
                                                                    : resultList(texts, std::move(results), language)}));
    // There is no block while nothing is chosen or the choice is not among the listed countries.
    if (ui::WidgetPtr block = selection(texts, listed, language)) column.push_back(std::move(block));

    return ui::Align::create(
        {.alignment = ui::Alignment::topCenter,
         .child = ui::ConstrainedBox::create(
             {.constraints = ui::BoxConstraints{.maxWidth = LocationPicker::kMaxWidth},
              .child = ui::Column::create(
                  {.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(column)})})});
  }

 private:
  std::shared_ptr<LocationPickerState> self() {
    return std::static_pointer_cast<LocationPickerState>(shared_from_this());
  }

  // The listed countries, worked out again only when what they depend on changed.
  const std::vector<VpnCountry>& listedFor(const std::string& language) {
    const LocationPickerCountries& countries = widget().props.countries;
    // The order depends on exactly these: the list object, the pin and the language of the names.
    // A new input that affects the order has to be compared here too, or the old rows stay.
    if (!_listed || _listedFrom != countries || _listedPin != _pinnedCountryId || _listedLanguage != language) {
      // A new vector is made instead of changing the old one, because rows already built still
      // point into it. A null list counts as an empty one.
      _listed = std::make_shared<const std::vector<VpnCountry>>(LocationPicker::listedCountries(
          countries ? *countries : std::vector<VpnCountry>{}, _pinnedCountryId, language));
      _listedFrom = countries;
      _listedPin = _pinnedCountryId;
      _listedLanguage = language;
    }
    return *_listed;
  }

  ui::WidgetPtr searchField(const toolkit::l10n::Localizations& texts) {
    std::weak_ptr<LocationPickerState> weak = self();
    ui::WidgetPtr clear;
    // Tests the untrimmed query, so the button is there to remove spaces as well.
    if (!_query.empty()) {
      clear = ui::IconButton::create({.key = keyed(parts::kSearchClearKey),
                                      .icon = ui::Icons::close,
                                      .onPressed = [weak] {
                                        if (auto state = weak.lock()) state->clearSearch();
                                      },
                                      .iconSize = 20,
                                      .color = kHint,
                                      .tooltip = texts.tr("location_search_clear")});
    }
    ui::WidgetPtr field = ui::TextField::create(
        {.key = keyed(parts::kSearchKey),
         .controller = _search,
         .focusNode = _searchFocus,
         .decoration = {.hintText = texts.tr("location_search_placeholder"),
                        .prefixIcon = ui::Icons::search,
                        .suffixIcon = std::move(clear),
                        .fillColor = kFieldFill,
                        .borderRadius = ui::BorderRadius::circular(14)},
         .autocorrect = false,
         .enableSuggestions = false,
         .textInputAction = ui::TextInputAction::search,
         .onChanged = [weak](const std::string& text) {
           if (auto state = weak.lock(); state && state->mounted()) {
             // The divider is hidden along with the new text; the next scroll notification sets it
             // from the list's real offset.
             state->setState([&] {
               state->_query = text;
               state->_scrolled = false;
             });
           }
         }});
    // Arrow keys leave the field for the control above or below, unless an input method is
    // composing text there.
    return ui::Focus::create({.onKeyEvent = [weak](ui::FocusNode& node, const ui::KeyEvent& event) {
                                auto state = weak.lock();
                                if (!state) return ui::KeyEventResult::ignored;
                                return state->arrowKey(node, event);
                              },
                              .skipTraversal = true,
                              .child = std::move(field)});
  }

  ui::KeyEventResult arrowKey(ui::FocusNode& node, const ui::KeyEvent& event) {
    // Held keys count too, while a key release is passed on, so one press does not move the focus
    // twice.
    if (!event.isDown() && !event.isRepeat()) return ui::KeyEventResult::ignored;
    const bool down = event.logicalKey == ui::LogicalKey::arrowDown;
    if (!down && event.logicalKey != ui::LogicalKey::arrowUp) return ui::KeyEventResult::ignored;
    // Composing: the arrows belong to the input method, and no other handler (the app's focus
    // shortcuts) may take them either.
    if (_search->value().composing) return ui::KeyEventResult::skipRemainingHandlers;
    ui::FocusManager* manager = node.manager();
    if (!manager) return ui::KeyEventResult::ignored;
    const bool moved =
        ui::FocusTraversal::inDirection(*manager, down ? ui::TraversalDirection::down : ui::TraversalDirection::up);
    // When there is nothing in that direction the key stays unhandled and other handlers may still
    // use it.
    return moved ? ui::KeyEventResult::handled : ui::KeyEventResult::ignored;
  }

  // Only the list's own vertical scrolling counts, not that of anything nested in it.
  bool onScroll(ui::ScrollNotification& n) {
    if (n.depth != 0 || n.metrics.axis() != ui::Axis::vertical) return false;
    // An offset of 12 shows the divider and 0 hides it. Scrolling on from 12 to 300 changes
    // nothing, so only crossing the top causes a rebuild.
    const bool scrolled = n.metrics.extentBefore() > 0;
    if (scrolled != _scrolled) setState([&] { _scrolled = scrolled; });
    // False lets the notification travel on to listeners further up.
    return false;
  }

  ui::WidgetPtr countryList(ui::BuildContext& context, const std::vector<VpnCountry>& listed, const std::string& language) {
    const LocationPickerProps& p = widget().props;
    // At 1.15 the badge keeps its normal form; at 1.2 it is compact.
    const bool compactBadge = ui::MediaQuery::textScaleFactorOf(context) > 1.15;
    std::weak_ptr<LocationPickerState> weak = self();
    // The rows read the listed countries of this build (kept until they change).
    std::shared_ptr<const std::vector<VpnCountry>> rows = _listed;
    (void)listed;
    ui::WidgetPtr list = ui::ListView::create(
        {.key = keyed("location-country-list"),
         .padding = ui::EdgeInsets::only({.top = 4, .bottom = 8}),
         .itemCount = static_cast<int>(rows->size()),
         .itemBuilder = [weak, rows, language, compactBadge, selected = p.selectedCountryId,
                         label = p.latencyLabel](ui::BuildContext&, int index) -> ui::WidgetPtr {
           // Points at one element but shares ownership of the whole vector, so the row keeps its
           // country alive without copying it.
           std::shared_ptr<const VpnCountry> country(rows, &(*rows)[static_cast<std::size_t>(index)]);
           // Worked out before country is moved into the row's props, after which the pointer
           // would be null.
           const bool isSelected = selected && *selected == country->id;
           return parts::countryRow({.country = std::move(country),
                                     .language = language,
                                     .selected = isSelected,
                                     .compactBadge = compactBadge,
                                     .label = label,
                                     .onTap = [weak, rows, index] {
                                       // The index goes into the vector the row was built from, so
                                       // a tap picks the country shown even if the list has been
                                       // sorted anew since.
                                       if (auto state = weak.lock(); state && state->mounted()) {
                                         state->pickCountry((*rows)[static_cast<std::size_t>(index)]);
                                       }
                                     }});
         }});
    return ui::NotificationListener<ui::ScrollNotification>::create(
        {.onNotification = [weak](ui::ScrollNotification& n) {
           auto state = weak.lock();
           return state && state->mounted() ? state->onScroll(n) : false;
         },
         .child = std::move(list)});
  }

  ui::WidgetPtr resultList(const toolkit::l10n::Localizations& texts, std::vector<LocationPair> found,
                           const std::string& language) {
    std::weak_ptr<LocationPickerState> weak = self();
    // No match gives a view that can clear the search in place of an empty list.
    if (found.empty()) {
      return parts::emptySearch(texts, [weak] {
        if (auto state = weak.lock(); state && state->mounted()) state->clearSearch();
      });
    }
    const LocationPickerProps& p = widget().props;
    // The item builder runs after this method has returned, so the results move into a vector that
    // the builder and the rows own together.
    auto rows = std::make_shared<const std::vector<LocationPair>>(std::move(found));
    ui::WidgetPtr list = ui::ListView::create(
        {.key = keyed("location-result-list"),
         .padding = ui::EdgeInsets::only({.top = 4, .bottom = 8}),
         .itemCount = static_cast<int>(rows->size()),
         .itemBuilder = [weak, rows, language, country = p.selectedCountryId, city = p.selectedCityId,
                         label = p.latencyLabel](ui::BuildContext&, int index) -> ui::WidgetPtr {
           std::shared_ptr<const LocationPair> pair(rows, &(*rows)[static_cast<std::size_t>(index)]);
           // A city id counts only together with its country's id, and without a complete choice
           // no result is marked.
           const bool isSelected = country && city && *country == pair->country.id && *city == pair->city.id;
           return parts::resultRow({.pair = std::move(pair),
                                    .language = language,
                                    .selected = isSelected,
                                    .label = label,
                                    .onTap = [weak, rows, index] {
                                      if (auto state = weak.lock(); state && state->mounted()) {
                                        state->pickResult((*rows)[static_cast<std::size_t>(index)]);
                                      }
                                    }});
         }});
    return ui::NotificationListener<ui::ScrollNotification>::create(
        {.onNotification = [weak](ui::ScrollNotification& n) {
           auto state = weak.lock();
           if (!state || !state->mounted()) return false;
           // Dragging the results puts the keyboard away.
           if (auto* start = dynamic_cast<ui::ScrollStartNotification*>(&n); start && start->dragDetails && n.depth == 0) {
             state->_searchFocus->unfocus();
           }
           return state->onScroll(n);
         },
         .child = std::move(list)});
  }

  ui::WidgetPtr selection(const toolkit::l10n::Localizations& texts, const std::vector<VpnCountry>& listed,
                          const std::string& language) {
    const LocationPickerProps& p = widget().props;
    if (!p.selectedCountryId || !p.selectedCityId) return nullptr;
    // Looks in the listed countries, so a chosen country that the list leaves out gets no block.
    const auto country = std::find_if(listed.begin(), listed.end(),
                                      [&](const VpnCountry& c) { return c.id == *p.selectedCountryId; });
    if (country == listed.end()) return nullptr;
    std::vector<VpnCity> cities = sortedCities(*country, language);
    const auto city =
        std::find_if(cities.begin(), cities.end(), [&](const VpnCity& c) { return c.id == *p.selectedCityId; });
    if (city == cities.end()) return nullptr;
    std::weak_ptr<LocationPickerState> weak = self();
    auto picked = std::make_shared<const VpnCountry>(*country);
    // Copied before cities is moved into the block below, because the iterator points into that
    // vector.
    auto chosen = std::make_shared<const VpnCity>(*city);
    return parts::selectionBlock(texts, {.country = picked,
                                         .city = chosen,
                                         .cities = std::move(cities),
                                         .language = language,
                                         .cityChoiceOpen = _cityChoiceOpen,
                                         .latencyLabel = p.latencyLabel,
                                         .onOpenCityChoice = [weak] {
                                           if (auto state = weak.lock(); state && state->mounted()) {
                                             state->setState([&] { state->_cityChoiceOpen = true; });
                                           }
                                         },
                                         .onPickCity = [weak, picked](const VpnCity& option) {
                                           auto state = weak.lock();
                                           // The city choice stays open after a pick here, so
                                           // cities can be tried one after another. It closes when
                                           // a country row or a search result is picked, or when
                                           // the selected country changes.
                                           if (state && state->mounted() && state->widget().props.onPick) {
                                             state->widget().props.onPick(*picked, option);
                                           }
                                         }});
  }

  static std::vector<VpnCity> sortedCities(const VpnCountry& country, const std::string& language) {
    // Each name is worked out once and sorted along with its city, rather than asked for in every
    // comparison.
    std::vector<std::pair<std::string, VpnCity>> named;
    for (VpnCity& city : country.cities()) {
      std::string name = city.displayName(language);
      named.emplace_back(std::move(name), std::move(city));
    }
    // Names compare as plain strings, byte by byte, and cities with equal names keep the order the
    // country gave them.
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<VpnCity> cities;
    cities.reserve(named.size());
    for (auto& entry : named) cities.push_back(std::move(entry.second));
    return cities;
  }

  void pickCountry(const VpnCountry& country) {
    const std::optional<VpnCity> city = country.defaultCity();
    // A pick always needs a city, so a country without a default one cannot be chosen by its row.
    // The list leaves such countries out already.
    if (!city) return;
    setState([&] {
      // Has to be set before onPick, since the host's answer arrives in didUpdateWidget, which
      // reads it to decide about the pin.
      _pickedCountryId = country.id;
      _cityChoiceOpen = false;
    });
    if (widget().props.onPick) widget().props.onPick(country, *city);
  }

  void pickResult(const LocationPair& pair) {
    // Putting the focus away closes the keyboard, while the query and its results stay as they
    // are.
    _searchFocus->unfocus();
    // _pickedCountryId is left unset on purpose here: the picked country may be far down the list,
    // and as the new pin it moves to the top.
    setState([&] { _cityChoiceOpen = false; });
    if (widget().props.onPick) widget().props.onPick(pair.country, pair.city);
  }

  void clearSearch() {
    // Empties the field's own text; _query is a separate copy and is cleared below, which is what
    // brings the country list back.
    _search->clear();
    setState([&] {
      _query.clear();
      _scrolled = false;
    });
  }

  // One latency refresh at a time; a request during one makes exactly one more after it.
  void measureRtt() {
    const LocationPickerProps& p = widget().props;
    // Without a probe factory the picker measures nothing and shows what the label function
    // already knows.
    if (!p.probeFactory) return;
    // _measuringList doubles as the busy mark: it is set from the start of a refresh until
    // refreshEnded.
    if (_measuringList) {
      _remeasure = true;
      return;
    }
    // This run covers the requests made so far, so only those made from here on call for another.
    _remeasure = false;
    const LocationPickerCountries measured = p.countries ? p.countries : std::make_shared<const std::vector<VpnCountry>>();
    // Set before the refresh starts, so that even one that completes at once finds the mark to
    // clear.
    _measuringList = measured;
    LocationProbeHandle probe = p.probeFactory();
    std::weak_ptr<LocationPickerState> weak = self();
    // Answers false once the picker is gone or the app is inactive, which lets the refresher end
    // early.
    std::function<bool()> keepGoing = [weak] {
      auto state = weak.lock();
      return state && state->mounted() && state->_appActive;
    };
    toolkit::async::Task<int> refreshing = PickerRttRefresher::refresh(*measured, std::move(keepGoing), probe.probe);
    refreshing.future().onComplete([weak, probe, measured](const toolkit::async::Future<int>&) {
      // Closed before the state is looked at, so the probe is released even when the picker was
      // removed during the refresh.
      if (probe.close) probe.close();
      auto state = weak.lock();
      if (!state || !state->mounted()) return;
      state->refreshEnded(measured);
    });
  }

  void refreshEnded(const LocationPickerCountries& measured) {
    // Cleared first, or the measureRtt call below would take the ended refresh for a running one.
    _measuringList.reset();
    const LocationPickerProps& p = widget().props;
    // The host hears only about the list it still shows. If it swapped list A for B during the
    // run, A ends without a callback and B is measured next.
    if (p.countries == measured && p.onLatencyRefreshed) p.onLatencyRefreshed();
    // The host's callback may have removed or updated the picker, so both mounted and the props
    // are read again from here on.
    if (!mounted()) return;
    // Nothing follows while the app is inactive; coming back to the foreground starts the next
    // measurement.
    if (_appActive && (_remeasure || widget().props.countries != measured)) measureRtt();
  }

  // The text as typed, spaces included.
  std::string _query;
  std::shared_ptr<ui::TextEditingController> _search = std::make_shared<ui::TextEditingController>();
  ui::FocusNodePtr _searchFocus = std::make_shared<ui::FocusNode>();
  bool _cityChoiceOpen = false;
  bool _scrolled = false;
  // Taken as active until the first lifecycle change says otherwise, so the measurement in
  // initState can run.
  bool _appActive = true;
  // The country held at the top of the list, which need not be the selected one.
  std::optional<std::string> _pinnedCountryId;
  // The country last tapped in the list, kept until the next widget update.
  std::optional<std::string> _pickedCountryId;
  LocationPickerCountries _measuringList;
  // A request came in while a refresh was running.
  bool _remeasure = false;
  ui::WidgetsBinding* _binding = nullptr;

  // The sorted list, followed by the three inputs it was made from; listedFor sets all four
  // together.
  std::shared_ptr<const std::vector<VpnCountry>> _listed;
  LocationPickerCountries _listedFrom;
  std::optional<std::string> _listedPin;
  std::string _listedLanguage;
};

}  // namespace

std::shared_ptr<ui::StateBase> LocationPicker::createState() const { return std::make_shared<LocationPickerState>(); }

// Sorts the pinned country first, then the recommended ones, then the rest, each group by its name
// in the given language. It keeps no state, so equal arguments give an equal list.
std::vector<VpnCountry> LocationPicker::listedCountries(const std::vector<VpnCountry>& countries,
                                                        const std::optional<std::string>& pinnedCountryId,
                                                        const std::string& language) {
  struct Entry {
    int rank;
    std::string name;
    // Points into the caller's list, which outlives the entries; sorting moves these small
    // records, and countries are copied only once at the end.
    const VpnCountry* country;
  };
  std::vector<Entry> entries;
  entries.reserve(countries.size());
  for (const VpnCountry& country : countries) {
    // Without a default city there would be nothing to pick when the row is tapped.
    if (!country.defaultCity()) continue;
    // The pin wins over a recommendation. With nl pinned, de recommended, and Austria and France
    // plain, the ranks are 0, 1, 2 and 2, so the order is nl, de, Austria, France. A pinned id
    // that is not in the list changes nothing.
    const int rank = pinnedCountryId && country.id == *pinnedCountryId ? 0 : country.recommended ? 1 : 2;
    entries.push_back({rank, country.displayName(language), &country});
  }
  // Countries with the same rank and name keep the order they came in.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    return a.name < b.name;
  });
  std::vector<VpnCountry> listed;
  listed.reserve(entries.size());
  for (const Entry& e : entries) listed.push_back(*e.country);
  return listed;
}

}  // namespace korvel::app
