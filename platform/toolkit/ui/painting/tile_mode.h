#pragma once

namespace korvel::toolkit::ui {

// What a gradient shows beyond its first and last stop.
enum class TileMode {
  clamp,     // the end colours continue
  repeated,  // the gradient starts over
  mirror,    // the gradient runs back and forth
  decal,     // transparent outside the gradient's span
};

}  // namespace korvel::toolkit::ui
