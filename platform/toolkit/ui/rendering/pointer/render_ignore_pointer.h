#pragma once

// RenderIgnorePointer and RenderAbsorbPointer: proxy boxes that keep pointers away from
// their subtree while it is still painted. Ignoring, the subtree is invisible to hit
// testing (what lies behind is hit instead); absorbing, the box takes the hit itself and
// nothing inside or behind it is hit. Both pass hits through while switched off.
// IgnorePointer and AbsorbPointer (widgets/input/listener_ignore_pointer.h) make them.

#include "platform/toolkit/ui/rendering/box/render_box_with_child.h"

namespace korvel::toolkit::ui {

class RenderIgnorePointer final : public RenderProxyBox {
 public:
  explicit RenderIgnorePointer(bool ignoring = true) : _ignoring(ignoring) {}
  bool ignoring() const { return _ignoring; }
  void setIgnoring(bool value) { _ignoring = value; }
  bool hitTest(BoxHitTestResult& result, Offset position) override;

 protected:
  std::string debugDescribeProperties() const override;

 private:
  bool _ignoring;
};

class RenderAbsorbPointer final : public RenderProxyBox {
 public:
  explicit RenderAbsorbPointer(bool absorbing = true) : _absorbing(absorbing) {}
  bool absorbing() const { return _absorbing; }
  void setAbsorbing(bool value) { _absorbing = value; }
  bool hitTest(BoxHitTestResult& result, Offset position) override;

 protected:
  std::string debugDescribeProperties() const override;

 private:
  bool _absorbing;
};

}  // namespace korvel::toolkit::ui
