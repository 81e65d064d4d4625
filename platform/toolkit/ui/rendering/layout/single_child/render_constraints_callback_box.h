#pragma once

// RenderConstraintsCallbackBox: a proxy box that, during its layout and before laying out
// its child, calls a callback with its constraints (inside invokeLayoutCallback, so the
// callback may build the child's subtree). LayoutBuilder builds its child there.
// The callback runs when the constraints changed or markNeedsCallback() was called.

#include <functional>

#include "platform/toolkit/ui/rendering/box/render_box_with_child.h"

namespace korvel::toolkit::ui {

class RenderConstraintsCallbackBox final : public RenderProxyBox {
 public:
  using Callback = std::function<void(const BoxConstraints& constraints)>;

  explicit RenderConstraintsCallbackBox(Callback callback = {});

  void setCallback(Callback callback);
  // Runs the callback again at the next layout (the builder changed) and marks layout.
  void markNeedsCallback();

 protected:
  void performLayout() override;

 private:
  Callback _callback;
  bool _needsCallback = true;
  std::optional<BoxConstraints> _lastConstraints;
};

}  // namespace korvel::toolkit::ui
