#pragma once

// What the theme and control tests share: the offscreen GUI application, a tester with the
// app's fonts, and a themed page to put controls on.

#include <memory>
#include <string>

#include "platform/toolkit/ui/material/theme/theme.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"

namespace korvel::toolkit::ui::material_testing {

inline KeyRef key(const std::string& name) { return ValueKey<std::string>::make(name); }

inline std::unique_ptr<WidgetTester> makeTester(Size size = Size(400, 720)) {
  text_testing::ensureGuiApplication();
  return std::make_unique<WidgetTester>(
      WidgetTesterOptions{.size = size, .fonts = text_testing::testFontRegistry()});
}

// `child` centred on the theme's background.
inline WidgetPtr themed(WidgetPtr child, ThemeData theme = ThemeData::fromSeed(Color(0xFF3DDC84))) {
  const Color bg = theme.colorScheme.background;
  return Theme::create({.data = std::move(theme),
                        .child = ColoredBox::create({.color = bg, .child = Center::create({.child = std::move(child)})})});
}

}  // namespace korvel::toolkit::ui::material_testing
