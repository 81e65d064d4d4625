#pragma once

// Rows for the scrolling tests: n coloured boxes of one extent, keyed "<prefix><i>".

#include <string>

#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::toolkit::ui::scroll_test {

inline KeyRef key(const std::string& name) { return ValueKey<std::string>::make(name); }

inline WidgetList rows(int count, double extent, const std::string& prefix = "row-", bool horizontal = false) {
  WidgetList list;
  for (int i = 0; i < count; ++i) {
    auto box = ColoredBox::create({.key = key(prefix + std::to_string(i)),
                                   .color = Color(i % 2 == 0 ? 0xFF3060A0 : 0xFFA06030)});
    list.push_back(horizontal ? SizedBox::create({.width = extent, .child = box})
                              : SizedBox::create({.height = extent, .child = box}));
  }
  return list;
}

}  // namespace korvel::toolkit::ui::scroll_test
