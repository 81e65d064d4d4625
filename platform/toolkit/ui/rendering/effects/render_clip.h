#pragma once

// Boxes that clip their child to a shape: a rectangle, a rounded rectangle, an oval or any
// path. The shape defaults to the box itself (rounded by the border radius for
// RenderClipRRect, the inscribed oval for RenderClipOval); a CustomClipper replaces it.
// Hit testing follows the clip: points outside the shape miss the child.
//
//   auto rounded = std::make_shared<RenderClipRRect>(BorderRadius::circular(12));
//   auto notched = std::make_shared<RenderClipPath>(std::make_shared<NotchClipper>());
//
// Clip::none paints unclipped (and hit-tests the whole box).

#include <optional>
#include <typeinfo>

#include "platform/toolkit/ui/foundation/rect.h"
#include "platform/toolkit/ui/foundation/rrect.h"
#include "platform/toolkit/ui/foundation/text_direction.h"
#include "platform/toolkit/ui/painting/decoration/border_radius.h"
#include "platform/toolkit/ui/painting/path.h"
#include "platform/toolkit/ui/rendering/clip.h"
#include "platform/toolkit/ui/rendering/effects/custom_clipper.h"
#include "platform/toolkit/ui/rendering/box/render_box_with_child.h"

namespace korvel::toolkit::ui {

// What the four clip boxes share: the clipper, the cached shape, the clip behaviour.
template <class T>
class RenderCustomClip : public RenderProxyBox {
 public:
  const CustomClipperRef<T>& clipper() const { return _clipper; }
  // Reclips when the new clipper says so (or its kind of presence changes).
  void setClipper(CustomClipperRef<T> clipper) {
    if (clipper == _clipper) return;
    const bool reclip =
        !clipper || !_clipper || typeid(*clipper) != typeid(*_clipper) || clipper->shouldReclip(*_clipper);
    _clipper = std::move(clipper);
    if (reclip) markNeedsClip();
  }
  Clip clipBehavior() const { return _clipBehavior; }
  void setClipBehavior(Clip clip) {
    if (clip == _clipBehavior) return;
    _clipBehavior = clip;
    markNeedsPaint();
  }
  // The shape in force (computed at the last layout, or now).
  const T& clip() const {
    if (!_clip) _clip = _clipper ? _clipper->getClip(size()) : defaultClip();
    return *_clip;
  }

  // Points outside the shape miss the box and its child.
  bool hitTest(BoxHitTestResult& result, Offset position) override {
    if (_clipBehavior != Clip::none && !shapeContains(clip(), position)) return false;
    return RenderProxyBox::hitTest(result, position);
  }

  std::optional<Rect> describeApproximatePaintClip(const RenderObject& child) const override {
    (void)child;
    if (_clipBehavior == Clip::none) return std::nullopt;
    return boundsOf(clip());
  }

 protected:
  RenderCustomClip(CustomClipperRef<T> clipper, Clip clipBehavior)
      : _clipper(std::move(clipper)), _clipBehavior(clipBehavior) {}

  // The shape without a clipper.
  virtual T defaultClip() const = 0;
  virtual Rect boundsOf(const T& shape) const = 0;
  // Whether a point (box coordinates) is inside the shape.
  virtual bool shapeContains(const T& shape, Offset position) const = 0;

  // The default shape depends on settings the subclass changed.
  void markNeedsClip() {
    _clip.reset();
    markNeedsPaint();
  }

  void performLayout() override {
    const Size old = size();
    RenderProxyBox::performLayout();
    if (old != size()) _clip.reset();
  }

 private:
  CustomClipperRef<T> _clipper;
  Clip _clipBehavior;
  mutable std::optional<T> _clip;
};

class RenderClipRect final : public RenderCustomClip<Rect> {
 public:
  explicit RenderClipRect(CustomClipperRef<Rect> clipper = nullptr, Clip clipBehavior = Clip::hardEdge)
      : RenderCustomClip(std::move(clipper), clipBehavior) {}
  void paint(PaintingContext& context, Offset offset) override;

 protected:
  Rect defaultClip() const override { return Rect::fromOffsetSize({}, size()); }
  Rect boundsOf(const Rect& shape) const override { return shape; }
  bool shapeContains(const Rect& shape, Offset position) const override { return shape.contains(position); }
};

class RenderClipRRect final : public RenderCustomClip<RRect> {
 public:
  explicit RenderClipRRect(BorderRadiusGeometry borderRadius = {}, CustomClipperRef<RRect> clipper = nullptr,
                           Clip clipBehavior = Clip::antiAlias, TextDirection textDirection = TextDirection::ltr)
      : RenderCustomClip(std::move(clipper), clipBehavior),
        _borderRadius(borderRadius),
        _textDirection(textDirection) {}

  const BorderRadiusGeometry& borderRadius() const { return _borderRadius; }
  void setBorderRadius(const BorderRadiusGeometry& radius);
  void setTextDirection(TextDirection direction);
  void paint(PaintingContext& context, Offset offset) override;

 protected:
  RRect defaultClip() const override;
  Rect boundsOf(const RRect& shape) const override { return shape.rect; }
  bool shapeContains(const RRect& shape, Offset position) const override;

 private:
  BorderRadiusGeometry _borderRadius;
  TextDirection _textDirection;
};

// The clipper's Rect is the oval's bounding box.
class RenderClipOval final : public RenderCustomClip<Rect> {
 public:
  explicit RenderClipOval(CustomClipperRef<Rect> clipper = nullptr, Clip clipBehavior = Clip::antiAlias)
      : RenderCustomClip(std::move(clipper), clipBehavior) {}
  void paint(PaintingContext& context, Offset offset) override;

 protected:
  Rect defaultClip() const override { return Rect::fromOffsetSize({}, size()); }
  Rect boundsOf(const Rect& shape) const override { return shape; }
  bool shapeContains(const Rect& shape, Offset position) const override;
};

class RenderClipPath final : public RenderCustomClip<Path> {
 public:
  explicit RenderClipPath(CustomClipperRef<Path> clipper = nullptr, Clip clipBehavior = Clip::antiAlias)
      : RenderCustomClip(std::move(clipper), clipBehavior) {}
  void paint(PaintingContext& context, Offset offset) override;

 protected:
  Path defaultClip() const override { return Path::fromRect(Rect::fromOffsetSize({}, size())); }
  Rect boundsOf(const Path& shape) const override { return shape.getBounds(); }
  bool shapeContains(const Path& shape, Offset position) const override { return shape.contains(position); }
};

}  // namespace korvel::toolkit::ui
