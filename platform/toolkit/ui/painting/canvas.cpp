#include "platform/toolkit/ui/painting/canvas.h"

#include "platform/toolkit/ui/painting/blur/backdrop_blur_cache.h"
#include "platform/toolkit/ui/painting/blur/blurred_shape_cache.h"
#include "platform/toolkit/ui/painting/blur/gaussian_blur.h"
#include "platform/toolkit/ui/painting/offscreen/layer_image_pool.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

namespace korvel::toolkit::ui {

// One surface that drawing goes to: the target itself, a saveLayer, or an anti-aliased clip
// (drawn unclipped, then masked by the clip's coverage when its save is restored).
struct Canvas::Layer {
  enum class Kind { root, saved, clip };
  Kind kind = Kind::root;
  QImage ownImage;
  QImage* image = nullptr;
  QPoint origin;  // top-left in target device pixels
  std::unique_ptr<QPainter> painter;
  Paint paint;                 // saved: how the layer is composited
  QPainterPath clipPath;       // clip: the shape, in the local coordinates of its time
  QTransform clipToDevice;     // clip: local -> target device pixels at that time
  bool discard = false;        // nothing of it can show (empty region)
};

namespace {

constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;
// How far outside the target (device pixels) geometry is still tracked.
constexpr double kDeviceMargin = 1 << 16;
// The largest blur sigma in device pixels. Sigmas far beyond any design would need margins
// (3 sigma) and offscreen images of unbounded size; larger ones are drawn as this one.
constexpr double kMaxSigma = 300;

// Offscreen images come from the thread's layer image pool (a retained frame keeps them
// between frames) and go back to it once composited.
QImage transparentImage(QSize size, double dpr = 1.0) { return LayerImagePool::takeActive(size, kFormat, dpr); }

void giveBack(QImage& image) { LayerImagePool::giveBackActive(std::move(image)); }

// Copies the `part` of `source` (its pixels) into an image of the pool.
QImage copyPart(const QImage& source, QRect part) {
  QImage out = transparentImage(part.size());
  const std::size_t rowBytes = std::size_t(part.width()) * 4;
  for (int y = 0; y < part.height(); ++y) {
    std::memcpy(out.scanLine(y), source.constScanLine(part.y() + y) + std::size_t(part.x()) * 4, rowBytes);
  }
  return out;
}

// Draws `image` (its pixels taken 1:1 as device pixels) with its top-left at device pixel
// `at` of the painter's device; the painter's world transform must be the identity.
void blit(QPainter& p, QPoint at, const QImage& image, double dpr) {
  p.drawImage(QRectF(QPointF(at) / dpr, QSizeF(image.size()) / dpr), image, QRectF(QPointF(0, 0), QSizeF(image.size())));
}

Qt::PenCapStyle qtCap(StrokeCap cap) {
  switch (cap) {
    case StrokeCap::round: return Qt::RoundCap;
    case StrokeCap::square: return Qt::SquareCap;
    case StrokeCap::butt: return Qt::FlatCap;
  }
  return Qt::FlatCap;
}

Qt::PenJoinStyle qtJoin(StrokeJoin join) {
  switch (join) {
    case StrokeJoin::round: return Qt::RoundJoin;
    case StrokeJoin::bevel: return Qt::BevelJoin;
    case StrokeJoin::miter: return Qt::MiterJoin;
  }
  return Qt::MiterJoin;
}

// Local bounds of what a paint covers when it draws a shape with these bounds.
Rect paintedBounds(const Rect& shape, const Paint& paint) {
  if (paint.style == PaintingStyle::fill) return shape.inflate(1);
  const double w = std::max(paint.strokeWidth, 1.0);
  const double reach = paint.strokeJoin == StrokeJoin::miter ? std::max(1.0, paint.strokeMiterLimit) : 1.0;
  return shape.inflate(w * reach / 2 + 1);
}

double toDegrees(double radians) { return radians * 180.0 / std::numbers::pi; }

}  // namespace

Canvas::Canvas(QImage& target) : _target(&target) {
  if (target.isNull()) throw std::invalid_argument("Canvas needs a non-null target image");
  if (target.format() != kFormat) target.convertTo(kFormat);
  _dpr = target.devicePixelRatio();
  auto root = std::make_unique<Layer>();
  root->kind = Layer::Kind::root;
  root->image = _target;
  root->painter = std::make_unique<QPainter>(_target);
  root->painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  _layers.push_back(std::move(root));
}

Canvas::~Canvas() { finish(); }

void Canvas::finish() {
  if (_finished) return;
  while (!_saves.empty()) restore();
  while (_layers.size() > 1) popLayer();
  _layers.front()->painter->end();
  _finished = true;
}

Size Canvas::size() const { return Size::fromQSizeF(_target->deviceIndependentSize()); }

Canvas::Layer& Canvas::top() {
  if (_finished) throw std::logic_error("Canvas used after finish()");
  return *_layers.back();
}

const Canvas::Layer& Canvas::top() const {
  if (_finished) throw std::logic_error("Canvas used after finish()");
  return *_layers.back();
}

QPainter& Canvas::painter() { return *top().painter; }

QTransform Canvas::layerTransform() const { return top().painter->worldTransform(); }

QTransform Canvas::localToDevice() const {
  return getTransform().toQTransform() * QTransform::fromScale(_dpr, _dpr);
}

Transform Canvas::getTransform() const {
  const QPoint o = top().origin;
  return Transform(layerTransform() * QTransform::fromTranslate(o.x() / _dpr, o.y() / _dpr));
}

QRect Canvas::deviceBounds(const Rect& local) const {
  // Huge rects (Rect::largest(), far-off shapes) must not overflow int pixel coordinates:
  // nothing beyond a generous margin around the target can matter.
  const QRectF sane(-kDeviceMargin, -kDeviceMargin, _target->width() + 2.0 * kDeviceMargin,
                    _target->height() + 2.0 * kDeviceMargin);
  const QRectF mapped = localToDevice().mapRect(local.toQRectF()).intersected(sane);
  if (mapped.isEmpty()) return {};
  return mapped.toAlignedRect();
}

QRect Canvas::deviceClipBounds() const {
  const Layer& l = top();
  QRect bounds(l.origin, l.image->size());
  if (l.discard) return {};
  if (l.painter->hasClipping()) {
    const QRectF clip = l.painter->clipBoundingRect();
    bounds &= localToDevice().mapRect(clip).toAlignedRect();
  }
  return bounds;
}

Rect Canvas::getLocalClipBounds() const {
  const auto inverse = Transform(localToDevice()).inverted();
  if (!inverse) return {};
  return inverse->mapRect(Rect::fromQRectF(QRectF(deviceClipBounds())));
}

// --- state stack -------------------------------------------------------------------------

void Canvas::save() {
  painter().save();
  _saves.push_back({false, 0});
}

void Canvas::saveLayer(std::optional<Rect> bounds, const Paint& paint) {
  QRect region = deviceClipBounds();
  if (bounds) region &= deviceBounds(*bounds);
  auto layer = std::make_unique<Layer>();
  layer->kind = Layer::Kind::saved;
  layer->paint = paint;
  pushLayer(region, std::move(layer));
  if (bounds) painter().setClipRect(bounds->toQRectF(), Qt::IntersectClip);
  _saves.push_back({true, 0});
}

void Canvas::restore() {
  if (_saves.empty() || _finished) return;
  const SaveEntry entry = _saves.back();
  _saves.pop_back();
  for (int i = 0; i < entry.clipLayers; ++i) popLayer();
  if (entry.layer) {
    popLayer();
  } else {
    painter().restore();
  }
}

void Canvas::restoreToCount(int count) {
  while (getSaveCount() > std::max(count, 1)) restore();
}

void Canvas::pushLayer(QRect region, std::unique_ptr<Layer> layer) {
  const QTransform canvasTransform = getTransform().toQTransform();
  if (region.isEmpty()) {
    layer->discard = true;
    region = QRect(region.topLeft(), QSize(1, 1));
  }
  layer->origin = region.topLeft();
  layer->ownImage = transparentImage(region.size(), _dpr);
  layer->image = &layer->ownImage;
  layer->painter = std::make_unique<QPainter>(layer->image);
  layer->painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  layer->painter->setWorldTransform(canvasTransform *
                                    QTransform::fromTranslate(-layer->origin.x() / _dpr, -layer->origin.y() / _dpr));
  if (layer->discard) layer->painter->setClipRect(QRectF(0, 0, 0, 0));
  _layers.push_back(std::move(layer));
}

void Canvas::popLayer() {
  if (_layers.size() < 2) return;
  std::unique_ptr<Layer> layer = std::move(_layers.back());
  _layers.pop_back();
  layer->painter->end();
  layer->painter.reset();
  QImage& image = layer->ownImage;
  if (layer->discard) {
    giveBack(image);
    return;
  }
  image.setDevicePixelRatio(1);
  if (layer->kind == Layer::Kind::clip) {
    QImage mask = coverageMask(layer->clipPath, layer->clipToDevice, QRect(layer->origin, image.size()));
    {
      QPainter m(&image);
      m.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      m.drawImage(0, 0, mask);
    }
    giveBack(mask);
  } else if (layer->paint.colorFilter) {
    layer->paint.colorFilter->apply(image);
  }
  Layer& parent = *_layers.back();
  QPainter& p = *parent.painter;
  p.save();
  p.setWorldTransform(QTransform());
  p.setOpacity(1.0);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (layer->kind == Layer::Kind::saved) {
    p.setOpacity(layer->paint.color.opacity());
    p.setCompositionMode(toCompositionMode(layer->paint.blendMode));
  }
  blit(p, layer->origin - parent.origin, image, _dpr);
  p.restore();
  image.setDevicePixelRatio(_dpr);
  giveBack(image);
}

// --- transform ---------------------------------------------------------------------------

void Canvas::translate(double dx, double dy) { painter().translate(dx, dy); }
void Canvas::scale(double sx, double sy) { painter().scale(sx, sy); }
void Canvas::rotate(double radians) { painter().rotate(toDegrees(radians)); }  // Qt: clockwise on screen
void Canvas::skew(double sx, double sy) { painter().shear(sx, sy); }  // x' = x + sx*y, y' = y + sy*x
void Canvas::transform(const Transform& t) { painter().setWorldTransform(t.toQTransform(), true); }

// --- clips -------------------------------------------------------------------------------

void Canvas::clipRect(const Rect& rect, bool antiAlias) {
  const QTransform dev = localToDevice();
  if (dev.type() <= QTransform::TxScale || !antiAlias) {
    // An axis-aligned rect whose edges fall on device pixels clips exactly without coverage.
    const QRectF mapped = dev.mapRect(rect.toQRectF());
    auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
    if (!antiAlias || (whole(mapped.left()) && whole(mapped.top()) && whole(mapped.right()) && whole(mapped.bottom()))) {
      painter().setClipRect(rect.toQRectF(), Qt::IntersectClip);
      return;
    }
  }
  clipPath(Path::fromRect(rect), antiAlias);
}

void Canvas::clipRRect(const RRect& rrect, bool antiAlias) {
  if (rrect.isRect()) {
    clipRect(rrect.rect, antiAlias);
    return;
  }
  clipPath(Path::fromRRect(rrect), antiAlias);
}

void Canvas::clipPath(const Path& path, bool antiAlias) {
  if (!antiAlias) {
    painter().setClipPath(path.toQPainterPath(), Qt::IntersectClip);
    return;
  }
  const QRect region = deviceBounds(path.getBounds()).adjusted(-1, -1, 1, 1) & deviceClipBounds();
  auto layer = std::make_unique<Layer>();
  layer->kind = Layer::Kind::clip;
  layer->clipPath = path.toQPainterPath();
  layer->clipToDevice = localToDevice();
  pushLayer(region, std::move(layer));
  // The layer's own bounds already stop drawing outside the shape's box; a hard clip keeps
  // later clip-bounds queries tight as well.
  painter().setClipRect(path.getBounds().inflate(1).toQRectF(), Qt::IntersectClip);
  // Closed by the restore of the save it was made in; at the base level, by finish().
  if (!_saves.empty()) _saves.back().clipLayers += 1;
}

QImage Canvas::coverageMask(const QPainterPath& path, const QTransform& deviceTransform, QRect region) const {
  QImage mask = transparentImage(region.size());
  QPainter m(&mask);
  m.setRenderHint(QPainter::Antialiasing);
  m.setWorldTransform(deviceTransform * QTransform::fromTranslate(-region.x(), -region.y()));
  m.fillPath(path, Qt::black);
  m.end();
  return mask;
}

// --- painting ----------------------------------------------------------------------------

bool Canvas::needsEffects(const Paint& paint) {
  return (paint.maskFilter && paint.maskFilter->sigma > 0) || paint.colorFilter.has_value();
}

void Canvas::applyPaint(QPainter& p, const Paint& paint) const {
  p.setRenderHint(QPainter::Antialiasing, paint.isAntiAlias);
  p.setRenderHint(QPainter::SmoothPixmapTransform, paint.filterQuality != FilterQuality::none);
  p.setCompositionMode(toCompositionMode(paint.blendMode));
  QBrush brush = paint.shader ? paint.shader->brush() : QBrush(paint.color.toQColor());
  p.setOpacity(paint.shader ? paint.color.opacity() : 1.0);
  if (paint.style == PaintingStyle::stroke) {
    QPen pen(brush, paint.strokeWidth, Qt::SolidLine, qtCap(paint.strokeCap), qtJoin(paint.strokeJoin));
    // Ours is the miter length over the stroke width; Qt measures from the join point in
    // pen widths, which is half of that.
    pen.setMiterLimit(paint.strokeMiterLimit / 2);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(brush);
  }
}

void Canvas::paintPath(const QPainterPath& path, const Paint& paint) {
  if (needsEffects(paint)) {
    if (paintCachedBlur(path, paint)) return;
    drawEffects(paint, paintedBounds(Rect::fromQRectF(path.boundingRect()), paint), [&](QPainter& p) {
      Paint plain = paint;
      plain.blendMode = BlendMode::srcOver;
      applyPaint(p, plain);
      p.drawPath(path);
    });
    return;
  }
  QPainter& p = painter();
  applyPaint(p, paint);
  p.drawPath(path);
}

bool Canvas::paintCachedBlur(const QPainterPath& path, const Paint& paint) {
  if (!paint.maskFilter || paint.maskFilter->style != BlurStyle::normal || paint.shader || paint.colorFilter ||
      paint.style != PaintingStyle::fill || !paint.isAntiAlias) {
    return false;
  }
  // Shapes that would make big images (or lie far outside the target) go the uncached way,
  // which blurs only what the clip lets through.
  constexpr qint64 kMaxCachedPixels = 1 << 20;
  const QTransform dev = localToDevice();
  const double sigma = std::min(paint.maskFilter->sigma * std::sqrt(std::abs(dev.determinant())), kMaxSigma);
  const QPainterPath devicePath = dev.map(path);
  const QRectF bounds = devicePath.boundingRect();
  const QRectF sane(-kDeviceMargin, -kDeviceMargin, _target->width() + 2.0 * kDeviceMargin,
                    _target->height() + 2.0 * kDeviceMargin);
  if (!sane.contains(bounds)) return false;
  const int pad = blurExtent(sigma) + 2;
  const QRect region = bounds.toAlignedRect().adjusted(-pad, -pad, pad, pad);
  if (qint64(region.width()) * region.height() > kMaxCachedPixels) return false;
  const QRect clip = deviceClipBounds();
  if (clip.isEmpty() || !region.intersects(clip)) return true;

  // Keyed at the image's own origin: a shape moved by whole device pixels is the same entry.
  const QPainterPath shape = devicePath.translated(-region.topLeft());
  BlurredShapeCache::Key key = BlurredShapeCache::Key::of(shape, paint.color.value(), sigma);
  BlurredShapeCache& cache = BlurredShapeCache::forThisThread();
  const QImage* image = cache.find(key);
  if (image == nullptr) {
    // Kept by the cache: an image of its own, not a buffer of the pool.
    QImage off(region.size(), kFormat);
    off.fill(Qt::transparent);
    {
      QPainter op(&off);
      op.setRenderHint(QPainter::Antialiasing);
      op.fillPath(shape, paint.color.toQColor());
    }
    gaussianBlur(off, sigma, sigma, BlurEdge::transparent);
    image = &cache.insert(std::move(key), std::move(off));
  }
  blitEffect(*image, region.topLeft(), paint.blendMode);
  return true;
}

void Canvas::drawEffects(const Paint& paint, const Rect& localBounds, const std::function<void(QPainter&)>& draw) {
  const QTransform dev = localToDevice();
  const double scale = std::sqrt(std::abs(dev.determinant()));
  const double sigma = paint.maskFilter ? std::min(paint.maskFilter->sigma * scale, kMaxSigma) : 0.0;
  const int pad = blurExtent(sigma) + 2;
  const QRect clip = deviceClipBounds();
  const QRect region = deviceBounds(localBounds).adjusted(-pad, -pad, pad, pad) & clip.adjusted(-pad, -pad, pad, pad);
  if (region.isEmpty() || clip.isEmpty()) return;

  QImage off = transparentImage(region.size(), _dpr);
  {
    QPainter op(&off);
    op.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    op.setWorldTransform(getTransform().toQTransform() *
                         QTransform::fromTranslate(-region.x() / _dpr, -region.y() / _dpr));
    draw(op);
  }
  off.setDevicePixelRatio(1);
  if (paint.colorFilter) paint.colorFilter->apply(off);
  if (sigma > 0) {
    const BlurStyle style = paint.maskFilter->style;
    QImage original = style == BlurStyle::normal ? QImage() : copyPart(off, off.rect());
    gaussianBlur(off, sigma, sigma, BlurEdge::transparent);
    if (style != BlurStyle::normal) {
      {
        QPainter m(&off);
        m.setCompositionMode(style == BlurStyle::solid   ? QPainter::CompositionMode_SourceOver
                             : style == BlurStyle::outer ? QPainter::CompositionMode_DestinationOut
                                                         : QPainter::CompositionMode_DestinationIn);
        m.drawImage(0, 0, original);
      }
      giveBack(original);
    }
  }
  blitEffect(off, region.topLeft(), paint.blendMode);
  off.setDevicePixelRatio(_dpr);
  giveBack(off);
}

void Canvas::blitEffect(const QImage& image, QPoint deviceTopLeft, BlendMode mode) {
  Layer& l = top();
  QPainter& p = *l.painter;
  p.save();
  p.setWorldTransform(QTransform());
  p.setOpacity(1.0);
  p.setCompositionMode(toCompositionMode(mode));
  blit(p, deviceTopLeft - l.origin, image, _dpr);
  p.restore();
}

void Canvas::drawWith(const Paint& paint, const Rect& localBounds, const std::function<void(QPainter&)>& draw) {
  if (needsEffects(paint)) {
    drawEffects(paint, localBounds, [&](QPainter& op) {
      Paint plain = paint;
      plain.blendMode = BlendMode::srcOver;
      applyPaint(op, plain);
      draw(op);
    });
    return;
  }
  QPainter& p = painter();
  p.save();
  applyPaint(p, paint);
  draw(p);
  p.restore();
}

void Canvas::drawColor(Color color, BlendMode mode) {
  Layer& l = top();
  QPainter& p = *l.painter;
  p.save();
  p.setWorldTransform(QTransform());
  p.setOpacity(1.0);
  p.setCompositionMode(toCompositionMode(mode));
  p.fillRect(QRectF(QPointF(0, 0), l.image->deviceIndependentSize()), color.toQColor());
  p.restore();
}

void Canvas::drawPaint(const Paint& paint) {
  const auto inverse = getTransform().inverted();
  if (!inverse) return;
  // The whole clip, expressed in local coordinates so that shaders line up.
  const Rect clip = Rect::fromQRectF(QRectF(deviceClipBounds())).inflate(1);
  const QPolygonF device(QRectF(clip.left / _dpr, clip.top / _dpr, clip.width() / _dpr, clip.height() / _dpr));
  QPainterPath path;
  path.addPolygon(inverse->toQTransform().map(device));
  path.closeSubpath();
  Paint filled = paint;
  filled.style = PaintingStyle::fill;
  paintPath(path, filled);
}

void Canvas::drawLine(Offset p1, Offset p2, const Paint& paint) {
  QPainterPath path;
  path.moveTo(p1.toQPointF());
  path.lineTo(p2.toQPointF());
  Paint stroked = paint;
  stroked.style = PaintingStyle::stroke;
  paintPath(path, stroked);
}

void Canvas::drawRect(const Rect& rect, const Paint& paint) {
  QPainterPath path;
  path.addRect(rect.toQRectF());
  paintPath(path, paint);
}

void Canvas::drawRRect(const RRect& rrect, const Paint& paint) { paintPath(Path::fromRRect(rrect).toQPainterPath(), paint); }

void Canvas::drawDRRect(const RRect& outer, const RRect& inner, const Paint& paint) {
  QPainterPath path = Path::fromRRect(outer).toQPainterPath();
  path.addPath(Path::fromRRect(inner).toQPainterPath());
  path.setFillRule(Qt::OddEvenFill);
  paintPath(path, paint);
}

void Canvas::drawCircle(Offset center, double radius, const Paint& paint) {
  QPainterPath path;
  path.addEllipse(center.toQPointF(), radius, radius);
  paintPath(path, paint);
}

void Canvas::drawOval(const Rect& rect, const Paint& paint) {
  QPainterPath path;
  path.addEllipse(rect.toQRectF());
  paintPath(path, paint);
}

void Canvas::drawArc(const Rect& oval, double startAngle, double sweepAngle, bool useCenter, const Paint& paint) {
  Path path;
  if (useCenter) {
    path.moveTo(oval.center().dx, oval.center().dy);
    path.arcTo(oval, startAngle, sweepAngle, false);
    path.close();
  } else {
    path.addArc(oval, startAngle, sweepAngle);
  }
  paintPath(path.toQPainterPath(), paint);
}

void Canvas::drawPath(const Path& path, const Paint& paint) { paintPath(path.toQPainterPath(), paint); }

void Canvas::drawPoints(PointMode mode, const std::vector<Offset>& points, const Paint& paint) {
  QPainterPath path;
  Paint used = paint;
  if (mode == PointMode::points) {
    // A hairline point is one device pixel.
    const double scale = std::sqrt(std::abs(localToDevice().determinant()));
    const double w = paint.strokeWidth > 0 ? paint.strokeWidth : (scale > 0 ? 1.0 / scale : 1.0);
    for (const Offset& p : points) {
      if (paint.strokeCap == StrokeCap::round) {
        path.addEllipse(p.toQPointF(), w / 2, w / 2);
      } else {
        path.addRect(QRectF(p.dx - w / 2, p.dy - w / 2, w, w));
      }
    }
    used.style = PaintingStyle::fill;
  } else {
    used.style = PaintingStyle::stroke;
    if (mode == PointMode::lines) {
      for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
        path.moveTo(points[i].toQPointF());
        path.lineTo(points[i + 1].toQPointF());
      }
    } else if (!points.empty()) {
      path.moveTo(points.front().toQPointF());
      for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i].toQPointF());
    }
  }
  paintPath(path, used);
}

void Canvas::drawImage(const QImage& image, Offset offset, const Paint& paint) {
  drawImageRect(image, Rect::fromLTWH(0, 0, image.width(), image.height()),
                Rect::fromLTWH(offset.dx, offset.dy, image.width(), image.height()), paint);
}

void Canvas::drawImageRect(const QImage& image, const Rect& src, const Rect& dst, const Paint& paint) {
  if (image.isNull() || dst.isEmpty()) return;
  QImage pixels = image;
  if (pixels.devicePixelRatio() != 1.0) pixels.setDevicePixelRatio(1.0);  // src is in image pixels
  auto draw = [&](QPainter& p, BlendMode blend) {
    p.setRenderHint(QPainter::SmoothPixmapTransform, paint.filterQuality != FilterQuality::none);
    p.setRenderHint(QPainter::Antialiasing, paint.isAntiAlias);
    p.setCompositionMode(toCompositionMode(blend));
    p.setOpacity(paint.color.opacity());
    p.drawImage(dst.toQRectF(), pixels, src.toQRectF());
  };
  if (needsEffects(paint)) {
    drawEffects(paint, dst.inflate(1), [&](QPainter& p) { draw(p, BlendMode::srcOver); });
    return;
  }
  draw(painter(), paint.blendMode);
}

void Canvas::drawShadow(const Path& path, Color color, double elevation, bool transparentOccluder) {
  if (elevation <= 0 || color.isTransparent()) return;
  save();
  if (!transparentOccluder) {
    // Keep the shadow out of the shape: clip to everything but the shape.
    Path outside;
    outside.addRect(getLocalClipBounds().inflate(elevation * 4));
    outside.addPath(path);
    outside.setFillType(PathFillType::evenOdd);
    clipPath(outside);
  }
  Paint shadow = Paint::fill(color);
  shadow.maskFilter = MaskFilter::blur(BlurStyle::normal, elevation / 2);
  drawPath(path.shift({0, elevation / 2}), shadow);
  restore();
}

QImage Canvas::flatten(QRect region) const {
  QImage out = transparentImage(region.size());
  QPainter p(&out);
  for (const auto& layer : _layers) {
    if (layer->discard) continue;
    const QImage& image = *layer->image;
    const QPoint at = layer->origin - region.topLeft();
    p.drawImage(QRectF(QPointF(at), QSizeF(image.size())), image, QRectF(QPointF(0, 0), QSizeF(image.size())));
  }
  p.end();
  return out;
}

void Canvas::drawBackdropBlur(const Path& clip, double sigmaX, double sigmaY) {
  const QTransform dev = localToDevice();
  const double sx = std::min(sigmaX * std::hypot(dev.m11(), dev.m12()), kMaxSigma);
  const double sy = std::min(sigmaY * std::hypot(dev.m21(), dev.m22()), kMaxSigma);
  const QRect shape = deviceBounds(clip.getBounds()).adjusted(-1, -1, 1, 1);
  const int px = blurExtent(sx);
  const int py = blurExtent(sy);
  if (_backdropReads != nullptr && !shape.isEmpty()) _backdropReads->push_back(shape.adjusted(-px, -py, px, py));
  const QRect region = shape & deviceClipBounds();
  if (region.isEmpty()) return;
  const QRect read = region.adjusted(-px, -py, px, py) & QRect(QPoint(0, 0), _target->size());
  QImage backdrop = flatten(read);
  QImage blurred;
  // A retained frame keeps the blurs of the backdrops it met: the same pixels under the
  // pane give the same blur, which it answers without blurring again.
  if (BackdropBlurCache* cache = BackdropBlurCache::active()) {
    const QImage kept = cache->blurred(backdrop, sx, sy);
    blurred = copyPart(kept, region.translated(-read.topLeft()));
  } else {
    gaussianBlur(backdrop, sx, sy, BlurEdge::clamp);
    blurred = copyPart(backdrop, region.translated(-read.topLeft()));
  }
  // Kept by the blur cache when it was blurred afresh; else the pool's again.
  giveBack(backdrop);
  QImage mask = coverageMask(clip.toQPainterPath(), dev, region);
  {
    QPainter m(&blurred);
    m.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    m.drawImage(0, 0, mask);
  }
  // dst * (1 - coverage) + blurred * coverage: the blur replaces what is under the shape,
  // with anti-aliased edges.
  Layer& l = top();
  QPainter& p = *l.painter;
  p.save();
  p.setWorldTransform(QTransform());
  p.setOpacity(1.0);
  p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
  blit(p, region.topLeft() - l.origin, mask, _dpr);
  p.setCompositionMode(QPainter::CompositionMode_Plus);
  blit(p, region.topLeft() - l.origin, blurred, _dpr);
  p.restore();
  giveBack(mask);
  giveBack(blurred);
}

}  // namespace korvel::toolkit::ui
