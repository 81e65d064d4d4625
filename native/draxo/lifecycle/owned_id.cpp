#include "native/draxo/lifecycle/owned_id.h"

#include <algorithm>

namespace korvel::core::lifecycle {

bool validOwnedID(std::string_view id) {
  return id.size() == 32 &&
         std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace korvel::core::lifecycle
