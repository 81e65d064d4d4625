/*
 * Joins a native window to a widget binding in both directions: window events go into the binding,
 * and frames the binding draws come back through present() to the window. The constructor builds
 * the window first, then the binding on top of it, then wires the handlers. The destructor takes
 * them down in the opposite order, because the binding holds a pointer into the window.
 */
#include "platform/toolkit/ui/backend/window_view.h"

#include "platform/toolkit/ui/services/text_input_service.h"
#include "platform/toolkit/ui/backend/system_clipboard.h"
#include "platform/toolkit/ui/backend/view_input.h"
#include "platform/toolkit/ui/rendering/box/render_view.h"
#include "platform/toolkit/ui/widgets/binding/exit_request.h"

namespace korvel::toolkit::ui {

WindowView::WindowView(async::Executor& executor, ViewWindowOptions options)
    : _window(std::make_unique<ViewWindow>(executor, std::move(options))) {
  _binding = std::make_unique<WidgetsBinding>(executor, _window->mediaQueryData());
  _current = std::make_unique<WidgetsBinding::CurrentScope>(*_binding);
  // The bridge belongs to the window, which outlives the binding: a non-owning pointer.
  _binding->setService<TextInputService>(
      std::shared_ptr<TextInputService>(std::shared_ptr<void>(), &_window->textInput()));
  _binding->setService<Clipboard>(std::make_shared<SystemClipboard>());
  // The sink captures this, so the view must stay at one address; the class is not copyable.
  _binding->setFrameSink([this](RenderView& view) { present(view); });

  ViewWindow& w = *_window;
  WidgetsBinding& b = *_binding;
  w.onPointerEvent = [&b](const PointerEvent& e) { b.handlePointerEvent(e); };
  w.onKeyEvent = [&b](const KeyEvent& e) { return dispatchKeyEvent(b, e); };
  w.onMetricsChanged = [&b](const MediaQueryData& d) { b.handleMetricsChanged(d); };
  w.onLifecycleStateChanged = [&b](AppLifecycleState s) { b.handleAppLifecycleStateChanged(s); };
  w.setExitRequestHook([&b] { return b.service<AppExitCoordinator>().requestExit(); });
  // Handlers report only later changes, so the binding is first brought to the state the window is
  // already in.
  stepLifecycleTo(b, w.lifecycleState());
  // A window's first paint must not wait for it to be resumed: shown inactive (behind
  // another window) it still needs pixels.
  b.scheduler().scheduleForcedFrame();
}

WindowView::~WindowView() {
  // These handlers hold a reference to the binding, so they are cleared before it is destroyed.
  _window->onPointerEvent = nullptr;
  _window->onKeyEvent = nullptr;
  _window->onMetricsChanged = nullptr;
  _window->onLifecycleStateChanged = nullptr;
  // The scope was made from the binding and has to end before it.
  _current.reset();
  _binding.reset();
  _window.reset();
}

void WindowView::present(RenderView& view) {
  const FrameDamage& damage = _frame.paint(view, _background);
  // With nothing repainted the window keeps the pixels it already shows.
  if (damage.empty()) return;
  _window->present(_frame.image(), damage.region());
}

}  // namespace korvel::toolkit::ui
