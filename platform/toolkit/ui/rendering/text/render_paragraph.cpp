#include "platform/toolkit/ui/rendering/text/render_paragraph.h"

#include <algorithm>
#include <sstream>

#include "platform/toolkit/ui/painting/shader.h"
#include "platform/toolkit/ui/rendering/painting_context.h"
#include "platform/toolkit/ui/rendering/semantics/semantics_configuration.h"

namespace korvel::toolkit::ui {

RenderParagraph::RenderParagraph(TextSpan text, ParagraphSettings settings,
                                 std::shared_ptr<const FontRegistry> fontRegistry)
    : _text(std::move(text)), _settings(std::move(settings)) {
  if (fontRegistry) _painter.setFontRegistry(std::move(fontRegistry));
  _painter.setText(_text);
  applySettings();
}

RenderParagraph::~RenderParagraph() = default;

void RenderParagraph::applySettings() {
  _painter.setTextAlign(_settings.textAlign);
  _painter.setTextDirection(_settings.textDirection);
  _painter.setTextScaleFactor(_settings.textScaleFactor);
  _painter.setMaxLines(_settings.maxLines);
  _painter.setEllipsis(_settings.overflow == TextOverflow::ellipsis ? std::optional<std::string>(kEllipsis)
                                                                    : std::nullopt);
  _painter.setStrutStyle(_settings.strutStyle);
  _painter.setTextWidthBasis(_settings.textWidthBasis);
}

void RenderParagraph::describeSemanticsConfiguration(SemanticsConfiguration& config) const {
  config.label = _semanticsLabel ? *_semanticsLabel : _text.toPlainText();
  config.textDirection = _settings.textDirection;
}

void RenderParagraph::setText(TextSpan text) {
  const RenderComparison change = _text.compareTo(text);
  if (change == RenderComparison::identical) return;
  _text = std::move(text);
  _painter.setText(_text);
  if (change == RenderComparison::layout) {
    markNeedsLayout();
  } else {
    markNeedsPaint();
  }
}

void RenderParagraph::setSettings(const ParagraphSettings& settings) {
  if (settings == _settings) return;
  const bool paintOnly = [&] {
    ParagraphSettings s = settings;
    s.overflow = _settings.overflow;
    // Clip, fade and visible lay out alike; only an ellipsis changes the lines.
    const bool ellipsisChanged =
        (settings.overflow == TextOverflow::ellipsis) != (_settings.overflow == TextOverflow::ellipsis);
    return s == _settings && !ellipsisChanged;
  }();
  _settings = settings;
  applySettings();
  if (paintOnly) {
    markNeedsPaint();
  } else {
    markNeedsLayout();
  }
}

void RenderParagraph::setFontRegistry(std::shared_ptr<const FontRegistry> registry) {
  _painter.setFontRegistry(std::move(registry));
  markNeedsLayout();
}

void RenderParagraph::layoutText(double minWidth, double maxWidth) const {
  // Without wrapping the width only matters for an ellipsis, which needs a limit.
  const bool widthMatters = _settings.softWrap || _settings.overflow == TextOverflow::ellipsis;
  _painter.layout(minWidth, widthMatters ? maxWidth : BoxConstraints::kInfinity);
}

void RenderParagraph::performLayout() {
  const BoxConstraints& c = constraints();
  layoutText(c.minWidth, c.maxWidth);
  const Size textSize = _painter.size();
  const Size s = c.constrain(textSize);
  setSize(s);
  _overflowWidth = s.width < textSize.width - 1e-9;
  _overflowHeight = s.height < textSize.height - 1e-9 || _painter.didExceedMaxLines();
}

Size RenderParagraph::computeDryLayout(const BoxConstraints& constraints) const {
  layoutText(constraints.minWidth, constraints.maxWidth);
  return constraints.constrain(_painter.size());
}

double RenderParagraph::computeMinIntrinsicWidth(double height) const {
  (void)height;
  layoutText(0, BoxConstraints::kInfinity);
  return _painter.minIntrinsicWidth();
}

double RenderParagraph::computeMaxIntrinsicWidth(double height) const {
  (void)height;
  layoutText(0, BoxConstraints::kInfinity);
  return _painter.maxIntrinsicWidth();
}

double RenderParagraph::computeMinIntrinsicHeight(double width) const {
  layoutText(width, width);
  return _painter.height();
}

double RenderParagraph::computeMaxIntrinsicHeight(double width) const { return computeMinIntrinsicHeight(width); }

std::optional<double> RenderParagraph::computeDistanceToActualBaseline(TextBaseline baseline) const {
  // The painter may have been laid out for an intrinsic query since; lay it out for the
  // real constraints again (a no-op when it already is).
  layoutText(constraints().minWidth, constraints().maxWidth);
  return _painter.computeDistanceToActualBaseline(baseline);
}

bool RenderParagraph::hitTestSelf(Offset position) {
  (void)position;
  return true;
}

void RenderParagraph::paintFade(Canvas& canvas, Offset offset) const {
  // Fade the last stretch (about a line's height) at the end of the overflowing side to
  // transparent, by multiplying the text's layer with a gradient.
  const Rect box = Rect::fromOffsetSize(offset, size());
  const double extent = std::max(1.0, _painter.preferredLineHeight());
  Rect fade = box;
  Offset from;
  Offset to;
  if (_overflowWidth) {
    const bool rtl = _settings.textDirection == TextDirection::rtl;
    fade = rtl ? Rect::fromLTRB(box.left, box.top, box.left + extent, box.bottom)
               : Rect::fromLTRB(box.right - extent, box.top, box.right, box.bottom);
    from = rtl ? fade.centerRight() : fade.centerLeft();
    to = rtl ? fade.centerLeft() : fade.centerRight();
  } else {
    fade = Rect::fromLTRB(box.left, box.bottom - extent, box.right, box.bottom);
    from = fade.topCenter();
    to = fade.bottomCenter();
  }
  Paint p;
  p.shader = GradientShader::linear(from, to, GradientStops{{Color(0xFFFFFFFF), Color(0x00FFFFFF)}, {}});
  p.blendMode = BlendMode::dstIn;
  canvas.drawRect(fade, p);
}

void RenderParagraph::paint(PaintingContext& context, Offset offset) {
  // Paint with the painter laid out for this box (an intrinsic query may have changed it).
  layoutText(constraints().minWidth, constraints().maxWidth);
  Canvas& canvas = context.canvas();
  if (!hasVisualOverflow() || _settings.overflow == TextOverflow::visible) {
    _painter.paint(canvas, offset);
    return;
  }
  const Rect box = Rect::fromOffsetSize(offset, size());
  canvas.save();
  canvas.clipRect(box);
  if (_settings.overflow == TextOverflow::fade) {
    Paint layer;
    canvas.saveLayer(box, layer);
    _painter.paint(canvas, offset);
    paintFade(canvas, offset);
    canvas.restore();
  } else {
    _painter.paint(canvas, offset);
  }
  canvas.restore();
}

std::string RenderParagraph::debugDescribeProperties() const {
  std::ostringstream out;
  std::string plain = _text.toPlainText();
  if (plain.size() > 40) plain = plain.substr(0, 40) + "...";
  out << "text: \"" << plain << "\"";
  if (hasVisualOverflow()) out << "; overflowing";
  return out.str();
}

}  // namespace korvel::toolkit::ui
