#include "platform/toolkit/engine/engine_view.h"

#include "platform/toolkit/ui/backend/headless_view.h"
#include "platform/toolkit/ui/backend/window_view.h"

namespace korvel::toolkit::engine {

std::unique_ptr<EngineView> EngineView::makeHeadless(async::Executor& executor, ui::MediaQueryData data,
                                                     time::Duration frameInterval) {
  std::unique_ptr<EngineView> view(new EngineView());
  view->_headless = std::make_unique<ui::HeadlessView>(executor, std::move(data), frameInterval);
  return view;
}

std::unique_ptr<EngineView> EngineView::makeWindow(async::Executor& executor, ui::ViewWindowOptions options) {
  std::unique_ptr<EngineView> view(new EngineView());
  view->_window = std::make_unique<ui::WindowView>(executor, std::move(options));
  return view;
}

EngineView::~EngineView() {
  _headless.reset();
  _window.reset();
}

ui::WidgetsBinding& EngineView::binding() { return _headless ? _headless->binding() : _window->binding(); }

QWindow* EngineView::nativeWindow() { return _window ? &_window->window() : nullptr; }

void EngineView::forceRedraw() { binding().scheduler().scheduleForcedFrame(); }

std::optional<std::intptr_t> EngineView::handleTopLevelWindowMessage(void*, unsigned, std::uintptr_t,
                                                                     std::intptr_t) {
  return std::nullopt;
}

}  // namespace korvel::toolkit::engine
