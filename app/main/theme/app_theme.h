#pragma once

// The app's one look, for the start-up gate, its recovery screen and the application root
// alike: the toolkit's design with a colour scheme grown from deep purple in its dark form,
// the app's typeface with the Arabic family behind it for the characters it lacks, white
// text, and the page base colour behind every screen.
//
//   return withAppTheme(screen);            // Theme and default text style above `screen`
//   const ThemeData& theme = Theme::of(ctx);  // below it: appThemeData()

#include <cstdint>

#include "platform/toolkit/ui/material/theme/theme_data.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

inline constexpr std::uint32_t kAppThemeSeed = 0xFF673AB7;  // deep purple
inline constexpr const char* kAppFontFallback = "NotoSansArabic";

const toolkit::ui::ThemeData& appThemeData();

// `child` under the app's theme and its default text style.
toolkit::ui::WidgetPtr withAppTheme(toolkit::ui::WidgetPtr child);

// Whether the app's theme lies above `context` (a screen that can be shown on its own,
// before the root exists, brings it along only when it does not).
bool hasAppTheme(toolkit::ui::BuildContext& context);

}  // namespace korvel::app
