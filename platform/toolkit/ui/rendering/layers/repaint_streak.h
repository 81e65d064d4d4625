#pragma once

// RepaintStreak: tells a render object whose paint-only properties change (an image turned
// or faded by an animation that rebuilds it) that they keep changing: it is
// animating, and it is better off as a repaint boundary of its own, so that each of its
// frames repaints its region alone instead of the layer of whatever holds it. A boundary
// costs nothing but its bounds here (layers are regions of the one retained frame), so a
// node that stays one after its animation ends is no loss. Only a node whose paint bounds
// hold all it paints may use it: a custom painter may paint past its box, so a painter
// rebuilt every frame stays in its parent's layer.
//
//   void RenderThing::setAngle(double angle) {
//     _angle = angle;
//     if (!isRepaintBoundary() && _streak.changed()) setIsRepaintBoundary(true);
//     markNeedsPaint();
//   }
//   void RenderThing::paint(PaintingContext& context, Offset offset) { _streak.painted(); ... }
//
// A change counts when the node was painted since the one before (changes between two
// frames are one); kFrames of them make the streak. A single change (a press, a new colour)
// never does.

namespace korvel::toolkit::ui {

class RepaintStreak {
 public:
  static constexpr int kFrames = 3;

  // A paint-only change: true once it completes a streak (and from then on).
  bool changed() {
    if (_paintedSinceChange) ++_frames;
    _paintedSinceChange = false;
    return _frames >= kFrames;
  }
  void painted() { _paintedSinceChange = true; }

 private:
  int _frames = 0;
  // The first change counts as the start of a streak.
  bool _paintedSinceChange = true;
};

}  // namespace korvel::toolkit::ui
