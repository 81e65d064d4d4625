#include "platform/toolkit/ui/rendering/images/render_image.h"

#include <cmath>
#include <sstream>

#include "platform/toolkit/ui/painting/images/paint_image.h"
#include "platform/toolkit/ui/rendering/painting_context.h"

namespace korvel::toolkit::ui {

RenderImage::RenderImage(ImageSettings settings, std::optional<ImageInfo> image)
    : _settings(std::move(settings)), _image(std::move(image)) {}

void RenderImage::setImage(std::optional<ImageInfo> image) {
  const bool hadImage = _image.has_value();
  const Size oldSize = hadImage ? _image->logicalSize() : Size();
  _image = std::move(image);
  const bool sizeChanged = hadImage != _image.has_value() || (_image && _image->logicalSize() != oldSize);
  // A fixed width and height make the box independent of the image.
  if (sizeChanged && !(_settings.width && _settings.height)) {
    markNeedsLayout();
  } else {
    markPictureChanged();
  }
}

void RenderImage::setSettings(const ImageSettings& settings) {
  if (settings == _settings) return;
  const bool sizeChanged = settings.width != _settings.width || settings.height != _settings.height;
  _settings = settings;
  if (sizeChanged) {
    markNeedsLayout();
  } else {
    markPictureChanged();
  }
}

void RenderImage::markPictureChanged() {
  if (!isRepaintBoundary() && _streak.changed()) setIsRepaintBoundary(true);
  markNeedsPaint();
}

Rect RenderImage::paintBounds() const {
  const Rect box = RenderBox::paintBounds();
  if (_settings.rotation == 0) return box;
  const double radius = std::hypot(box.width(), box.height()) / 2;
  const Offset c = box.center();
  return Rect(c.dx - radius, c.dy - radius, c.dx + radius, c.dy + radius);
}

Size RenderImage::sizeFor(const BoxConstraints& constraints) const {
  const BoxConstraints c = BoxConstraints::tightFor({_settings.width, _settings.height}).enforce(constraints);
  if (!_image || _image->image.isNull()) return c.smallest();
  return c.constrainSizeAndAttemptToPreserveAspectRatio(_image->logicalSize());
}

void RenderImage::performLayout() { setSize(sizeFor(constraints())); }

Size RenderImage::computeDryLayout(const BoxConstraints& constraints) const { return sizeFor(constraints); }

double RenderImage::computeMinIntrinsicWidth(double height) const {
  if (!_settings.width && !_settings.height) return 0;
  return computeMaxIntrinsicWidth(height);
}
double RenderImage::computeMaxIntrinsicWidth(double height) const {
  return sizeFor(BoxConstraints::tightForFinite({BoxConstraints::kInfinity, height})).width;
}
double RenderImage::computeMinIntrinsicHeight(double width) const {
  if (!_settings.width && !_settings.height) return 0;
  return computeMaxIntrinsicHeight(width);
}
double RenderImage::computeMaxIntrinsicHeight(double width) const {
  return sizeFor(BoxConstraints::tightForFinite({width, BoxConstraints::kInfinity})).height;
}

bool RenderImage::hitTestSelf(Offset position) {
  (void)position;
  return true;
}

void RenderImage::paint(PaintingContext& context, Offset offset) {
  _streak.painted();
  if (!_image || _image->image.isNull() || size().isEmpty() || _settings.opacity <= 0) return;
  const Rect rect = Rect::fromOffsetSize(offset, size());
  ImagePaintOptions options;
  options.scale = _image->scale;
  options.fit = _settings.fit;
  options.alignment = _settings.alignment.resolve(_settings.textDirection);
  options.colorFilter = _settings.colorFilter;
  options.opacity = _settings.opacity;
  options.rotation = _settings.rotation;
  if (_settings.borderRadius) options.clip = _settings.borderRadius->resolve(_settings.textDirection).toRRect(rect);
  options.flipHorizontally = _settings.matchTextDirection && _settings.textDirection == TextDirection::rtl;
  options.filterQuality = _settings.filterQuality;
  paintImage(context.canvas(), rect, _image->image, options);
}

std::string RenderImage::debugDescribeProperties() const {
  std::ostringstream out;
  if (_image) {
    out << "image: " << _image->image.width() << "x" << _image->image.height() << " @" << _image->scale << "x";
  } else {
    out << "image: none";
  }
  return out.str();
}

}  // namespace korvel::toolkit::ui
