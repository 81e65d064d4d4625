#pragma once

// What the picking page's tests share: probe rows and pick views made short, and the home
// view of a start that is picking.
//
//   NopayPickView pick = searching({single(kDe, true, 40), single(kNl)});
//   NopayHomeView view = picking(pick);

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/engine/view/nopay_home_view.h"

namespace korvel::app::picking_testing {

inline const NopayPlace kDe{"DE", "Germany", "Frankfurt"};
inline const NopayPlace kNl{"NL", "Netherlands", "Amsterdam"};
inline const NopayPlace kFi{"FI", "Finland", "Helsinki"};
inline const NopayPlace kSe{"SE", "Sweden", "Stockholm"};
inline const NopayPlace kPl{"PL", "Poland", "Warsaw"};
inline const NopayPlace kFr{"FR", "France", "Paris"};
inline const NopayPlace kAt{"AT", "Austria", "Vienna"};
inline const NopayPlace kLv{"LV", "Latvia", "Riga"};
inline const NopayPlace kRu{"RU", "Russia", "Moscow"};
inline const NopayPlace kKz{"KZ", "Kazakhstan", "Almaty"};

inline NopayProbeRow single(NopayPlace place, std::optional<bool> ok = std::nullopt,
                            std::optional<std::int64_t> ms = std::nullopt) {
  return {.place = std::move(place), .kind = "single", .ok = ok, .ms = ms};
}
inline NopayProbeRow entryRow(NopayPlace place, std::optional<bool> ok = std::nullopt,
                              std::optional<std::int64_t> ms = std::nullopt) {
  return {.place = std::move(place), .kind = "entry", .ok = ok, .ms = ms};
}

// A pick of the user in Russia over these rows (labelled by their place), nothing decided.
inline NopayPickView searching(const std::vector<NopayProbeRow>& rows) {
  NopayPickView pick;
  pick.homeCountryCode = "RU";
  pick.homeCountryName = "Russia";
  for (const NopayProbeRow& row : rows) pick.probes.emplace_back(row.kind + ":" + row.place.label(), row);
  return pick;
}

// The search over: every row answered, the slowest time noted as the feed notes it.
inline NopayPickView allAnswered(const std::vector<NopayProbeRow>& rows) {
  NopayPickView pick = searching(rows);
  pick.answered = true;
  std::int64_t slowest = 0;
  for (const NopayProbeRow& row : rows) slowest = std::max(slowest, row.ms.value_or(0));
  pick.slowestMs = slowest;
  return pick;
}

// The home view of a start that is picking, with the four general check chips pending.
inline NopayHomeView picking(NopayPickView pick) {
  NopayHomeView view;
  view.stage = NopayHomeStage::picking;
  view.look = NopayTunnelLook::connecting;
  view.homeCountryCode = "RU";
  view.homeCountryName = "Russia";
  for (NopayCheckCategory c : {NopayCheckCategory::foreign, NopayCheckCategory::video, NopayCheckCategory::social,
                               NopayCheckCategory::messenger}) {
    view.chips.push_back({c, NopayChipState::pending});
  }
  view.pick = std::move(pick);
  return view;
}

}  // namespace korvel::app::picking_testing
