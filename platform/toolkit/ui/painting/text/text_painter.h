#pragma once

#include "platform/toolkit/ui/foundation/offset.h"
#include "platform/toolkit/ui/foundation/rect.h"
#include "platform/toolkit/ui/foundation/size.h"
#include "platform/toolkit/ui/foundation/text_direction.h"
#include "platform/toolkit/ui/painting/font_registry.h"
#include "platform/toolkit/ui/painting/text/text_align.h"
#include "platform/toolkit/ui/painting/text/style/text_baseline.h"
#include "platform/toolkit/ui/painting/text/text_box.h"
#include "platform/toolkit/ui/painting/text/text_line_metrics.h"
#include "platform/toolkit/ui/painting/text/style/text_placeholder.h"
#include "platform/toolkit/ui/painting/text/text_position.h"
#include "platform/toolkit/ui/painting/text/style/text_span.h"
#include "platform/toolkit/ui/painting/text/text_strut_style.h"

#include <QGlyphRun>
#include <QList>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace korvel::toolkit::ui {

class Canvas;

// What the painter's width follows when the constraints leave room: the widest the text
// could be on one line (`parent`, the usual choice) or its longest laid-out line.
enum class TextWidthBasis { parent, longestLine };

// Lays out a TextSpan tree into lines (Qt's QTextLayout: shaping, bidi, font fallback) and
// paints it. Settings are changed with the setters; layout() must run after a change before
// any measure is read or the text painted.
//
// Measures are in logical pixels and independent of the device the text is later painted
// on: fonts are resolved for a measuring device (text_measure_device.h) without hinting, so
// a size of 14 is 14 logical pixels.
class TextPainter {
 public:
  TextPainter();
  explicit TextPainter(TextSpan text, TextDirection direction = TextDirection::ltr);
  ~TextPainter();
  TextPainter(TextPainter&&) noexcept;
  TextPainter& operator=(TextPainter&&) noexcept;

  const std::optional<TextSpan>& text() const { return _text; }
  void setText(std::optional<TextSpan> text);
  void setTextAlign(TextAlign align);
  void setTextDirection(TextDirection direction);
  // Multiplies every font size (not letter or word spacing): the user's text size setting.
  void setTextScaleFactor(double factor);
  // At most this many lines; unset allows any number. With an ellipsis and no limit, one line.
  void setMaxLines(std::optional<int> maxLines);
  // The string that ends the last allowed line when the text has more (usually kEllipsis).
  void setEllipsis(std::optional<std::string> ellipsis);
  void setStrutStyle(std::optional<StrutStyle> strut);
  void setTextWidthBasis(TextWidthBasis basis);
  // The registry that names families and fallbacks; unset uses FontRegistry::current().
  void setFontRegistry(std::shared_ptr<const FontRegistry> registry);
  // The sizes of the text's inline boxes, in the order their spans come in the tree; a box
  // without dimensions takes no room.
  void setPlaceholderDimensions(std::vector<PlaceholderDimensions> dimensions);

  TextAlign textAlign() const { return _align; }
  TextDirection textDirection() const { return _direction; }
  double textScaleFactor() const { return _scale; }
  std::optional<int> maxLines() const { return _maxLines; }

  // Breaks the text into lines no wider than maxWidth; the painter's width is then between
  // minWidth and maxWidth. Does nothing when neither settings nor constraints changed.
  void layout(double minWidth = 0, double maxWidth = std::numeric_limits<double>::infinity());

  double width() const;
  double height() const;
  Size size() const { return {width(), height()}; }
  // The widest word (the narrowest the text can be without breaking inside a word).
  double minIntrinsicWidth() const;
  // The width of the text without soft line breaks.
  double maxIntrinsicWidth() const;
  // The text had more lines than maxLines (the rest is not drawn, or ellipsised).
  bool didExceedMaxLines() const;
  // The height of one line in the root span's style: what an empty text field shows.
  double preferredLineHeight() const;
  // From the top to the first line's baseline of that kind.
  double computeDistanceToActualBaseline(TextBaseline baseline) const;
  std::vector<LineMetrics> computeLineMetrics() const;
  // The text as laid out: the input up to the ellipsis, with the ellipsis.
  std::string layoutText() const;

  // Where a caret before `position` goes (its top-left corner); caretPrototype gives the
  // caret's size, used to keep it inside the painter's width at the end of a line.
  Offset getOffsetForCaret(TextPosition position, const Rect& caretPrototype) const;
  // The height of the line holding `position`.
  double getFullHeightForCaret(TextPosition position) const;
  // The position nearest to a point in the painter's coordinates.
  TextPosition getPositionForOffset(Offset offset) const;
  // The boxes that the UTF-16 range [start, end) covers, line by line, in visual order.
  std::vector<TextBox> getBoxesForSelection(int start, int end) const;
  // Where each inline box goes, in the order of the spans. Boxes cut off by maxLines or the
  // ellipsis are missing from the end, so the list may be shorter than the spans.
  std::vector<TextBox> inlinePlaceholderBoxes() const;

  // The shaped glyphs as they are painted with the origin at the painter's top-left: which
  // font (after fallback) drew which glyph ids where.
  QList<QGlyphRun> glyphRuns() const;

  // Draws the laid-out text with its top-left corner at `offset`.
  void paint(Canvas& canvas, Offset offset) const;
  void paint(QPainter& painter, Offset offset) const;

 private:
  struct Layout;
  void markNeedsLayout();
  const Layout& laidOut() const;

  std::optional<TextSpan> _text;
  TextAlign _align = TextAlign::start;
  TextDirection _direction = TextDirection::ltr;
  double _scale = 1.0;
  std::optional<int> _maxLines;
  std::optional<std::string> _ellipsis;
  std::optional<StrutStyle> _strut;
  TextWidthBasis _widthBasis = TextWidthBasis::parent;
  std::shared_ptr<const FontRegistry> _registry;
  std::vector<PlaceholderDimensions> _placeholders;

  std::unique_ptr<Layout> _layout;
  double _lastMinWidth = -1;
  double _lastMaxWidth = -1;
};

// The factor (at most 1) by which a box of size `natural` must shrink, keeping its shape, to
// fit `box`: 1 when it already fits. This is how a label "scaled down to fit" is drawn.
double scaleDownToFit(Size natural, Size box);

// Lays the painter out without a width limit at its current scale and answers
// scaleDownToFit for its size in `box`. The caller paints it scaled by that factor.
double fitTextScale(TextPainter& painter, Size box);

}  // namespace korvel::toolkit::ui
