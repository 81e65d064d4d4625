#pragma once

// What the location picker is drawn from (private to the picker's folder): the
// best-location card, the country and search result rows, the empty search result and the
// selection block with its city choice. Each takes what it shows as arguments; the picker's
// state decides what to show.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/location_pair.h"
#include "app/pages/settings/change_location/picker/location_picker.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app::location_picker {

// The control keys of the picker.
inline constexpr const char* kFindBestKey = "find-best-location";
inline constexpr const char* kSearchKey = "location-search";
inline constexpr const char* kSearchClearKey = "location-search-clear";
inline constexpr const char* kSelectedCountryKey = "selected-country";
inline constexpr const char* kSelectedCityKey = "selected-city";
inline constexpr const char* kChangeKey = "location-change";
inline constexpr const char* kCityChoiceKey = "city-choice";
inline constexpr const char* kRuOkNoteKey = "location-ru-ok-note";
inline constexpr const char* kRuWarningNoteKey = "location-ru-warning-note";

std::string countryRowKey(const VpnCountry& country);
std::string resultRowKey(const VpnCountry& country, const VpnCity& city);
std::string cityItemKey(const VpnCountry& country, const VpnCity& city);

// The line under the best-location card's title.
std::string findBestHint(const std::optional<LocationLatency>& best, const toolkit::l10n::Localizations& texts,
                         const std::string& language);

toolkit::ui::WidgetPtr bestLocationCard(const toolkit::l10n::Localizations& texts, const std::string& language,
                                        const std::optional<LocationLatency>& best, std::function<void()> onTap);

// The label (when given) and the icon at the end of a row.
toolkit::ui::WidgetPtr withInfo(toolkit::ui::WidgetPtr label, toolkit::ui::WidgetPtr icon);

// What stands at the end of a row: the latency label of `label` (when given, kept current by
// the row) and the mark.
toolkit::ui::WidgetPtr rowEnd(const LocationLatencyLabel& label, std::shared_ptr<const VpnCountry> country,
                              std::shared_ptr<const VpnCity> city, toolkit::ui::WidgetPtr mark);

struct CountryRowArgs {
  // Shared with the list the row is built from.
  std::shared_ptr<const VpnCountry> country;
  std::string language;
  bool selected = false;
  // A text scale above 1.15: the recommended badge keeps to one line.
  bool compactBadge = false;
  LocationLatencyLabel label;
  std::function<void()> onTap;
};
toolkit::ui::WidgetPtr countryRow(CountryRowArgs args);

struct ResultRowArgs {
  // Shared with the list the row is built from.
  std::shared_ptr<const LocationPair> pair;
  std::string language;
  bool selected = false;
  LocationLatencyLabel label;
  std::function<void()> onTap;
};
toolkit::ui::WidgetPtr resultRow(ResultRowArgs args);

// A search without results: the message and the reset button.
toolkit::ui::WidgetPtr emptySearch(const toolkit::l10n::Localizations& texts, std::function<void()> onReset);

struct SelectionArgs {
  std::shared_ptr<const VpnCountry> country;
  std::shared_ptr<const VpnCity> city;
  // The country's cities in display-name order.
  std::vector<VpnCity> cities;
  std::string language;
  bool cityChoiceOpen = false;
  LocationLatencyLabel latencyLabel;
  std::function<void()> onOpenCityChoice;
  std::function<void(const VpnCity&)> onPickCity;
};
toolkit::ui::WidgetPtr selectionBlock(const toolkit::l10n::Localizations& texts, SelectionArgs args);

}  // namespace korvel::app::location_picker
