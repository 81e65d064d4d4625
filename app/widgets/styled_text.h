#pragma once

// styledText: a text in one colour, size and weight, the plain label most pages draw.
//
//   column.push_back(styledText(texts.tr("gift_title"), KorvelPalette::white, 20, ui::FontWeight::w700));

#include <string>
#include <utility>

#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

inline toolkit::ui::WidgetPtr styledText(std::string data, toolkit::ui::Color color, double size,
                                         toolkit::ui::FontWeight weight = toolkit::ui::FontWeight::w400,
                                         toolkit::ui::TextAlign align = toolkit::ui::TextAlign::start,
                                         toolkit::ui::KeyRef key = nullptr) {
  return toolkit::ui::Text::create(
      {.key = std::move(key),
       .data = std::move(data),
       .style = toolkit::ui::TextStyle{.color = color, .fontSize = size, .fontWeight = weight},
       .textAlign = align});
}

}  // namespace korvel::app
