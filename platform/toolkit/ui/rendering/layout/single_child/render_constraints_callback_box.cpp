#include "platform/toolkit/ui/rendering/layout/single_child/render_constraints_callback_box.h"

namespace korvel::toolkit::ui {

RenderConstraintsCallbackBox::RenderConstraintsCallbackBox(Callback callback) : _callback(std::move(callback)) {}

void RenderConstraintsCallbackBox::setCallback(Callback callback) {
  _callback = std::move(callback);
  markNeedsCallback();
}

void RenderConstraintsCallbackBox::markNeedsCallback() {
  _needsCallback = true;
  markNeedsLayout();
}

void RenderConstraintsCallbackBox::performLayout() {
  if (_callback && (_needsCallback || !_lastConstraints || !(*_lastConstraints == constraints()))) {
    _needsCallback = false;
    _lastConstraints = constraints();
    const BoxConstraints c = constraints();
    invokeLayoutCallback([&] { _callback(c); });
  }
  RenderProxyBox::performLayout();
}

}  // namespace korvel::toolkit::ui
