#pragma once

// EngineView: the engine's one view, either a window (WindowView) or headless (HeadlessView),
// behind the few operations the host needs.
//
//   view->nativeWindow()      // the QWindow to embed; nullptr when headless
//   view->forceRedraw()       // draws a frame now, even while the window is hidden
//   view->binding()           // the view's WidgetsBinding
//   view->headlessView()      // the headless view (its frames), nullptr for a window

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/backend/view_window.h"
#include "platform/toolkit/ui/widgets/ambient/media_query_data.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

class QWindow;

namespace korvel::toolkit::ui {
class HeadlessView;
class WindowView;
}  // namespace korvel::toolkit::ui

namespace korvel::toolkit::engine {

class EngineView {
 public:
  static std::unique_ptr<EngineView> makeHeadless(async::Executor& executor, ui::MediaQueryData data,
                                                  time::Duration frameInterval);
  static std::unique_ptr<EngineView> makeWindow(async::Executor& executor, ui::ViewWindowOptions options);

  ~EngineView();
  EngineView(const EngineView&) = delete;
  EngineView& operator=(const EngineView&) = delete;

  ui::WidgetsBinding& binding();
  bool headless() const { return _headless != nullptr; }
  // The view's window; nullptr when headless.
  QWindow* nativeWindow();
  ui::HeadlessView* headlessView() { return _headless.get(); }
  ui::WindowView* windowView() { return _window.get(); }

  // Draws one frame at the next frame instant, also while the view is hidden (the first
  // paint of a window that is shown only after it).
  void forceRedraw();

  // A message of the runner's top-level window offered to the view first; the answer is the
  // message's result when the view handled it. Qt's own window handles everything the view
  // needs, so nothing is handled here.
  std::optional<std::intptr_t> handleTopLevelWindowMessage(void* window, unsigned message,
                                                           std::uintptr_t wParam, std::intptr_t lParam);

 private:
  EngineView() = default;

  std::unique_ptr<ui::HeadlessView> _headless;
  std::unique_ptr<ui::WindowView> _window;
};

}  // namespace korvel::toolkit::engine
