#pragma once

// WindowView: a ViewWindow joined to a WidgetsBinding, the on-screen UI the runner's
// engine host embeds.
//
//   WindowView view(executor, {.size = {400, 720}, .title = "KorvelVPN"});
//   view.binding().attachRootWidget(MyApp::create({}));
//   view.binding().service<AppExitCoordinator>().addHook(hook);   // asked on close
//   view.window().show();
//
// The window's pointer events, key events (to the binding's focus system), metrics and
// lifecycle states go to the binding; each frame the binding draws is painted into a
// retained image at the window's ratio (repainted where it changed) and only the damaged
// region is presented. The window's input-method bridge is the
// binding's TextInputService; closing the window asks the binding's AppExitCoordinator.
// The binding is current on the thread while the view lives.
// A window that is not shown yet is hidden: frames wait until it is shown, but
// the first is drawn as soon as it is.

#include <memory>
#include <optional>

#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/backend/view_window.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/rendering/layers/retained_frame.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::toolkit::ui {

class WindowView {
 public:
  explicit WindowView(async::Executor& executor, ViewWindowOptions options = {});
  ~WindowView();
  WindowView(const WindowView&) = delete;
  WindowView& operator=(const WindowView&) = delete;

  ViewWindow& window() { return *_window; }
  WidgetsBinding& binding() { return *_binding; }

  // The colour under the tree (the window's own background); transparent when unset.
  void setBackground(std::optional<Color> background) { _background = background; }

 private:
  void present(RenderView& view);

  std::unique_ptr<ViewWindow> _window;
  std::unique_ptr<WidgetsBinding> _binding;
  std::unique_ptr<WidgetsBinding::CurrentScope> _current;
  std::optional<Color> _background;
  RetainedFrame _frame;
};

}  // namespace korvel::toolkit::ui
