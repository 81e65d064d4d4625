#pragma once

// Editing the custom exit rows of a pair route in place (the rows live in the controller, so
// they survive a closed page), and the items the row pickers offer.
//
//   addCustomExitRow(controller.customExitRows(), route.exit->package.id);   // id: nextRowId
//   removeCustomExitRow(controller.customExitRows(), row.id);
//   auto items = ruleCountryItems(rows, row.id, ruleCountries, excludedHome);
//   auto exits = exitLocationItems(outcome, entry.package.id, owned, texts, language);
//
// Turning rows into CustomExit values is customExitsOf (pair_route.h).

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/features/best_location/controller/custom_exit.h"
#include "app/features/best_location/controller/location_latency.h"
#include "app/features/best_location/pair/pick_sheet.h"
#include "app/features/best_location/setup/best_location_setup.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

// The largest id among the rows plus one (1 without rows).
int nextRowId(const std::vector<CustomExitRow>& rows);

// Appends a row with the next id, no country and the given exit; answers its id.
int addCustomExitRow(std::vector<CustomExitRow>& rows, std::optional<std::string> exitPackageId);

// Removes every row with the id.
void removeCustomExitRow(std::vector<CustomExitRow>& rows, int id);

// The row with the id; null when there is none.
CustomExitRow* findCustomExitRow(std::vector<CustomExitRow>& rows, int id);

// The country picker's items for the row `rowId`: the rule countries in their order, less
// the codes the other rows chose and the excluded home code (upper case; none when the home
// country is not left out); flag and key the code, label the name.
std::vector<PickSheetItem> ruleCountryItems(const std::vector<CustomExitRow>& rows, int rowId,
                                            const std::vector<RuleCountry>& ruleCountries,
                                            const std::optional<std::string>& excludedHomeCode);

// The exit picker's items: every location of the outcome in its order, answered or not; the
// note says "best_location_custom_is_entry" for the entry and "best_location_already_yours"
// for an owned location; on the right the latency text in its colour.
std::vector<PickSheetItem> exitLocationItems(const BestLocationResult& outcome,
                                             const std::optional<std::string>& entryPackageId,
                                             const std::set<std::string>& owned,
                                             const toolkit::l10n::Localizations& texts, const std::string& language);

// The location of the outcome with the package id, if any.
std::optional<LocationLatency> outcomeLocation(const BestLocationResult& outcome,
                                               const std::optional<std::string>& packageId);

}  // namespace korvel::app
