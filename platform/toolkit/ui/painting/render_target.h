#pragma once

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/foundation/offset.h"
#include "platform/toolkit/ui/foundation/size.h"
#include "platform/toolkit/ui/painting/canvas.h"

#include <QImage>

#include <filesystem>
#include <memory>

namespace korvel::toolkit::ui {

// An offscreen image to paint into: logical size times the device-pixel ratio in pixels,
// cleared to transparent. canvas() starts (or continues) painting; reading pixels or saving
// finishes the canvas first, and the next canvas() call continues on the same pixels.
class RenderTarget {
 public:
  RenderTarget(Size logicalSize, double devicePixelRatio = 1.0);
  ~RenderTarget();

  Size logicalSize() const { return _size; }
  double devicePixelRatio() const { return _image.devicePixelRatio(); }

  Canvas& canvas();
  // Ends the current canvas, if any.
  void finish();

  // The painted image (finishes the canvas).
  const QImage& image();
  // The straight (not premultiplied) colour of the device pixel under a logical point;
  // transparent outside the image.
  Color pixel(Offset logical);
  // The device pixel at (x, y).
  Color devicePixel(int x, int y);
  // Writes a PNG, creating parent directories; false when that fails.
  bool savePng(const std::filesystem::path& path);

 private:
  Size _size;
  QImage _image;
  std::unique_ptr<Canvas> _canvas;
};

}  // namespace korvel::toolkit::ui
