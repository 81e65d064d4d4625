#include "platform/toolkit/ui/painting/text/style/text_style.h"

#include <ostream>

namespace korvel::toolkit::ui {
namespace {

template <typename T>
void takeIfSet(std::optional<T>& into, const std::optional<T>& from) {
  if (from) into = from;
}

}  // namespace

TextStyle TextStyle::merge(const TextStyle& other) const {
  TextStyle out = *this;
  takeIfSet(out.color, other.color);
  takeIfSet(out.fontFamily, other.fontFamily);
  takeIfSet(out.fontFamilyFallback, other.fontFamilyFallback);
  takeIfSet(out.fontSize, other.fontSize);
  takeIfSet(out.fontWeight, other.fontWeight);
  takeIfSet(out.fontStyle, other.fontStyle);
  takeIfSet(out.letterSpacing, other.letterSpacing);
  takeIfSet(out.wordSpacing, other.wordSpacing);
  takeIfSet(out.height, other.height);
  takeIfSet(out.decoration, other.decoration);
  takeIfSet(out.decorationColor, other.decorationColor);
  takeIfSet(out.shadows, other.shadows);
  return out;
}

TextStyle TextStyle::withColor(Color c) const {
  TextStyle out = *this;
  out.color = c;
  return out;
}

TextStyle TextStyle::withFontSize(double size) const {
  TextStyle out = *this;
  out.fontSize = size;
  return out;
}

TextStyle TextStyle::withFontWeight(FontWeight weight) const {
  TextStyle out = *this;
  out.fontWeight = weight;
  return out;
}

TextStyle TextStyle::withFontFamily(std::string family) const {
  TextStyle out = *this;
  out.fontFamily = std::move(family);
  return out;
}

TextStyle TextStyle::withHeight(double multiplier) const {
  TextStyle out = *this;
  out.height = multiplier;
  return out;
}

std::ostream& operator<<(std::ostream& out, const TextStyle& style) {
  out << "TextStyle(";
  const char* sep = "";
  auto field = [&](const char* name, const auto& value) {
    out << sep << name << ": " << value;
    sep = ", ";
  };
  if (style.color) field("color", *style.color);
  if (style.fontFamily) field("family", *style.fontFamily);
  if (style.fontSize) field("size", *style.fontSize);
  if (style.fontWeight) field("weight", int(*style.fontWeight));
  if (style.fontStyle) field("italic", *style.fontStyle == FontStyle::italic);
  if (style.letterSpacing) field("letterSpacing", *style.letterSpacing);
  if (style.wordSpacing) field("wordSpacing", *style.wordSpacing);
  if (style.height) field("height", *style.height);
  if (style.decoration) field("decoration", unsigned(*style.decoration));
  if (style.shadows) field("shadows", style.shadows->size());
  return out << ")";
}

}  // namespace korvel::toolkit::ui
