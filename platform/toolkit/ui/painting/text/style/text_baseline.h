#pragma once

namespace korvel::toolkit::ui {

// The horizontal line glyphs stand on: the alphabetic one (Latin, Arabic) or the ideographic
// one (the bottom of CJK glyphs, at the descent).
enum class TextBaseline { alphabetic, ideographic };

}  // namespace korvel::toolkit::ui
