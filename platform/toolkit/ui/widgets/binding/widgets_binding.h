#pragma once

// WidgetsBinding: one UI (a window, a headless view, a test) on an executor. It owns the
// frame scheduler, the render tree's pipeline owner and RenderView, the build owner, the
// pointer dispatcher (routing and the gesture arena) and the observers, and draws frames:
//
//   build the dirty elements -> lay out -> paint (through the frame sink) -> unmount what
//   was removed -> post-frame callbacks (the scheduler runs them after the frame)
//
//   WidgetsBinding binding(executor, MediaQueryData{.size = {400, 720}, .devicePixelRatio = 2});
//   WidgetsBinding::CurrentScope current(binding);        // the owner makes it current
//   binding.setFrameSink([&](RenderView& view) { present(view.paintToImage()); });
//   binding.attachRootWidget(MyApp::create({}));           // schedules the first frame
//   binding.addPostFrameCallback([&](MonoTime) { measure(); });
//   binding.handleMetricsChanged(newData);                  // resize: the root MediaQuery rebuilds
//   binding.handlePointerEvent(PointerEvent::down(1, {20, 30}, now));
//   binding.hitTestAt({20, 30});                           // the render path, innermost first
//
// Frames run on the executor through the scheduler's grid (on VirtualExecutor exactly when
// virtual time reaches a frame instant). The root widget is wrapped in a MediaQuery of the
// view's data. Code reaches its binding through the tree (WidgetsBinding::of(context)) or,
// where it has no context, through current(), which the binding's owner sets for the thread.
//
// Further per-UI facilities (focus manager, exit coordinator, overlays) live in the
// binding's service registry: `binding.service<FocusManager>()` makes one on first use
// with FocusManager(WidgetsBinding&) and keeps it until the binding goes (services go
// first, after the tree was unmounted).

#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <vector>

#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/gestures/pointer_dispatcher.h"
#include "platform/toolkit/ui/rendering/pipeline_owner.h"
#include "platform/toolkit/ui/rendering/box/render_view.h"
#include "platform/toolkit/ui/scheduler/frame_scheduler.h"
#include "platform/toolkit/ui/widgets/framework/build_owner.h"
#include "platform/toolkit/ui/widgets/ambient/media_query_data.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding_observer.h"

namespace korvel::toolkit::ui {

class WidgetsBinding {
 public:
  using FrameSink = std::function<void(RenderView& view)>;

  explicit WidgetsBinding(async::Executor& executor, MediaQueryData view = {},
                          Duration frameInterval = FrameScheduler::kDefaultFrameInterval);
  ~WidgetsBinding();
  WidgetsBinding(const WidgetsBinding&) = delete;
  WidgetsBinding& operator=(const WidgetsBinding&) = delete;

  // ---- reaching the binding ----
  // The binding made current on this thread (null when none).
  static WidgetsBinding* current();
  static void setCurrent(WidgetsBinding* binding);
  // The binding of the tree `context` is in; throws std::logic_error for a context that
  // belongs to no binding.
  static WidgetsBinding& of(const BuildContext& context);
  // Makes a binding current for a scope and restores the previous one.
  class CurrentScope {
   public:
    explicit CurrentScope(WidgetsBinding& binding) : _previous(current()) { setCurrent(&binding); }
    ~CurrentScope() { setCurrent(_previous); }
    CurrentScope(const CurrentScope&) = delete;
    CurrentScope& operator=(const CurrentScope&) = delete;

   private:
    WidgetsBinding* _previous;
  };

  // ---- parts ----
  async::Executor& executor() const { return _executor; }
  FrameScheduler& scheduler() { return _scheduler; }
  PipelineOwner& pipelineOwner() { return _pipeline; }
  BuildOwner& buildOwner() { return _buildOwner; }
  const std::shared_ptr<RenderView>& renderView() const { return _renderView; }
  PointerDispatcher& pointers() { return _pointers; }

  // ---- the tree ----
  // Shows `widget` as the whole UI (replacing the previous root widget, whose matching
  // elements are updated) and schedules a frame.
  void attachRootWidget(WidgetPtr widget);
  // The root element (the RenderView's); null before attachRootWidget.
  Element* rootElement() const { return _rootElement.get(); }
  // The widget given to attachRootWidget.
  const WidgetPtr& rootWidget() const { return _rootWidget; }

  // ---- the view ----
  const MediaQueryData& viewData() const { return _view; }
  // New metrics or platform settings: resizes the RenderView, rebuilds the root MediaQuery
  // and tells the observers what changed.
  void handleMetricsChanged(MediaQueryData data);

  // ---- lifecycle ----
  AppLifecycleState lifecycleState() const { return _scheduler.lifecycleState(); }
  // Tells the scheduler (frames stop while hidden) and the observers.
  void handleAppLifecycleStateChanged(AppLifecycleState state);
  void addObserver(WidgetsBindingObserver* observer);
  void removeObserver(WidgetsBindingObserver* observer);

  // ---- input ----
  void handlePointerEvent(const PointerEvent& event);
  // The render objects under `position` (view coordinates), innermost first, the view last.
  std::vector<std::shared_ptr<RenderObject>> hitTestAt(Offset position);

  // ---- frames ----
  void scheduleFrame() { _scheduler.scheduleFrame(); }
  // Runs once after the next frame.
  void addPostFrameCallback(FrameScheduler::FrameCallback fn) { _scheduler.addPostFrameCallback(std::move(fn)); }
  // Who paints the frames: the back end's presenter. Without one, frames build and lay out
  // but paint nothing.
  void setFrameSink(FrameSink sink) { _frameSink = std::move(sink); }
  // The frame's work (also callable directly by a tester): build, layout, paint,
  // finalize.
  void drawFrame();
  std::uint64_t framesDrawn() const { return _framesDrawn; }

  // ---- services ----
  // The service of type T, made on first use as T(*this).
  template <class T>
  T& service() {
    auto it = _services.find(typeid(T));
    if (it == _services.end()) {
      auto made = std::make_shared<T>(*this);
      T& ref = *made;
      _services.emplace(typeid(T), std::move(made));
      _serviceOrder.push_back(typeid(T));
      return ref;
    }
    return *static_cast<T*>(it->second.get());
  }
  // The service of type T when one was made or set, else null.
  template <class T>
  T* findService() const {
    auto it = _services.find(typeid(T));
    return it == _services.end() ? nullptr : static_cast<T*>(it->second.get());
  }
  // Installs a service made elsewhere (replacing any of that type).
  template <class T>
  void setService(std::shared_ptr<T> service) {
    if (_services.find(typeid(T)) == _services.end()) _serviceOrder.push_back(typeid(T));
    _services[typeid(T)] = std::move(service);
  }

 private:
  WidgetPtr wrapRoot(WidgetPtr widget) const;
  template <class Fn>
  void notifyObservers(Fn fn);

  async::Executor& _executor;
  MediaQueryData _view;
  FrameScheduler _scheduler;
  PipelineOwner _pipeline;
  BuildOwner _buildOwner;
  std::shared_ptr<RenderView> _renderView;
  PointerDispatcher _pointers;
  FrameSink _frameSink;
  WidgetPtr _rootWidget;
  ElementPtr _rootElement;
  std::vector<WidgetsBindingObserver*> _observers;
  FrameScheduler::CallbackId _frameCallback = 0;
  bool _drawingFrame = false;
  std::uint64_t _framesDrawn = 0;
  std::map<std::type_index, std::shared_ptr<void>> _services;
  std::vector<std::type_index> _serviceOrder;
};

}  // namespace korvel::toolkit::ui
