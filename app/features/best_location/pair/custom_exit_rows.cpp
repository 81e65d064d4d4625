/*
 * Edits the caller's vector of custom exit rows in place and turns rows and measured locations
 * into picker items. Rows are addressed by id because their positions shift when one is removed.
 * The country picker reads the other rows to hide what they chose, while the exit picker's keys
 * are package ids that outcomeLocation resolves back to a location.
 */
#include "app/features/best_location/pair/custom_exit_rows.h"

#include <algorithm>

#include "app/features/best_location/pair/location_texts.h"

namespace korvel::app {

// An id is unique only among the rows present. Ids 1 and 3 give 4, leaving the gap, but once row 3
// is removed the next row is 3 again, so an id must not be kept past its row.
int nextRowId(const std::vector<CustomExitRow>& rows) {
  int largest = 0;
  for (const CustomExitRow& row : rows) largest = std::max(largest, row.id);
  return largest + 1;
}

int addCustomExitRow(std::vector<CustomExitRow>& rows, std::optional<std::string> exitPackageId) {
  const int id = nextRowId(rows);
  // Appending may move the whole vector, so a pointer from findCustomExitRow does not survive it.
  rows.push_back(CustomExitRow{.id = id, .countryCode = std::nullopt, .exitPackageId = std::move(exitPackageId)});
  return id;
}

// An unknown id changes nothing.
void removeCustomExitRow(std::vector<CustomExitRow>& rows, int id) {
  std::erase_if(rows, [id](const CustomExitRow& row) { return row.id == id; });
}

// The pointer leads into the vector itself, so edits through it change the row; it holds only
// until rows are added or removed.
CustomExitRow* findCustomExitRow(std::vector<CustomExitRow>& rows, int id) {
  const auto it = std::find_if(rows.begin(), rows.end(), [id](const CustomExitRow& row) { return row.id == id; });
  return it == rows.end() ? nullptr : &*it;
}

std::vector<PickSheetItem> ruleCountryItems(const std::vector<CustomExitRow>& rows, int rowId,
                                            const std::vector<RuleCountry>& ruleCountries,
                                            const std::optional<std::string>& excludedHomeCode) {
  std::set<std::string> used;
  for (const CustomExitRow& row : rows) {
    // The row's own choice stays on offer: with row 1 on DE and row 2 on FR, the picker for row 1
    // lists DE but not FR. Rows still without a country block nothing.
    if (row.id != rowId && row.countryCode) used.insert(*row.countryCode);
  }
  std::vector<PickSheetItem> items;
  for (const RuleCountry& country : ruleCountries) {
    if (used.contains(country.code)) continue;
    // Codes are compared exactly, so a home code in another case would not be left out.
    if (excludedHomeCode && country.code == *excludedHomeCode) continue;
    items.push_back(PickSheetItem{.flag = country.code, .key = country.code, .label = country.name});
  }
  return items;
}

std::vector<PickSheetItem> exitLocationItems(const BestLocationResult& outcome,
                                             const std::optional<std::string>& entryPackageId,
                                             const std::set<std::string>& owned,
                                             const toolkit::l10n::Localizations& texts, const std::string& language) {
  std::vector<PickSheetItem> items;
  for (const LocationLatency& location : outcome.entries) {
    std::optional<std::string> note;
    // The entry is tested first, so a location that is both the entry and owned carries the entry
    // note. Either way it remains in the list.
    if (entryPackageId && location.package.id == *entryPackageId) {
      note = texts.tr("best_location_custom_is_entry");
    } else if (owned.contains(location.package.id)) {
      note = texts.tr("best_location_already_yours");
    }
    items.push_back(PickSheetItem{.flag = location.country.flag,
                                  .key = location.package.id,
                                  .label = locationLabel(location, language),
                                  .note = std::move(note),
                                  .right = latencyText(location, texts),
                                  .rightColor = latencyColour(location)});
  }
  return items;
}

// Answers a copy, which stays valid when the outcome changes. No id and an id the outcome lacks
// both give an empty result, so a row whose exit is gone looks like one with no exit chosen.
std::optional<LocationLatency> outcomeLocation(const BestLocationResult& outcome,
                                               const std::optional<std::string>& packageId) {
  if (!packageId) return std::nullopt;
  const auto it = std::find_if(outcome.entries.begin(), outcome.entries.end(),
                               [&](const LocationLatency& e) { return e.package.id == *packageId; });
  if (it == outcome.entries.end()) return std::nullopt;
  return *it;
}

}  // namespace korvel::app
