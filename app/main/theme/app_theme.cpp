/*
 * Builds one dark theme on first use and shares it: withAppTheme puts it above a subtree together
 * with the default text style, and hasAppTheme recognises it there by comparing theme data.
 */
#include "app/main/theme/app_theme.h"

#include <string>
#include <utility>
#include <vector>

#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/material/theme/theme.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/text/default_text_style.h"

namespace korvel::app {

namespace ui = toolkit::ui;

const ui::ThemeData& appThemeData() {
  // Initialised once, on the first call, so the reference handed out stays valid for later callers
  // and they share one object.
  static const ui::ThemeData theme = [] {
    ui::ThemeData t = ui::ThemeData::fromSeed(ui::Color(kAppThemeSeed), ui::Brightness::dark, KorvelPalette::kFontFamily);
    // Screens paint the page base colour under their background; so does everything the
    // toolkit fills behind a page.
    t.scaffoldBackgroundColor = KorvelPalette::base;
    return t;
  }();
  return theme;
}

ui::WidgetPtr withAppTheme(ui::WidgetPtr child) {
  return ui::Theme::create(
      {.data = appThemeData(),
       .child = ui::DefaultTextStyle::create(
           {.style = ui::TextStyle{.color = KorvelPalette::white,
                                   .fontFamily = std::string(KorvelPalette::kFontFamily),
                                   .fontFamilyFallback = std::vector<std::string>{kAppFontFallback}},
            .child = std::move(child)})});
}

bool hasAppTheme(ui::BuildContext& context) {
  const ui::Theme* theme = context.dependOnInheritedWidgetOfExactType<ui::Theme>();
  // No Theme above gives false, and so does one holding other data.
  return theme != nullptr && theme->props.data == appThemeData();
}

}  // namespace korvel::app
