#pragma once

namespace korvel::toolkit::ui {

// Whether the platform (or a theme) is light or dark.
enum class Brightness { light, dark };

}  // namespace korvel::toolkit::ui
