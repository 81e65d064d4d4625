#pragma once

#include "platform/toolkit/ui/foundation/rect.h"
#include "platform/toolkit/ui/foundation/text_direction.h"
#include "platform/toolkit/ui/painting/decoration/box_decoration.h"
#include "platform/toolkit/ui/painting/images/image_resolver.h"
#include "platform/toolkit/ui/painting/images/image_stream.h"
#include "platform/toolkit/ui/painting/path.h"

#include <functional>

namespace korvel::toolkit::ui {

class Canvas;

// Paints one BoxDecoration. The decoration's image is requested on the first paint that
// needs it (through the configuration's cache and workers); until it has loaded the rest is
// painted without it, and `onChanged` is called when it arrives so the owner can repaint.
// Without a configuration the image is left out. Dropping the painter stops listening.
class BoxDecorationPainter {
 public:
  BoxDecorationPainter(BoxDecoration decoration, std::function<void()> onChanged = {});
  ~BoxDecorationPainter();
  BoxDecorationPainter(const BoxDecorationPainter&) = delete;
  BoxDecorationPainter& operator=(const BoxDecorationPainter&) = delete;

  const BoxDecoration& decoration() const { return _decoration; }

  void paint(Canvas& canvas, const Rect& rect, TextDirection direction,
             const ImageConfiguration* images = nullptr);

 private:
  void paintShadows(Canvas& canvas, const Rect& rect, TextDirection direction) const;
  void paintBackground(Canvas& canvas, const Rect& rect, TextDirection direction) const;
  void paintImage(Canvas& canvas, const Rect& rect, TextDirection direction, const ImageConfiguration* images);
  // The shape of the box, as a path, grown by `delta` on every side.
  Path outline(const Rect& rect, TextDirection direction, double delta = 0) const;

  BoxDecoration _decoration;
  std::function<void()> _onChanged;
  ImageStreamRef _stream;
  ImageStream::ListenerId _listener = 0;
};

}  // namespace korvel::toolkit::ui
