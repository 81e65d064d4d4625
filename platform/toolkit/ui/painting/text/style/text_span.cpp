#include "platform/toolkit/ui/painting/text/style/text_span.h"

#include <algorithm>

namespace korvel::toolkit::ui {
namespace {

void appendPlainText(const TextSpan& span, std::string& out) {
  if (span.placeholder) {
    out += "\uFFFC";
    return;
  }
  out += span.text;
  for (const TextSpan& child : span.children) appendPlainText(child, out);
}

// Whether two styles place glyphs identically (they may still differ in how they paint).
bool sameLayout(const std::optional<TextStyle>& a, const std::optional<TextStyle>& b) {
  const TextStyle x = a.value_or(TextStyle{});
  const TextStyle y = b.value_or(TextStyle{});
  return x.fontFamily == y.fontFamily && x.fontFamilyFallback == y.fontFamilyFallback &&
         x.fontSize == y.fontSize && x.fontWeight == y.fontWeight && x.fontStyle == y.fontStyle &&
         x.letterSpacing == y.letterSpacing && x.wordSpacing == y.wordSpacing && x.height == y.height;
}

}  // namespace

std::string TextSpan::toPlainText() const {
  std::string out;
  appendPlainText(*this, out);
  return out;
}

void TextSpan::visitTextRuns(
    const TextStyle& inherited,
    const std::function<void(std::string_view text, const TextStyle& style)>& visit) const {
  if (placeholder) return;
  const TextStyle own = style ? inherited.merge(*style) : inherited;
  if (!text.empty()) visit(text, own);
  for (const TextSpan& child : children) child.visitTextRuns(own, visit);
}

RenderComparison TextSpan::compareTo(const TextSpan& other) const {
  if (text != other.text || children.size() != other.children.size() || placeholder != other.placeholder ||
      !sameLayout(style, other.style)) {
    return RenderComparison::layout;
  }
  RenderComparison result = style == other.style ? RenderComparison::identical : RenderComparison::paint;
  for (std::size_t i = 0; i < children.size(); ++i) {
    result = std::max(result, children[i].compareTo(other.children[i]));
    if (result == RenderComparison::layout) break;
  }
  return result;
}

}  // namespace korvel::toolkit::ui
