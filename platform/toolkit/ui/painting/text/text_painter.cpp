#include "platform/toolkit/ui/painting/text/text_painter.h"

#include "platform/toolkit/ui/foundation/qt_text.h"
#include "platform/toolkit/ui/painting/canvas.h"
#include "platform/toolkit/ui/painting/text/text_glyph_shadows.h"
#include "platform/toolkit/ui/painting/text/text_layout_cache.h"
#include "platform/toolkit/ui/painting/text/text_measure_device.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <functional>

namespace korvel::toolkit::ui {
namespace {

// QTextLayout measures in fixed point; a line this wide never wraps and stays representable.
constexpr double kUnbounded = 1e6;
// Widths and heights are rounded up so that a box sized to them never makes the text wrap
// or clip again; this much float noise above a whole pixel does not count as a pixel more.
constexpr double kRoundingSlack = 1e-4;

double ceilMeasure(double v) { return std::ceil(v - kRoundingSlack); }

double finiteWidth(double w) { return std::isfinite(w) ? std::min(w, kUnbounded) : kUnbounded; }

// One styled stretch of the laid-out text, with everything needed to shape and measure it.
struct Run {
  int start = 0;
  int length = 0;
  TextStyle style;  // complete: every field the painter reads is set
  QFont font;
  double ascent = 0;      // line box above the baseline, after the style's line height
  double descent = 0;     // line box below the baseline
  double fontAscent = 0;  // the font's own ascent
  // For an inline box: its index among the boxes, how it sits and its dimensions.
  int placeholder = -1;
  TextPlaceholder placement;
  PlaceholderDimensions dimensions;
};

// An inline box is a zero-width space widened by letter spacing to the box's width: a
// character that allows a line break after it and draws nothing.
constexpr char16_t kPlaceholderChar = u'\u200B';

struct VerticalMetrics {
  double ascent = 0;
  double descent = 0;
  double fontAscent = 0;
};

TextStyle defaultStyle() {
  TextStyle style;
  style.color = Color(0xFF000000);
  style.fontSize = 14;
  style.fontWeight = FontWeight::normal;
  style.fontStyle = FontStyle::normal;
  style.decoration = TextDecoration::none;
  return style;
}

QStringList familyChain(const TextStyle& style, const FontRegistry* registry) {
  const std::vector<std::string> noFallbacks;
  const std::vector<std::string>& fallbacks = style.fontFamilyFallback ? *style.fontFamilyFallback : noFallbacks;
  if (registry != nullptr) return registry->familyChain(style.fontFamily, fallbacks);
  QStringList chain;
  chain.push_back(style.fontFamily ? QString::fromStdString(*style.fontFamily) : QGuiApplication::font().family());
  for (const std::string& f : fallbacks) chain.push_back(QString::fromStdString(f));
  return chain;
}

QFont makeFont(const TextStyle& style, double scale, const FontRegistry* registry) {
  QFont font;
  font.setFamilies(familyChain(style, registry));
  // Sized in points for the measuring device, since points may be fractional and pixels not.
  font.setPointSizeF(std::max(*style.fontSize * scale, 0.01) * 72.0 / textMeasureDpi());
  font.setWeight(QFont::Weight(int(style.fontWeight.value_or(FontWeight::normal))));
  font.setItalic(style.fontStyle == FontStyle::italic);
  if (style.letterSpacing) font.setLetterSpacing(QFont::AbsoluteSpacing, *style.letterSpacing);
  if (style.wordSpacing) font.setWordSpacing(*style.wordSpacing);
  const TextDecoration decoration = style.decoration.value_or(TextDecoration::none);
  font.setUnderline(hasDecoration(decoration, TextDecoration::underline));
  font.setOverline(hasDecoration(decoration, TextDecoration::overline));
  font.setStrikeOut(hasDecoration(decoration, TextDecoration::lineThrough));
  // Unhinted outlines scale linearly, so a measure does not depend on the size of a pixel.
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

// The line box a font gives: its ascent and descent, or, with a line height, that many font
// sizes split in the font's own ascent-to-descent proportion.
VerticalMetrics verticalMetrics(const QFont& font, double fontSize, std::optional<double> height) {
  const QFontMetricsF metrics(font, &textMeasureDevice());
  const double ascent = metrics.ascent();
  const double descent = metrics.descent();
  if (!height || ascent + descent <= 0) return {ascent, descent, ascent};
  const double total = *height * fontSize;
  const double up = total * ascent / (ascent + descent);
  return {up, total - up, ascent};
}

Run makeRun(int start, int length, const TextStyle& style, double scale, const FontRegistry* registry) {
  Run run{start, length, style, makeFont(style, scale, registry)};
  const VerticalMetrics m = verticalMetrics(run.font, *style.fontSize * scale, style.height);
  run.ascent = m.ascent;
  run.descent = m.descent;
  run.fontAscent = m.fontAscent;
  return run;
}

Run makePlaceholderRun(int start, int index, const TextPlaceholder& placement, const PlaceholderDimensions& dimensions,
                       const TextStyle& style, double scale, const FontRegistry* registry) {
  TextStyle plain = style;
  plain.decoration = TextDecoration::none;  // no underline through a box
  plain.letterSpacing.reset();
  plain.shadows.reset();
  Run run = makeRun(start, 1, plain, scale, registry);
  run.placeholder = index;
  run.placement = placement;
  run.dimensions = dimensions;
  // The character's own advance is normally zero, but a font may give it one.
  QTextLayout probe(QString(QChar(kPlaceholderChar)), run.font, &textMeasureDevice());
  QTextOption option;
  option.setUseDesignMetrics(true);
  probe.setTextOption(option);
  probe.beginLayout();
  QTextLine line = probe.createLine();
  line.setLineWidth(kUnbounded);
  probe.endLayout();
  run.font.setLetterSpacing(QFont::AbsoluteSpacing, std::max(dimensions.size.width, 0.0) - line.naturalTextWidth());
  return run;
}

// Where an inline box reaches above and below the baseline of a line whose text has `text`.
VerticalMetrics placeholderExtent(const Run& run, const VerticalMetrics& text) {
  const double h = std::max(run.dimensions.size.height, 0.0);
  double up = h;
  switch (run.placement.alignment) {
    case PlaceholderAlignment::baseline: up = run.dimensions.baselineOffset.value_or(h); break;
    case PlaceholderAlignment::aboveBaseline: up = h; break;
    case PlaceholderAlignment::belowBaseline: up = 0; break;
    case PlaceholderAlignment::top: up = text.ascent; break;
    case PlaceholderAlignment::bottom: up = h - text.descent; break;
    case PlaceholderAlignment::middle: up = h / 2 + (text.ascent - text.descent) / 2; break;
  }
  return {up, h - up, up};
}

std::unique_ptr<QTextLayout> makeQtLayout(const QString& text, const std::vector<Run>& runs, const QFont& baseFont,
                                          TextDirection direction, QTextOption::WrapMode wrap, bool justify) {
  auto layout = std::make_unique<QTextLayout>(text, runs.empty() ? baseFont : runs.front().font, &textMeasureDevice());
  QTextOption option;
  option.setTextDirection(isLeftToRight(direction) ? Qt::LeftToRight : Qt::RightToLeft);
  option.setWrapMode(wrap);
  option.setUseDesignMetrics(true);
  // Lines are placed by the painter itself (alignment needs the final width); Qt keeps
  // glyphs at the left of each line except when it justifies them.
  option.setAlignment(justify ? Qt::AlignJustify : (Qt::AlignLeft | Qt::AlignAbsolute));
  layout->setTextOption(option);
  QList<QTextLayout::FormatRange> formats;
  for (const Run& run : runs) {
    QTextCharFormat format;
    format.setFont(run.font, QTextCharFormat::FontPropertiesAll);
    format.setForeground(QBrush(run.placeholder >= 0 ? QColor(Qt::transparent) : run.style.color->toQColor()));
    if (run.style.decorationColor) format.setUnderlineColor(run.style.decorationColor->toQColor());
    formats.push_back({run.start, run.length, format});
  }
  layout->setFormats(formats);
  layout->setCacheEnabled(true);
  return layout;
}

// The runs cut to [from, to), moved so that `from` is 0.
std::vector<Run> sliceRuns(const std::vector<Run>& runs, int from, int to) {
  std::vector<Run> out;
  for (const Run& run : runs) {
    const int s = std::max(run.start, from);
    const int e = std::min(run.start + run.length, to);
    if (s >= e) continue;
    Run piece = run;
    piece.start = s - from;
    piece.length = e - s;
    out.push_back(std::move(piece));
  }
  return out;
}

const Run* runAt(const std::vector<Run>& runs, int position) {
  for (const Run& run : runs) {
    if (position >= run.start && position < run.start + run.length) return &run;
  }
  return runs.empty() ? nullptr : &runs.back();
}

// Breaks lines at `width`, at most `maxCount`; answers whether text was left over.
bool breakLines(QTextLayout& layout, double width, std::optional<int> maxCount) {
  layout.beginLayout();
  int count = 0;
  int end = 0;
  while (!maxCount || count < *maxCount) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    end = line.textStart() + line.textLength();
    ++count;
  }
  layout.endLayout();
  return maxCount && count == *maxCount && end < layout.text().size();
}

double widestLine(QTextLayout& layout) {
  double widest = 0;
  for (int i = 0; i < layout.lineCount(); ++i) widest = std::max(widest, layout.lineAt(i).naturalTextWidth());
  return widest;
}

bool isTrailingSpace(QChar c) { return c.isSpace() || c == QChar::LineSeparator; }

}  // namespace

// Everything layout() computes. The content part (runs, intrinsic widths) depends only on
// the text and the font settings; the rest on the constraints as well. Shared through the
// layout cache once complete, so nothing changes it after (but the intrinsic width measured
// on first request).
struct LaidOutText {
  QString source;  // the whole text, line feeds as Qt's line separator
  std::vector<Run> sourceRuns;
  QFont rootFont;
  VerticalMetrics rootMetrics;
  std::optional<VerticalMetrics> strutMetrics;
  // Measured on first request: most painters are never asked.
  mutable std::optional<double> minIntrinsic;
  double maxIntrinsic = 0;

  QString text;  // what is laid out: the source, or its start and the ellipsis
  std::vector<Run> runs;
  std::unique_ptr<QTextLayout> qt;
  std::vector<LineMetrics> lines;
  std::vector<TextBox> placeholderBoxes;  // in span order: lines run in text order
  double width = 0;
  double height = 0;
  bool exceeded = false;
  int cut = -1;  // where the ellipsis replaced the rest, or -1
};

// A painter's hold on its layout: the shared result, and whether its content part still
// fits the painter's settings.
struct TextPainter::Layout {
  bool contentValid = false;
  std::shared_ptr<const LaidOutText> result;
};

TextPainter::TextPainter() = default;

TextPainter::TextPainter(TextSpan text, TextDirection direction) : _text(std::move(text)), _direction(direction) {}

TextPainter::~TextPainter() = default;
TextPainter::TextPainter(TextPainter&&) noexcept = default;
TextPainter& TextPainter::operator=(TextPainter&&) noexcept = default;

void TextPainter::markNeedsLayout() {
  if (_layout) _layout->contentValid = false;
  _lastMaxWidth = -1;
}

void TextPainter::setText(std::optional<TextSpan> text) {
  if (text == _text) return;
  _text = std::move(text);
  markNeedsLayout();
}

void TextPainter::setTextAlign(TextAlign align) {
  if (align == _align) return;
  _align = align;
  _lastMaxWidth = -1;
}

void TextPainter::setTextDirection(TextDirection direction) {
  if (direction == _direction) return;
  _direction = direction;
  markNeedsLayout();
}

void TextPainter::setTextScaleFactor(double factor) {
  if (factor == _scale) return;
  _scale = factor;
  markNeedsLayout();
}

void TextPainter::setMaxLines(std::optional<int> maxLines) {
  if (maxLines && *maxLines < 1) maxLines = 1;  // no limit of zero lines: one line stays visible
  if (maxLines == _maxLines) return;
  _maxLines = maxLines;
  _lastMaxWidth = -1;
}

void TextPainter::setEllipsis(std::optional<std::string> ellipsis) {
  if (ellipsis && ellipsis->empty()) ellipsis.reset();
  if (ellipsis == _ellipsis) return;
  _ellipsis = std::move(ellipsis);
  _lastMaxWidth = -1;
}

void TextPainter::setStrutStyle(std::optional<StrutStyle> strut) {
  if (strut == _strut) return;
  _strut = std::move(strut);
  markNeedsLayout();
}

void TextPainter::setTextWidthBasis(TextWidthBasis basis) {
  if (basis == _widthBasis) return;
  _widthBasis = basis;
  _lastMaxWidth = -1;
}

void TextPainter::setFontRegistry(std::shared_ptr<const FontRegistry> registry) {
  if (registry == _registry) return;
  _registry = std::move(registry);
  markNeedsLayout();
}

void TextPainter::setPlaceholderDimensions(std::vector<PlaceholderDimensions> dimensions) {
  if (dimensions == _placeholders) return;
  _placeholders = std::move(dimensions);
  markNeedsLayout();
}

void TextPainter::layout(double minWidth, double maxWidth) {
  if (!(maxWidth >= 0)) maxWidth = 0;  // also catches NaN
  minWidth = std::clamp(std::isfinite(minWidth) ? minWidth : 0.0, 0.0, maxWidth);
  if (_layout && _layout->contentValid && minWidth == _lastMinWidth && maxWidth == _lastMaxWidth) return;
  if (!_layout) _layout = std::make_unique<Layout>();
  const std::shared_ptr<const FontRegistry> registry = _registry ? _registry : FontRegistry::current();
  const bool justify = resolveTextAlign(_align, _direction) == TextAlign::justify;

  TextLayoutKey key{.text = _text, .align = _align, .direction = _direction, .scale = _scale,
                    .maxLines = _maxLines, .ellipsis = _ellipsis, .strut = _strut, .widthBasis = _widthBasis,
                    .registry = registry, .placeholders = _placeholders, .minWidth = minWidth,
                    .maxWidth = maxWidth, .locale = QLocale()};
  TextLayoutCache& cache = TextLayoutCache::forThisThread();
  if (std::shared_ptr<const LaidOutText> kept = cache.find(key)) {
    _layout->result = std::move(kept);
    _layout->contentValid = true;
    _lastMinWidth = minWidth;
    _lastMaxWidth = maxWidth;
    return;
  }

  auto fresh = std::make_shared<LaidOutText>();
  LaidOutText& l = *fresh;
  if (_layout->contentValid && _layout->result) {
    // Only the constraints or line settings changed: the runs and measures stand.
    const LaidOutText& before = *_layout->result;
    l.source = before.source;
    l.sourceRuns = before.sourceRuns;
    l.rootFont = before.rootFont;
    l.rootMetrics = before.rootMetrics;
    l.strutMetrics = before.strutMetrics;
    l.minIntrinsic = before.minIntrinsic;
    l.maxIntrinsic = before.maxIntrinsic;
  } else {
    const TextStyle base = defaultStyle();
    const TextStyle root = _text && _text->style ? base.merge(*_text->style) : base;
    l.source.clear();
    l.sourceRuns.clear();
    if (_text) {
      int placeholders = 0;
      const std::function<void(const TextSpan&, const TextStyle&)> collect = [&](const TextSpan& span,
                                                                                 const TextStyle& inherited) {
        const TextStyle style = span.style ? inherited.merge(*span.style) : inherited;
        if (span.placeholder) {
          const int index = placeholders++;
          const PlaceholderDimensions dimensions =
              std::size_t(index) < _placeholders.size() ? _placeholders[std::size_t(index)] : PlaceholderDimensions{};
          l.sourceRuns.push_back(makePlaceholderRun(int(l.source.size()), index, *span.placeholder, dimensions, style,
                                                    _scale, registry.get()));
          l.source += QChar(kPlaceholderChar);
          return;
        }
        if (!span.text.empty()) {
          QString q = qStringFromUtf8(span.text);
          q.replace(QChar('\n'), QChar::LineSeparator);
          l.sourceRuns.push_back(makeRun(int(l.source.size()), int(q.size()), style, _scale, registry.get()));
          l.source += q;
        }
        for (const TextSpan& child : span.children) collect(child, style);
      };
      collect(*_text, base);
    }
    l.rootFont = makeFont(root, _scale, registry.get());
    l.rootMetrics = verticalMetrics(l.rootFont, *root.fontSize * _scale, root.height);
    l.strutMetrics.reset();
    if (_strut) {
      TextStyle strutStyle = root;
      if (_strut->fontFamily) strutStyle.fontFamily = _strut->fontFamily;
      if (_strut->fontSize) strutStyle.fontSize = _strut->fontSize;
      const double size = *strutStyle.fontSize * _scale;
      VerticalMetrics m = verticalMetrics(makeFont(strutStyle, _scale, registry.get()), size,
                                          _strut->height ? _strut->height : root.height);
      const double leading = _strut->leading.value_or(0) * size;
      m.ascent += leading / 2;
      m.descent += leading / 2;
      l.strutMetrics = m;
    }
    auto widest = makeQtLayout(l.source, l.sourceRuns, l.rootFont, _direction,
                               QTextOption::WrapAtWordBoundaryOrAnywhere, false);
    breakLines(*widest, kUnbounded, std::nullopt);
    l.maxIntrinsic = ceilMeasure(widestLine(*widest));
    l.minIntrinsic.reset();
  }

  // An ellipsis without a line limit ends the first line.
  const int maxLines = _maxLines ? *_maxLines : (_ellipsis ? 1 : std::numeric_limits<int>::max());  // max: no limit
  const double lineWidth = finiteWidth(maxWidth);
  l.text = l.source;
  l.runs = l.sourceRuns;
  l.cut = -1;
  l.qt = makeQtLayout(l.text, l.runs, l.rootFont, _direction, QTextOption::WrapAtWordBoundaryOrAnywhere, justify);
  l.exceeded = breakLines(*l.qt, lineWidth, maxLines);

  if (l.exceeded && _ellipsis) {
    const QString ellipsis = qStringFromUtf8(*_ellipsis);
    const int last = l.qt->lineCount() - 1;
    const int lineStart = l.qt->lineAt(last).textStart();
    // The last line is cut where the ellipsis fits, inside a word if need be, anywhere up to
    // the end of its paragraph.
    int lineEnd = int(l.source.indexOf(QChar::LineSeparator, lineStart));
    if (lineEnd < 0) lineEnd = int(l.source.size());
    std::vector<int> earlierLengths;
    for (int i = 0; i < last; ++i) earlierLengths.push_back(l.qt->lineAt(i).textLength());
    while (lineEnd > lineStart && isTrailingSpace(l.source.at(lineEnd - 1))) --lineEnd;

    // Cut points on grapheme boundaries, so a cluster (an emoji, a letter and its marks) is
    // kept or dropped whole.
    std::vector<int> cuts{lineStart};
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, l.source);
    graphemes.setPosition(lineStart);
    for (int p = int(graphemes.toNextBoundary()); p > 0 && p <= lineEnd; p = int(graphemes.toNextBoundary())) {
      cuts.push_back(p);
    }
    auto keptEnd = [&](int cut) {
      while (cut > lineStart && isTrailingSpace(l.source.at(cut - 1))) --cut;
      return cut;
    };
    auto withEllipsis = [&](int cut, int from) {
      const int kept = keptEnd(cut);
      std::vector<Run> runs = sliceRuns(l.sourceRuns, from, kept);
      const Run* styleRun = runAt(l.sourceRuns, std::max(kept - 1, 0));
      if (styleRun != nullptr) {
        // After an inline box the ellipsis takes the box's inherited style, not its spacing.
        Run tail = styleRun->placeholder < 0 ? *styleRun : makeRun(0, 0, styleRun->style, _scale, registry.get());
        tail.start = kept - from;
        tail.length = int(ellipsis.size());
        runs.push_back(std::move(tail));
      }
      return std::make_pair(l.source.mid(from, kept - from) + ellipsis, runs);
    };
    // The last line with the ellipsis, set alone, must fit the width; the widest such cut wins.
    auto fits = [&](int cut) {
      auto [text, runs] = withEllipsis(cut, lineStart);
      auto probe = makeQtLayout(text, runs, l.rootFont, _direction, QTextOption::NoWrap, false);
      breakLines(*probe, kUnbounded, 1);
      return probe->lineCount() > 0 && probe->lineAt(0).naturalTextWidth() <= lineWidth + kRoundingSlack;
    };
    std::size_t lo = 0, hi = cuts.size();  // the answer is the last index in [lo, hi) that fits
    while (hi - lo > 1) {
      const std::size_t mid = (lo + hi) / 2;
      if (fits(cuts[mid])) lo = mid; else hi = mid;
    }
    l.cut = keptEnd(cuts[lo]);
    auto [text, runs] = withEllipsis(cuts[lo], 0);
    l.text = text;
    l.runs = runs;
    l.qt = makeQtLayout(l.text, l.runs, l.rootFont, _direction, QTextOption::WrapAtWordBoundaryOrAnywhere, justify);
    l.qt->beginLayout();
    int used = 0;
    for (int length : earlierLengths) {
      l.qt->createLine().setNumColumns(length, lineWidth);
      used += length;
    }
    // The last line takes the rest whole: it was measured to fit.
    l.qt->createLine().setNumColumns(int(l.text.size()) - used, lineWidth);
    l.qt->endLayout();
  }

  // Width and line placement.
  double longest = widestLine(*l.qt);
  const double basis = _widthBasis == TextWidthBasis::parent ? l.maxIntrinsic : ceilMeasure(longest);
  l.width = std::clamp(basis, minWidth, maxWidth);
  if (justify && std::isfinite(maxWidth) && l.qt->lineCount() > 1) l.width = std::max(l.width, maxWidth);
  if (justify && l.width != lineWidth) {
    // Qt justifies to the line width: lay the same lines out again at the final width.
    std::vector<int> lengths;
    for (int i = 0; i < l.qt->lineCount(); ++i) lengths.push_back(l.qt->lineAt(i).textLength());
    l.qt->beginLayout();
    for (int length : lengths) l.qt->createLine().setNumColumns(length, l.width);
    l.qt->endLayout();
  }
  const TextAlign align = resolveTextAlign(_align, _direction);
  l.lines.clear();
  l.placeholderBoxes.clear();
  double top = 0;
  for (int i = 0; i < l.qt->lineCount(); ++i) {
    QTextLine line = l.qt->lineAt(i);
    const int start = line.textStart();
    const int end = start + line.textLength();
    // The text's own box first (inline boxes align to it), then the inline boxes.
    VerticalMetrics box{0, 0, 0};
    bool any = false;
    std::vector<const Run*> boxesHere;
    for (const Run& run : l.runs) {
      if (run.start + run.length <= start || run.start >= std::max(end, start + 1)) continue;
      if (run.placeholder >= 0) {
        boxesHere.push_back(&run);
        continue;
      }
      box.ascent = std::max(box.ascent, run.ascent);
      box.descent = std::max(box.descent, run.descent);
      box.fontAscent = std::max(box.fontAscent, run.fontAscent);
      any = true;
    }
    if (!any) box = l.runs.empty() ? l.rootMetrics : [&] {
      const Run* run = boxesHere.empty() ? runAt(l.runs, std::max(start - 1, 0)) : boxesHere.front();
      return VerticalMetrics{run->ascent, run->descent, run->fontAscent};
    }();
    const VerticalMetrics textBox = box;
    for (const Run* run : boxesHere) {
      const VerticalMetrics extent = placeholderExtent(*run, textBox);
      box.ascent = std::max(box.ascent, extent.ascent);
      box.descent = std::max(box.descent, extent.descent);
    }
    if (l.strutMetrics) {
      if (_strut->forceStrutHeight) {
        box.ascent = l.strutMetrics->ascent;
        box.descent = l.strutMetrics->descent;
      } else {
        box.ascent = std::max(box.ascent, l.strutMetrics->ascent);
        box.descent = std::max(box.descent, l.strutMetrics->descent);
      }
    }
    const double width = line.naturalTextWidth();
    double left = 0;
    if (align == TextAlign::right) left = l.width - width;
    if (align == TextAlign::center) left = (l.width - width) / 2;
    const double baseline = top + box.ascent;
    line.setPosition(QPointF(left, baseline - line.ascent()));
    for (const Run* run : boxesHere) {
      const VerticalMetrics extent = placeholderExtent(*run, textBox);
      const double a = line.cursorToX(run->start, QTextLine::Leading);
      const double b = line.cursorToX(run->start, QTextLine::Trailing);
      l.placeholderBoxes.push_back(
          {Rect::fromLTRB(std::min(a, b), baseline - extent.ascent, std::max(a, b), baseline + extent.descent),
           a <= b ? TextDirection::ltr : TextDirection::rtl});
    }
    const bool hardBreak = end >= l.text.size() || l.text.at(end - 1) == QChar::LineSeparator;
    l.lines.push_back(LineMetrics{i, hardBreak, box.ascent, box.descent, box.fontAscent, box.ascent + box.descent,
                                  width, justify ? line.naturalTextRect().left() : left, baseline});
    top += box.ascent + box.descent;
  }
  l.height = ceilMeasure(top);
  _layout->result = fresh;
  _layout->contentValid = true;
  _lastMinWidth = minWidth;
  _lastMaxWidth = maxWidth;
  cache.insert(std::move(key), std::move(fresh));
}

const TextPainter::Layout& TextPainter::laidOut() const {
  assert(_layout && _layout->contentValid && "TextPainter::layout() must run before its results are read");
  static const Layout empty{false, std::make_shared<const LaidOutText>()};
  return _layout && _layout->contentValid && _layout->result ? *_layout : empty;
}

double TextPainter::width() const { return laidOut().result->width; }
double TextPainter::height() const { return laidOut().result->height; }
double TextPainter::minIntrinsicWidth() const {
  const LaidOutText& l = *laidOut().result;
  if (!l.minIntrinsic) {
    // With words kept whole and no room, every line holds one word.
    auto narrowest = makeQtLayout(l.source, l.sourceRuns, l.rootFont, _direction, QTextOption::WordWrap, false);
    breakLines(*narrowest, 0, std::nullopt);
    l.minIntrinsic = std::min(ceilMeasure(widestLine(*narrowest)), l.maxIntrinsic);
  }
  return *l.minIntrinsic;
}
double TextPainter::maxIntrinsicWidth() const { return laidOut().result->maxIntrinsic; }
bool TextPainter::didExceedMaxLines() const { return laidOut().result->exceeded; }

double TextPainter::preferredLineHeight() const {
  const LaidOutText& l = *laidOut().result;
  VerticalMetrics m = l.rootMetrics;
  if (l.strutMetrics) {
    m.ascent = _strut->forceStrutHeight ? l.strutMetrics->ascent : std::max(m.ascent, l.strutMetrics->ascent);
    m.descent = _strut->forceStrutHeight ? l.strutMetrics->descent : std::max(m.descent, l.strutMetrics->descent);
  }
  return m.ascent + m.descent;
}

double TextPainter::computeDistanceToActualBaseline(TextBaseline baseline) const {
  const LaidOutText& l = *laidOut().result;
  if (l.lines.empty()) return 0;
  const LineMetrics& first = l.lines.front();
  return baseline == TextBaseline::alphabetic ? first.baseline : first.baseline + first.descent;
}

std::vector<LineMetrics> TextPainter::computeLineMetrics() const { return laidOut().result->lines; }

std::string TextPainter::layoutText() const {
  QString text = laidOut().result->text;
  text.replace(QChar::LineSeparator, QChar('\n'));
  return utf8FromQString(text);
}

namespace {

// The line an offset falls on; at a soft line break, upstream means the end of the line
// before.
int lineIndexFor(const QTextLayout& layout, TextPosition position) {
  const int count = layout.lineCount();
  for (int i = 0; i < count; ++i) {
    const QTextLine line = layout.lineAt(i);
    const int start = line.textStart();
    const int end = start + line.textLength();
    if (position.offset < end || i == count - 1) {
      if (position.offset == start && i > 0 && position.affinity == TextAffinity::upstream) return i - 1;
      return i;
    }
  }
  return -1;
}

}  // namespace

Offset TextPainter::getOffsetForCaret(TextPosition position, const Rect& caretPrototype) const {
  const LaidOutText& l = *laidOut().result;
  const int textEnd = l.cut >= 0 ? l.cut : int(l.text.size());
  position.offset = std::clamp(position.offset, 0, textEnd);
  const int index = l.qt ? lineIndexFor(*l.qt, position) : -1;
  if (index < 0) {
    const TextAlign align = resolveTextAlign(_align, _direction);
    const double x = align == TextAlign::right ? l.width - caretPrototype.width()
                     : align == TextAlign::center ? (l.width - caretPrototype.width()) / 2 : 0.0;
    return {x, 0};
  }
  const QTextLine line = l.qt->lineAt(index);
  const LineMetrics& m = l.lines[std::size_t(index)];
  double x = line.cursorToX(position.offset);
  // A caret at the far edge stays inside the painter's box.
  x = std::clamp(x, 0.0, std::max(0.0, l.width - caretPrototype.width()));
  return {x, m.baseline - m.ascent};
}

double TextPainter::getFullHeightForCaret(TextPosition position) const {
  const LaidOutText& l = *laidOut().result;
  const int index = l.qt ? lineIndexFor(*l.qt, position) : -1;
  return index < 0 ? preferredLineHeight() : l.lines[std::size_t(index)].height;
}

TextPosition TextPainter::getPositionForOffset(Offset offset) const {
  const LaidOutText& l = *laidOut().result;
  if (!l.qt || l.lines.empty()) return {0, TextAffinity::downstream};
  std::size_t index = l.lines.size() - 1;
  for (std::size_t i = 0; i < l.lines.size(); ++i) {
    if (offset.dy < l.lines[i].baseline + l.lines[i].descent) {
      index = i;
      break;
    }
  }
  const QTextLine line = l.qt->lineAt(int(index));
  int cursor = line.xToCursor(offset.dx, QTextLine::CursorBetweenCharacters);
  const int textEnd = l.cut >= 0 ? l.cut : int(l.text.size());
  cursor = std::clamp(cursor, 0, textEnd);
  const int lineEnd = line.textStart() + line.textLength();
  const bool softEnd = cursor == lineEnd && index + 1 < l.lines.size() && !l.lines[index].hardBreak;
  return {cursor, softEnd ? TextAffinity::upstream : TextAffinity::downstream};
}

std::vector<TextBox> TextPainter::getBoxesForSelection(int start, int end) const {
  const LaidOutText& l = *laidOut().result;
  std::vector<TextBox> boxes;
  if (!l.qt || start >= end) return boxes;
  for (std::size_t i = 0; i < l.lines.size(); ++i) {
    const QTextLine line = l.qt->lineAt(int(i));
    const int s = std::max(start, line.textStart());
    const int e = std::min(end, line.textStart() + line.textLength());
    if (s >= e) continue;
    // Each character's edges, then touching spans of the same direction merged in visual order.
    struct Span { double left, right; TextDirection direction; };
    std::vector<Span> spans;
    for (int c = s; c < e; ++c) {
      if (l.text.at(c).isLowSurrogate()) continue;
      const double a = line.cursorToX(c, QTextLine::Leading);
      const double b = line.cursorToX(c, QTextLine::Trailing);
      if (a == b) continue;
      spans.push_back({std::min(a, b), std::max(a, b), a <= b ? TextDirection::ltr : TextDirection::rtl});
    }
    std::sort(spans.begin(), spans.end(), [](const Span& x, const Span& y) { return x.left < y.left; });
    const LineMetrics& m = l.lines[i];
    const double top = m.baseline - m.ascent;
    const double bottom = m.baseline + m.descent;
    for (const Span& span : spans) {
      if (!boxes.empty() && boxes.back().direction == span.direction && boxes.back().rect.top == top &&
          span.left <= boxes.back().rect.right + 0.01) {
        boxes.back().rect.right = std::max(boxes.back().rect.right, span.right);
      } else {
        boxes.push_back({Rect::fromLTRB(span.left, top, span.right, bottom), span.direction});
      }
    }
  }
  return boxes;
}

std::vector<TextBox> TextPainter::inlinePlaceholderBoxes() const { return laidOut().result->placeholderBoxes; }

QList<QGlyphRun> TextPainter::glyphRuns() const {
  const LaidOutText& l = *laidOut().result;
  return l.qt ? l.qt->glyphRuns() : QList<QGlyphRun>{};
}

void TextPainter::paint(Canvas& canvas, Offset offset) const {
  canvas.drawWith(Paint{}, Rect::fromOffsetSize(offset, size()), [&](QPainter& painter) { paint(painter, offset); });
}

void TextPainter::paint(QPainter& painter, Offset offset) const {
  const LaidOutText& l = *laidOut().result;
  if (!l.qt || l.text.isEmpty()) return;
  for (const Run& run : l.runs) {
    if (!run.style.shadows) continue;
    for (const TextShadow& shadow : *run.style.shadows) {
      paintGlyphShadow(painter, l.qt->glyphRuns(run.start, run.length), shadow, offset);
    }
  }
  l.qt->draw(&painter, offset.toQPointF());
}

double scaleDownToFit(Size natural, Size box) {
  double scale = 1.0;
  if (natural.width > box.width && natural.width > 0) scale = std::min(scale, std::max(box.width, 0.0) / natural.width);
  if (natural.height > box.height && natural.height > 0) {
    scale = std::min(scale, std::max(box.height, 0.0) / natural.height);
  }
  return scale;
}

double fitTextScale(TextPainter& painter, Size box) {
  painter.layout();
  return scaleDownToFit(painter.size(), box);
}

}  // namespace korvel::toolkit::ui
