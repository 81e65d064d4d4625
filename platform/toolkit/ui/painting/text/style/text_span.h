#pragma once

#include "platform/toolkit/ui/painting/text/style/text_placeholder.h"
#include "platform/toolkit/ui/painting/text/style/text_style.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::toolkit::ui {

// How much of a painter's work a change of its text undoes, from least to most.
enum class RenderComparison { identical, metadata, paint, layout };

// A piece of rich text: its own text (UTF-8), then its children in order, all drawn with
// `style` merged over the style inherited from the parent span. A span with a `placeholder`
// is an inline box instead: its text and children are ignored.
struct TextSpan {
  std::string text;
  std::optional<TextStyle> style;
  std::vector<TextSpan> children;
  std::optional<TextPlaceholder> placeholder;

  // All the text of this span and its descendants, in order; an inline box is U+FFFC.
  std::string toPlainText() const;

  // Calls `visit` for every non-empty text of the tree, in order, with the style in force
  // there (the ancestors' styles merged down onto `inherited`). Inline boxes are skipped.
  void visitTextRuns(const TextStyle& inherited,
                     const std::function<void(std::string_view text, const TextStyle& style)>& visit) const;

  // `layout` when the text or anything that moves glyphs changed, `paint` when only colours,
  // decorations or shadows did, `identical` otherwise.
  RenderComparison compareTo(const TextSpan& other) const;

  bool operator==(const TextSpan&) const = default;
};

}  // namespace korvel::toolkit::ui
