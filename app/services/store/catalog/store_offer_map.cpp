/*
 * Keeps entries in a vector for their order and a hash index from id to position; entries are
 * never removed, so positions stay valid.
 */
#include "app/services/store/catalog/store_offer_map.h"

namespace korvel::app {

const StoreOffer* StoreOfferMap::find(std::string_view productId) const {
  const auto found = _index.find(std::string(productId));
  // The pointer leads into the vector, so adding a new id may invalidate it.
  return found == _index.end() ? nullptr : &_entries[found->second].second;
}

std::optional<StoreOffer> StoreOfferMap::get(std::string_view productId) const {
  const StoreOffer* found = find(productId);
  if (found == nullptr) return std::nullopt;
  return *found;
}

void StoreOfferMap::set(const std::string& productId, StoreOffer offer) {
  const auto [at, added] = _index.try_emplace(productId, _entries.size());
  if (added) {
    _entries.emplace_back(productId, std::move(offer));
  } else {
    _entries[at->second].second = std::move(offer);
  }
}

}  // namespace korvel::app
