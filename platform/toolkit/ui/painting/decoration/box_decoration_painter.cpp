#include "platform/toolkit/ui/painting/decoration/box_decoration_painter.h"

#include "platform/toolkit/ui/painting/canvas.h"
#include "platform/toolkit/ui/painting/images/paint_image.h"

namespace korvel::toolkit::ui {

BoxDecorationPainter::BoxDecorationPainter(BoxDecoration decoration, std::function<void()> onChanged)
    : _decoration(std::move(decoration)), _onChanged(std::move(onChanged)) {}

BoxDecorationPainter::~BoxDecorationPainter() {
  if (_stream && _listener != 0) _stream->removeListener(_listener);
}

Path BoxDecorationPainter::outline(const Rect& rect, TextDirection direction, double delta) const {
  if (_decoration.shape == BoxShape::circle) {
    return Path::fromCircle(rect.center(), rect.shortestSide() / 2 + delta);
  }
  if (_decoration.borderRadius) {
    return Path::fromRRect(_decoration.borderRadius->resolve(direction).toRRect(rect).inflate(delta));
  }
  return Path::fromRect(rect.inflate(delta));
}

void BoxDecorationPainter::paint(Canvas& canvas, const Rect& rect, TextDirection direction,
                                 const ImageConfiguration* images) {
  paintShadows(canvas, rect, direction);
  paintBackground(canvas, rect, direction);
  paintImage(canvas, rect, direction, images);
  if (_decoration.border) _decoration.border->paint(canvas, rect, direction, _decoration.shape, _decoration.borderRadius);
}

void BoxDecorationPainter::paintShadows(Canvas& canvas, const Rect& rect, TextDirection direction) const {
  for (const BoxShadow& shadow : _decoration.boxShadow) {
    if (shadow.color.isTransparent()) continue;
    canvas.drawPath(outline(rect.shift(shadow.offset), direction, shadow.spreadRadius), shadow.toPaint());
  }
}

void BoxDecorationPainter::paintBackground(Canvas& canvas, const Rect& rect, TextDirection direction) const {
  if (!_decoration.color && !_decoration.gradient) return;
  const Path shape = outline(rect, direction);
  // A gradient takes the colour's place.
  if (_decoration.gradient) {
    Paint p;
    p.shader = createShader(*_decoration.gradient, rect, direction);
    canvas.drawPath(shape, p);
  } else if (!_decoration.color->isTransparent()) {
    canvas.drawPath(shape, Paint::fill(*_decoration.color));
  }
}

void BoxDecorationPainter::paintImage(Canvas& canvas, const Rect& rect, TextDirection direction,
                                      const ImageConfiguration* images) {
  if (!_decoration.hasImage()) return;
  if (!_stream) {
    if (images == nullptr || images->workers == nullptr) return;
    _stream = resolveImage(_decoration.image->image, *images);
    if (!_stream->isComplete()) {
      _listener = _stream->addListener({[this](const ImageInfo&) {
                                          _listener = 0;
                                          if (_onChanged) _onChanged();
                                        },
                                        [this](std::exception_ptr) { _listener = 0; }});
    }
  }
  const ImageInfo* info = _stream->info();
  if (info == nullptr) return;  // still loading, or failed: the rest shows without it
  const DecorationImage& d = *_decoration.image;
  ImagePaintOptions options;
  options.scale = info->scale;
  options.fit = d.fit;
  options.alignment = d.alignment.resolve(direction);
  options.colorFilter = d.colorFilter;
  options.opacity = d.opacity;
  canvas.save();
  canvas.clipPath(outline(rect, direction));
  ui::paintImage(canvas, rect, info->image, options);
  canvas.restore();
}

}  // namespace korvel::toolkit::ui
