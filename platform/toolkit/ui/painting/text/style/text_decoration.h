#pragma once

namespace korvel::toolkit::ui {

// Lines drawn with the glyphs; a set of flags that combine with |.
enum class TextDecoration : unsigned {
  none = 0,
  underline = 1u << 0,
  overline = 1u << 1,
  lineThrough = 1u << 2,
};

constexpr TextDecoration operator|(TextDecoration a, TextDecoration b) {
  return TextDecoration(unsigned(a) | unsigned(b));
}
constexpr bool hasDecoration(TextDecoration set, TextDecoration flag) {
  return (unsigned(set) & unsigned(flag)) != 0;
}

}  // namespace korvel::toolkit::ui
