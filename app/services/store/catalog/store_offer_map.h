#pragma once

// StoreOfferMap: store offers by product id, kept in the order the ids were first set. The
// catalogue's offer maps are read in that order (the list of offers to show follows it), so a
// sorted map would not do.
//
//   StoreOfferMap byId;
//   byId.set(offer.productId(), offer);        // a second set of the id replaces in place
//   if (const StoreOffer* found = byId.find(id)) ...
//   for (const auto& [id, offer] : byId.entries()) ...

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/services/store/offer/store_offer.h"

namespace korvel::app {

class StoreOfferMap {
 public:
  using Entry = std::pair<std::string, StoreOffer>;

  const StoreOffer* find(std::string_view productId) const;
  std::optional<StoreOffer> get(std::string_view productId) const;
  bool contains(std::string_view productId) const { return find(productId) != nullptr; }
  // Adds the id's offer at the end, or replaces the offer of an id already there in place.
  void set(const std::string& productId, StoreOffer offer);

  const std::vector<Entry>& entries() const { return _entries; }
  std::size_t size() const { return _entries.size(); }
  bool empty() const { return _entries.empty(); }

 private:
  std::vector<Entry> _entries;
  std::unordered_map<std::string, std::size_t> _index;
};

}  // namespace korvel::app
