#pragma once

// The look the trouble-shooter page's views share: the colours that carry a state, the two
// text colours, the card surface, and `t`, the text style every text of the page is set in.
//
//   ui::Text::create({.data = texts.tr("autofix_title"), .style = t(20, {.weight = ui::FontWeight::w700})});
//   ui::Icon::create({.icon = ..., .color = kSuccess});
//   t(12, {.color = kSecondaryText})             // a caption

#include <optional>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/painting/text/style/font_weight.h"
#include "platform/toolkit/ui/painting/text/style/text_style.h"

namespace korvel::app::autofix_page {

// The five colour roles. Every state-carrying colour of the page is one of these.
// Ok glyphs, passed chips, the done heading, finished connectors.
inline constexpr toolkit::ui::Color kSuccess{0xFF6FD39B};
// Warn glyphs, the heading of a failed or stuck diagnosis.
inline constexpr toolkit::ui::Color kWarning{0xFFF2C94C};
// Fail glyphs, failed chips.
inline constexpr toolkit::ui::Color kFailure{0xFFF06B6B};
// Running glyphs and notes, the heading while diagnosing, links.
inline constexpr toolkit::ui::Color kAccent{0xFF597CFF};
// Pending and skipped glyphs, titles of pending rows, skipped notes.
inline constexpr toolkit::ui::Color kMuted{0xFF55688F};

// Captions and the heading's sub-lines.
inline constexpr toolkit::ui::Color kSecondaryText{0xFF8FA6D1};
// Running text.
inline constexpr toolkit::ui::Color kBodyText{0xFFD7E2F5};

// The page's cards: a dark translucent ground with a faint border.
inline constexpr toolkit::ui::Color kCardSurface{0xCC121C31};
inline constexpr toolkit::ui::Color kCardBorder{0x26FFFFFF};
inline constexpr double kCardRadius = 16;

struct TextOptions {
  toolkit::ui::Color color{0xFFFFFFFF};
  double height = 1.35;
  std::optional<double> letterSpacing;
  std::optional<toolkit::ui::FontWeight> weight;
};

// A text style of `size` logical pixels in "Raleway".
toolkit::ui::TextStyle t(double size, TextOptions options = {});

}  // namespace korvel::app::autofix_page
