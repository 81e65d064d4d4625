#pragma once

// RetainedFrame: a view's frame image kept between frames and repainted only where
// something changed. Each frame takes the repaint boundaries marked since the last one
// (PipelineOwner::takeNodesNeedingPaint) and repaints the device rects their layers
// covered, the whole tree clipped to each rect, skipping the boundaries outside it (their
// pixels are retained). The root marked, a new size or ratio, or a boundary never painted
// repaints everything.
//
//   RetainedFrame frame;
//   const FrameDamage& damage = frame.paint(view, background);   // after flushLayout
//   window.present(frame.image(), damage.region());               // only what changed
//
// Pixels come out as a whole repaint would make them: the rects are whole device pixels,
// so the hard clip changes nothing inside them, and a rect that reaches a backdrop blur
// grows to everything the blur reads (the blur must not read pixels painted over it in
// the previous frame). A boundary whose new layer leaves the repainted rects gets its new
// area repainted too; a blur inside a boundary that moved or was resized since the last
// frame (a sheet dragged) is expected where its read moved with the boundary, so that it is
// painted and blurred once. Backdrop blurs go through the frame's BackdropBlurCache: a pane
// repainted over the same pixels (its own content changed, or it moved over the same
// backdrop) is not blurred again; a frame painted whole with retention off does not use it.
// The canvas's offscreen images (layers, clips, masks, effects) come from the frame's
// LayerImagePool, so that a steady animation allocates none after its first frame; a new
// size or ratio drops the pool.

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <QImage>
#include <QRect>
#include <QRegion>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/foundation/rect.h"
#include "platform/toolkit/ui/painting/blur/backdrop_blur_cache.h"
#include "platform/toolkit/ui/painting/offscreen/layer_image_pool.h"

namespace korvel::toolkit::ui {

class RenderObject;
class RenderView;

struct FrameDamage {
  // Everything was repainted (the rects then hold the whole frame).
  bool full = false;
  // What was repainted, device pixels of the frame; disjoint. Empty: nothing changed.
  std::vector<QRect> rects;
  QRegion region() const;
  bool empty() const { return rects.empty(); }
};

class RetainedFrame {
 public:
  RetainedFrame() = default;
  RetainedFrame(const RetainedFrame&) = delete;
  RetainedFrame& operator=(const RetainedFrame&) = delete;

  // Paints what changed since the last call and answers where (valid until the next call).
  const FrameDamage& paint(RenderView& view, std::optional<Color> background = std::nullopt);
  // Off: every frame is painted whole (the retained pixels are not used).
  void setRetained(bool retained) { _retained = retained; }
  bool retained() const { return _retained; }
  // The next frame is painted whole.
  void invalidate() { _image = QImage(); }

  // The frame's pixels (null before the first paint).
  const QImage& image() const { return _image; }
  const FrameDamage& lastDamage() const { return _damage; }
  std::uint64_t fullFrames() const { return _fullFrames; }
  std::uint64_t partialFrames() const { return _partialFrames; }
  // The blurred backdrops kept between frames (hits and misses count the blurs).
  const BackdropBlurCache& backdropBlurs() const { return _blurs; }
  // The offscreen images kept between frames (allocations and reuses count the takes).
  const LayerImagePool& layerImages() const { return _layerImages; }

 private:
  void paintWhole(RenderView& view, std::optional<Color> background);
  // Repaints `rect` (device pixels) of the retained image.
  void paintRect(RenderView& view, std::optional<Color> background, const QRect& rect);
  QRect deviceRect(const Rect& logical) const;
  // Where the blurs inside the marked boundaries will read this frame, from where they read
  // last frame and how each boundary moved or was resized since (a sheet dragged): painted
  // with the first rects, so that the blur is not met beyond them and painted twice.
  std::vector<QRect> predictedReads(const std::vector<std::shared_ptr<RenderObject>>& marked) const;
  // Keeps the marked boundaries' own bounds, for the next frame's predictions.
  void notePlacements(const std::vector<std::shared_ptr<RenderObject>>& marked);

  QImage _image;
  FrameDamage _damage;
  // Where the backdrop blurs of the retained pixels read, device pixels.
  std::vector<QRect> _backdropReads;
  bool _retained = true;
  std::optional<Color> _background;
  BackdropBlurCache _blurs;
  LayerImagePool _layerImages;
  struct Placement {
    std::weak_ptr<RenderObject> node;
    Rect bounds;  // its own paint bounds in view coordinates when last painted
  };
  std::unordered_map<const RenderObject*, Placement> _placements;
  std::uint64_t _fullFrames = 0;
  std::uint64_t _partialFrames = 0;
};

// The damage rects for `marked` (device rects of the marked layers): overlapping rects and
// rects a backdrop read touches are merged with it, until none is left to merge; clipped to
// `frame`. Disjoint rects answer.
std::vector<QRect> mergeDamage(std::vector<QRect> marked, const std::vector<QRect>& backdropReads, const QRect& frame);

}  // namespace korvel::toolkit::ui
