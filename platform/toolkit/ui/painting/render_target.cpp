/*
 * Paints into a premultiplied image through a canvas made on first use. Reading pixels or saving
 * destroys that canvas first, so a reference from canvas() is valid only until then.
 */
#include "platform/toolkit/ui/painting/render_target.h"

#include <cmath>
#include <system_error>

namespace korvel::toolkit::ui {

RenderTarget::RenderTarget(Size logicalSize, double devicePixelRatio)
    : _size(logicalSize),
      _image(std::max(1, int(std::ceil(logicalSize.width * devicePixelRatio))),
             std::max(1, int(std::ceil(logicalSize.height * devicePixelRatio))), QImage::Format_ARGB32_Premultiplied) {
  _image.setDevicePixelRatio(devicePixelRatio);
  _image.fill(Qt::transparent);
}

RenderTarget::~RenderTarget() = default;

Canvas& RenderTarget::canvas() {
  if (!_canvas) _canvas = std::make_unique<Canvas>(_image);
  return *_canvas;
}

void RenderTarget::finish() { _canvas.reset(); }

const QImage& RenderTarget::image() {
  finish();
  return _image;
}

Color RenderTarget::devicePixel(int x, int y) {
  finish();
  if (x < 0 || y < 0 || x >= _image.width() || y >= _image.height()) return Color();
  return Color(qUnpremultiply(_image.pixel(x, y)));
}

Color RenderTarget::pixel(Offset logical) {
  const double dpr = _image.devicePixelRatio();
  // floor sends -0.2 to -1, which is outside; a plain cast would give pixel 0.
  return devicePixel(int(std::floor(logical.dx * dpr)), int(std::floor(logical.dy * dpr)));
}

bool RenderTarget::savePng(const std::filesystem::path& path) {
  finish();
  std::error_code ec;
  // The error is not looked at here; without the directory, save itself returns false.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  return _image.save(QString::fromStdString(path.string()), "PNG");
}

}  // namespace korvel::toolkit::ui
