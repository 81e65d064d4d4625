#include "native/draxo/core/draxo2/handshake/limits.h"

#include <algorithm>

namespace korvel::core::draxo2 {

bool Limits::has(std::string_view name) const {
  return std::find(Features.begin(), Features.end(), name) != Features.end();
}

}  // namespace korvel::core::draxo2
