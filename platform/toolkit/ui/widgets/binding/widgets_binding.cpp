#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "platform/toolkit/async/unhandled_error.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/binding/root_widget.h"

namespace korvel::toolkit::ui {

namespace {

thread_local WidgetsBinding* currentBinding = nullptr;

ViewConfiguration viewConfigurationOf(const MediaQueryData& data) { return {data.size, data.devicePixelRatio}; }

}  // namespace

WidgetsBinding* WidgetsBinding::current() { return currentBinding; }

void WidgetsBinding::setCurrent(WidgetsBinding* binding) { currentBinding = binding; }

WidgetsBinding& WidgetsBinding::of(const BuildContext& context) {
  BuildOwner* owner = context.owner();
  if (owner == nullptr || owner->binding() == nullptr) throw std::logic_error("this context belongs to no binding");
  return *owner->binding();
}

WidgetsBinding::WidgetsBinding(async::Executor& executor, MediaQueryData view, Duration frameInterval)
    : _executor(executor),
      _view(std::move(view)),
      _scheduler(executor, frameInterval),
      // Paint and layout marks made while a frame is being drawn are served by that frame, and
      // so are marks and builds asked for by its transient callbacks (tickers), which run
      // before this binding's build, layout and paint in the same frame.
      _pipeline([this] {
        if (_drawingFrame || _scheduler.schedulerPhase() == SchedulerPhase::transientCallbacks) return;
        _scheduler.scheduleFrame();
      }),
      _buildOwner([this] {
        if (_scheduler.schedulerPhase() != SchedulerPhase::transientCallbacks) _scheduler.scheduleFrame();
      }),
      _renderView(std::make_shared<RenderView>(viewConfigurationOf(_view))),
      _pointers(executor, [this](HitTestResult& result, Offset position) { _renderView->hitTest(result, position); }) {
  _buildOwner.setBinding(this);
  _pipeline.setRootNode(_renderView);
  _frameCallback = _scheduler.addPersistentFrameCallback([this](MonoTime) { drawFrame(); });
}

WidgetsBinding::~WidgetsBinding() {
  // The tree goes first (states dispose while every facility still exists), then the
  // services in reverse order of making, then the rest.
  if (_rootElement) {
    std::function<void(Element&)> unmountAll = [&](Element& e) {
      e.visitChildren(unmountAll);
      try {
        e.unmount();
      } catch (...) {
        async::reportUnhandledError(std::current_exception(), "unmount of " + e.widget()->describe());
      }
    };
    _buildOwner.finalizeTree();
    unmountAll(*_rootElement);
    _rootElement.reset();
  }
  _buildOwner.finalizeTree();
  for (auto it = _serviceOrder.rbegin(); it != _serviceOrder.rend(); ++it) _services.erase(*it);
  _scheduler.removePersistentFrameCallback(_frameCallback);
  if (currentBinding == this) currentBinding = nullptr;
}

WidgetPtr WidgetsBinding::wrapRoot(WidgetPtr widget) const {
  return RootWidget::create({.view = _renderView, .child = MediaQuery::create({.data = _view, .child = std::move(widget)})});
}

void WidgetsBinding::attachRootWidget(WidgetPtr widget) {
  // Work that builds start (image loads, futures) belongs to this binding's executor even
  // when the caller runs on another one.
  async::Executor::Scope scope(_executor);
  _rootWidget = std::move(widget);
  WidgetPtr root = wrapRoot(_rootWidget);
  if (!_rootElement) {
    _rootElement = root->createElement();
    _rootElement->assignOwner(_buildOwner);
    _buildOwner.buildScope(_rootElement.get(), [&] { _rootElement->mount(nullptr, Slot{}); });
  } else {
    _buildOwner.buildScope(_rootElement.get(), [&] { _rootElement->update(std::move(root)); });
  }
  _scheduler.scheduleFrame();
}

void WidgetsBinding::handleMetricsChanged(MediaQueryData data) {
  if (data == _view) return;
  const MediaQueryData old = std::move(_view);
  _view = std::move(data);
  _renderView->setConfiguration(viewConfigurationOf(_view));
  if (_rootElement) {
    _buildOwner.buildScope(_rootElement.get(), [&] { _rootElement->update(wrapRoot(_rootWidget)); });
  }
  _scheduler.scheduleFrame();
  const bool metrics = old.size != _view.size || old.devicePixelRatio != _view.devicePixelRatio ||
                       old.padding != _view.padding || old.viewPadding != _view.viewPadding ||
                       old.viewInsets != _view.viewInsets || old.displayFeatures != _view.displayFeatures;
  if (metrics) notifyObservers([](WidgetsBindingObserver& o) { o.didChangeMetrics(); });
  if (old.textScaleFactor != _view.textScaleFactor) {
    notifyObservers([](WidgetsBindingObserver& o) { o.didChangeTextScaleFactor(); });
  }
  if (old.platformBrightness != _view.platformBrightness) {
    notifyObservers([](WidgetsBindingObserver& o) { o.didChangePlatformBrightness(); });
  }
  if (old.disableAnimations != _view.disableAnimations || old.accessibleNavigation != _view.accessibleNavigation ||
      old.highContrast != _view.highContrast || old.boldText != _view.boldText ||
      old.invertColors != _view.invertColors) {
    notifyObservers([](WidgetsBindingObserver& o) { o.didChangeAccessibilityFeatures(); });
  }
}

void WidgetsBinding::handleAppLifecycleStateChanged(AppLifecycleState state) {
  if (state == _scheduler.lifecycleState()) return;
  _scheduler.handleAppLifecycleStateChanged(state);
  notifyObservers([state](WidgetsBindingObserver& o) { o.didChangeAppLifecycleState(state); });
}

void WidgetsBinding::addObserver(WidgetsBindingObserver* observer) {
  if (observer != nullptr && std::find(_observers.begin(), _observers.end(), observer) == _observers.end()) {
    _observers.push_back(observer);
  }
}

void WidgetsBinding::removeObserver(WidgetsBindingObserver* observer) {
  _observers.erase(std::remove(_observers.begin(), _observers.end(), observer), _observers.end());
}

template <class Fn>
void WidgetsBinding::notifyObservers(Fn fn) {
  // A copy: observers may add or remove observers while told; removed ones are skipped.
  const auto observers = _observers;
  for (WidgetsBindingObserver* observer : observers) {
    if (std::find(_observers.begin(), _observers.end(), observer) == _observers.end()) continue;
    try {
      fn(*observer);
    } catch (...) {
      async::reportUnhandledError(std::current_exception(), "binding observer");
    }
  }
}

void WidgetsBinding::handlePointerEvent(const PointerEvent& event) { _pointers.handlePointerEvent(event); }

std::vector<std::shared_ptr<RenderObject>> WidgetsBinding::hitTestAt(Offset position) {
  BoxHitTestResult result;
  _renderView->hitTest(result, position);
  return result.renderPath();
}

void WidgetsBinding::drawFrame() {
  async::Executor::Scope scope(_executor);
  _drawingFrame = true;
  try {
    if (_rootElement) _buildOwner.buildScope(_rootElement.get());
    _pipeline.flushLayout();
    if (_frameSink) _frameSink(*_renderView);
  } catch (...) {
    async::reportUnhandledError(std::current_exception(), "frame");
  }
  _drawingFrame = false;
  _buildOwner.finalizeTree();
  ++_framesDrawn;
}

}  // namespace korvel::toolkit::ui
