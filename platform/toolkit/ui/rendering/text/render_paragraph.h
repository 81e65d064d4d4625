#pragma once

// RenderParagraph: a box showing rich text (a TextSpan tree) through a TextPainter: line
// breaking within the width, at most maxLines lines, an ellipsis on the last line, the
// user's text scale, alignment and reading direction.
//
//   auto label = std::make_shared<RenderParagraph>(TextSpan{.text = "Connect",
//       .style = TextStyle{.fontSize = 16}}, ParagraphSettings{.maxLines = 1,
//       .overflow = TextOverflow::ellipsis});
//
// The box is the text's size within its constraints. Text that does not fit (more lines
// than allowed, or a box smaller than the text) is cut at the box's edge, faded out at the
// end (TextOverflow::fade), ended with "…" (ellipsis), or drawn past the edge (visible).
// Without softWrap the text stays on one line per paragraph, however wide.
// Its baseline is the first line's.
//
// In the semantics tree the paragraph says its plain text (or the semantics label given in
// its place) in its reading direction; it starts no node of its own, so inside a button it
// is the button's label.

#include <memory>
#include <optional>

#include "platform/toolkit/ui/painting/text/text_overflow.h"
#include "platform/toolkit/ui/painting/text/text_painter.h"
#include "platform/toolkit/ui/rendering/box/render_box.h"

namespace korvel::toolkit::ui {

struct ParagraphSettings {
  TextAlign textAlign = TextAlign::start;
  TextDirection textDirection = TextDirection::ltr;
  bool softWrap = true;
  std::optional<int> maxLines;
  TextOverflow overflow = TextOverflow::clip;
  double textScaleFactor = 1.0;
  TextWidthBasis textWidthBasis = TextWidthBasis::parent;
  std::optional<StrutStyle> strutStyle;
  bool operator==(const ParagraphSettings&) const = default;
};

class RenderParagraph final : public RenderBox {
 public:
  explicit RenderParagraph(TextSpan text = {}, ParagraphSettings settings = {},
                           std::shared_ptr<const FontRegistry> fontRegistry = nullptr);
  ~RenderParagraph() override;

  const TextSpan& text() const { return _text; }
  // Lays out again when glyphs move, repaints only when colours or decorations changed.
  void setText(TextSpan text);
  const ParagraphSettings& settings() const { return _settings; }
  void setSettings(const ParagraphSettings& settings);
  void setFontRegistry(std::shared_ptr<const FontRegistry> registry);
  // What readers hear instead of the text (a count read as words); unset: the text.
  const std::optional<std::string>& semanticsLabel() const { return _semanticsLabel; }
  void setSemanticsLabel(std::optional<std::string> label) { _semanticsLabel = std::move(label); }

  // The laid-out painter (for measures: lines, caret positions, glyph runs).
  const TextPainter& textPainter() const { return _painter; }
  // The text as laid out, with the ellipsis when there is one.
  std::string layoutText() const { return _painter.layoutText(); }
  bool didExceedMaxLines() const { return _painter.didExceedMaxLines(); }
  // Whether the text did not fit the box at the last layout.
  bool hasVisualOverflow() const { return _overflowWidth || _overflowHeight; }

  void paint(PaintingContext& context, Offset offset) override;
  void describeSemanticsConfiguration(SemanticsConfiguration& config) const override;

 protected:
  void performLayout() override;
  Size computeDryLayout(const BoxConstraints& constraints) const override;
  double computeMinIntrinsicWidth(double height) const override;
  double computeMaxIntrinsicWidth(double height) const override;
  double computeMinIntrinsicHeight(double width) const override;
  double computeMaxIntrinsicHeight(double width) const override;
  std::optional<double> computeDistanceToActualBaseline(TextBaseline baseline) const override;
  bool hitTestSelf(Offset position) override;
  std::string debugDescribeProperties() const override;

 private:
  void applySettings();
  // Lays the painter out for a box of these width constraints.
  void layoutText(double minWidth, double maxWidth) const;
  void paintFade(Canvas& canvas, Offset offset) const;

  TextSpan _text;
  ParagraphSettings _settings;
  // Intrinsic and dry layout queries lay the painter out too, so it is mutable; the real
  // layout always lays it out again for the constraints it got.
  mutable TextPainter _painter;
  std::optional<std::string> _semanticsLabel;
  bool _overflowWidth = false;
  bool _overflowHeight = false;
};

}  // namespace korvel::toolkit::ui
