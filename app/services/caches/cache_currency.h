#pragma once

#include <functional>

namespace korvel::app {

// True while an operation may go on; an empty check counts as always current.
using IsCurrent = std::function<bool()>;

inline bool holds(const IsCurrent& isCurrent) { return !isCurrent || isCurrent(); }

}  // namespace korvel::app
