#pragma once

// The rules of a one-time purchase of several locations: the places of its slots (the
// locations already picked first, then the extra choices of the further slots), how many
// still lack a place, the extra choices cut to a new quantity, and the largest one-time
// quantity a store sells. Pure, generic over the place type.
//
//   std::vector<std::optional<Place>> places = oneTimeSlotPlaces(picked, 4, extras, fallback);
//   if (oneTimeSlotsMissing(places) > 0) ... "one_time_slots_missing" ...
//   std::vector<Place> sent = oneTimeOrderLocations(picked, 4, extras, fallback);

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace korvel::app {

// The most one-time locations of a personal tariff in one order.
inline constexpr int kOneTimeMaxQuantity = 20;

// The places of `quantity` slots: the picked locations (else the fallback alone) cut to the
// quantity, then one extra choice per further slot (none where a slot has no place yet).
// Empty for a quantity of 1 or less, or without picked locations and fallback.
template <class Place>
std::vector<std::optional<Place>> oneTimeSlotPlaces(const std::vector<Place>& picked, int quantity,
                                                    const std::vector<std::optional<Place>>& extras,
                                                    const std::optional<Place>& fallback) {
  std::vector<Place> base = picked;
  if (base.empty() && fallback) base.push_back(*fallback);
  std::vector<std::optional<Place>> places;
  if (quantity <= 1 || base.empty()) return places;
  const std::size_t wanted = static_cast<std::size_t>(quantity);
  for (std::size_t i = 0; i < base.size() && i < wanted; ++i) places.emplace_back(base[i]);
  for (std::size_t i = 0; base.size() + i < wanted; ++i) {
    places.push_back(i < extras.size() ? extras[i] : std::nullopt);
  }
  return places;
}

// The places to send with the order: every slot's place, or empty while a slot lacks one
// (the order then carries no list of places).
template <class Place>
std::vector<Place> oneTimeOrderLocations(const std::vector<Place>& picked, int quantity,
                                         const std::vector<std::optional<Place>>& extras,
                                         const std::optional<Place>& fallback) {
  const std::vector<std::optional<Place>> places = oneTimeSlotPlaces(picked, quantity, extras, fallback);
  std::vector<Place> locations;
  for (const std::optional<Place>& place : places) {
    if (!place) return {};
    locations.push_back(*place);
  }
  return locations;
}

template <class Place>
int oneTimeSlotsMissing(const std::vector<std::optional<Place>>& places) {
  return static_cast<int>(std::count_if(places.begin(), places.end(), [](const auto& p) { return !p.has_value(); }));
}

// The extra choices for a new quantity: one per slot beyond the picked ones (a picked count
// below 1 counts as 1); a shorter list is not padded.
template <class Choice>
std::vector<Choice> oneTimeExtrasFor(const std::vector<Choice>& extras, int pickedCount, int quantity) {
  const int needed = quantity - std::max(pickedCount, 1);
  if (needed < 1) return {};
  if (static_cast<std::size_t>(needed) < extras.size()) {
    return std::vector<Choice>(extras.begin(), extras.begin() + needed);
  }
  return extras;
}

// The largest quantity from `limit` down to 2 that the store sells one-time; 1 when none.
inline int storeOneTimeMaxQuantity(int limit, const std::function<bool(int)>& offered) {
  for (int q = limit; q >= 2; --q) {
    if (offered && offered(q)) return q;
  }
  return 1;
}

}  // namespace korvel::app
