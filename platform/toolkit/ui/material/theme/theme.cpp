#include "platform/toolkit/ui/material/theme/theme.h"

namespace korvel::toolkit::ui {

const ThemeData& Theme::of(BuildContext& context) {
  const auto* theme = context.dependOnInheritedWidgetOfExactType<Theme>();
  return theme != nullptr ? theme->props.data : ThemeData::fallback();
}

}  // namespace korvel::toolkit::ui
