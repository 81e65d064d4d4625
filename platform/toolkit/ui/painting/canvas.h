#pragma once

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/foundation/offset.h"
#include "platform/toolkit/ui/foundation/rect.h"
#include "platform/toolkit/ui/foundation/rrect.h"
#include "platform/toolkit/ui/foundation/transform.h"
#include "platform/toolkit/ui/painting/paint.h"
#include "platform/toolkit/ui/painting/path.h"

#include <QImage>
#include <QPainter>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvel::toolkit::ui {

enum class PointMode {
  points,   // each point a dot (round with a round cap, else square)
  lines,    // pairs of points as separate segments
  polygon,  // one open polyline through all the points
};

// Immediate-mode drawing into a QImage (Format_ARGB32_Premultiplied), in logical pixels: the
// image's devicePixelRatio maps logical to device pixels. Angles are radians, clockwise
// positive. Drawing happens at once; saveLayer and anti-aliased clips draw into offscreen
// images that are composited when their save is restored.
//
// A canvas must be finished (finish() or the destructor) before the target image is read;
// finish() closes any saves still open. Blur sigmas are capped at 300 device pixels (a wider
// blur needs unbounded offscreen margins and looks the same on any real screen).
class Canvas {
 public:
  explicit Canvas(QImage& target);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // Closes open saves and layers and ends painting. Idempotent.
  void finish();

  double devicePixelRatio() const { return _dpr; }
  // The target's size in logical pixels.
  Size size() const;

  // --- state stack ---
  // The number of saves open plus one (1 when none is open).
  int getSaveCount() const { return int(_saves.size()) + 1; }
  void save();
  // Like save(), but later drawing goes to an offscreen layer that is composited on
  // restore() with the paint's opacity (its colour's alpha), blend mode and colour filter.
  // `bounds` (local coordinates) limits the layer; unset means the whole clip.
  void saveLayer(std::optional<Rect> bounds, const Paint& paint);
  // Unmatched restores are ignored.
  void restore();
  void restoreToCount(int count);

  // --- transform (applies to later drawing, until the enclosing restore) ---
  void translate(double dx, double dy);
  void scale(double sx, double sy);
  void scale(double s) { scale(s, s); }
  void rotate(double radians);  // clockwise on screen
  void skew(double sx, double sy);
  void transform(const Transform& t);
  // The current transform from local to logical target coordinates.
  Transform getTransform() const;

  // --- clips (intersect the current clip, until the enclosing restore) ---
  void clipRect(const Rect& rect, bool antiAlias = true);
  void clipRRect(const RRect& rrect, bool antiAlias = true);
  void clipPath(const Path& path, bool antiAlias = true);
  // Bounds of the current clip in local coordinates (conservative).
  Rect getLocalClipBounds() const;

  // --- drawing ---
  // Fills the whole clip with the colour, composited by `mode`.
  void drawColor(Color color, BlendMode mode = BlendMode::srcOver);
  // Fills the whole clip with the paint.
  void drawPaint(const Paint& paint);
  void drawLine(Offset p1, Offset p2, const Paint& paint);
  void drawRect(const Rect& rect, const Paint& paint);
  void drawRRect(const RRect& rrect, const Paint& paint);
  // The area between two rounded rects (inner inside outer): rings, borders.
  void drawDRRect(const RRect& outer, const RRect& inner, const Paint& paint);
  void drawCircle(Offset center, double radius, const Paint& paint);
  void drawOval(const Rect& rect, const Paint& paint);
  // The arc of the oval from startAngle over sweepAngle; useCenter closes it through the
  // centre (a pie slice), else a fill closes it with a chord and a stroke leaves it open.
  void drawArc(const Rect& oval, double startAngle, double sweepAngle, bool useCenter, const Paint& paint);
  void drawPath(const Path& path, const Paint& paint);
  void drawPoints(PointMode mode, const std::vector<Offset>& points, const Paint& paint);
  // One image pixel per logical pixel, top-left at `offset`.
  void drawImage(const QImage& image, Offset offset, const Paint& paint);
  // The `src` part of the image (in image pixels) scaled into `dst` (local coordinates).
  void drawImageRect(const QImage& image, const Rect& src, const Rect& dst, const Paint& paint);
  // A soft shadow of the shape as if lifted by `elevation` above the surface: the shape
  // filled with `color`, moved down by elevation/2 and blurred with sigma elevation/2. With
  // transparentOccluder false the shadow is not drawn inside the shape (an opaque shape will
  // cover it anyway, but a translucent one would show it).
  void drawShadow(const Path& path, Color color, double elevation, bool transparentOccluder);

  // Blurs what has already been painted under `clip` (local coordinates) with a Gaussian of
  // sigmaX, sigmaY (local units) and puts the result back inside the clip only (frosted
  // glass). The pixels read are those of the target with every open layer composited on
  // top of it; pixels at the target's edge repeat outwards.
  void drawBackdropBlur(const Path& clip, double sigmaX, double sigmaY);
  void drawBackdropBlur(const Rect& clip, double sigmaX, double sigmaY) { drawBackdropBlur(Path::fromRect(clip), sigmaX, sigmaY); }
  void drawBackdropBlur(const RRect& clip, double sigmaX, double sigmaY) { drawBackdropBlur(Path::fromRRect(clip), sigmaX, sigmaY); }
  // Collects, for every backdrop blur drawn from now on, the target device pixels it reads
  // whatever the clip (its shape's bounds widened by the blur's reach); null stops. A
  // frame repainted in part widens its damage to these so that no blur reads stale pixels.
  void recordBackdropReads(std::vector<QRect>* reads) { _backdropReads = reads; }

  // Runs `draw` with a QPainter set up with the canvas's transform and clip and the paint's
  // pen, brush, blend mode and anti-aliasing (for text and other Qt drawing). When the paint
  // carries a mask or colour filter, the drawing goes through an offscreen image that gets
  // those effects; `localBounds` must then hold everything `draw` paints. `draw` may change
  // the painter's state; the canvas restores it afterwards.
  void drawWith(const Paint& paint, const Rect& localBounds, const std::function<void(QPainter&)>& draw);

 private:
  struct Layer;
  // What restore() undoes: a painter save or a layer, plus the clip layers opened meanwhile.
  struct SaveEntry {
    bool layer = false;
    int clipLayers = 0;
  };

  Layer& top();
  const Layer& top() const;
  QPainter& painter();
  // Opens an offscreen layer over `deviceRegion` (target device pixels) with the current
  // transform carried over.
  void pushLayer(QRect deviceRegion, std::unique_ptr<Layer> layer);
  // Composites the top layer into the one beneath and removes it.
  void popLayer();
  // The device rect (target pixels) that local `rect` covers under the current transform.
  QRect deviceBounds(const Rect& local) const;
  // The top layer's clip, as target device pixels.
  QRect deviceClipBounds() const;
  // Sets pen and brush for the paint (no effects); returns the opacity to use.
  void applyPaint(QPainter& p, const Paint& paint) const;
  // Draws a path with everything the paint asks for.
  void paintPath(const QPainterPath& path, const Paint& paint);
  // Whether the paint needs an offscreen image (mask or colour filter).
  static bool needsEffects(const Paint& paint);
  // Renders `draw` offscreen over the device region of `localBounds`, applies the paint's
  // colour filter and mask blur, and composites with its blend mode.
  void drawEffects(const Paint& paint, const Rect& localBounds, const std::function<void(QPainter&)>& draw);
  // A plain blurred fill (a shadow, a glow) drawn from the blurred-shape cache; false when
  // the paint or the shape does not qualify and drawEffects must do it.
  bool paintCachedBlur(const QPainterPath& path, const Paint& paint);
  // Draws an effect's device-pixel image with its top-left at a device pixel of the target.
  void blitEffect(const QImage& image, QPoint deviceTopLeft, BlendMode mode);
  // The composited pixels of the target and all open layers in `deviceRegion`.
  QImage flatten(QRect deviceRegion) const;
  // A QPainterPath's device-space mask (premultiplied, alpha = coverage) over `region`.
  QImage coverageMask(const QPainterPath& path, const QTransform& deviceTransform, QRect region) const;
  // The current transform from local to the top layer's logical coordinates.
  QTransform layerTransform() const;
  QTransform localToDevice() const;

  QImage* _target;
  double _dpr = 1.0;
  std::vector<std::unique_ptr<Layer>> _layers;  // [0] is the target itself
  std::vector<SaveEntry> _saves;
  std::vector<QRect>* _backdropReads = nullptr;
  bool _finished = false;
};

}  // namespace korvel::toolkit::ui
