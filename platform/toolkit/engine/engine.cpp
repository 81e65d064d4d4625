#include "platform/toolkit/engine/engine.h"

#include <mutex>
#include <tuple>
#include <stdexcept>
#include <vector>

#include "platform/toolkit/engine/engine_view.h"
#include "platform/toolkit/ui/painting/text/text_layout_cache.h"
#include "platform/toolkit/ui/rendering/render_object.h"
#include "platform/toolkit/ui/widgets/framework/element.h"

namespace korvel::toolkit::engine {

struct Engine::Retained {
  explicit Retained(async::Executor& uiExecutor) : guard(uiExecutor) {
    std::tie(runnerMessenger, appMessenger) = channels::BinaryMessenger::linkedPair(guard);
  }

  GuardedExecutor guard;
  // The runner's end and the app's end of the channels. Emptied of their handlers when the
  // engine stops and kept, so references to them stay valid while the handlers (and
  // everything they hold) are gone.
  std::unique_ptr<channels::BinaryMessenger> runnerMessenger;
  std::unique_ptr<channels::BinaryMessenger> appMessenger;
};

namespace {

// Stopped engines' guards and messengers, kept until the process ends (see engine.h). The
// list itself is never freed, so it is still there while static destructors run.
void keepForever(std::shared_ptr<void> retained) {
  static std::mutex* mutex = new std::mutex;
  static auto* kept = new std::vector<std::shared_ptr<void>>;
  std::lock_guard lock(*mutex);
  kept->push_back(std::move(retained));
}

void markAllForRebuild(ui::Element& element) {
  element.markNeedsBuild();
  if (ui::RenderObject* render = element.findRenderObject()) render->markNeedsLayout();
  element.visitChildren([](ui::Element& child) { markAllForRebuild(child); });
}

}  // namespace

Engine::Engine(async::Executor& uiExecutor, EngineProject project)
    : _retained(std::make_shared<Retained>(uiExecutor)),
      _project(std::move(project)),
      _plugins(std::make_unique<PluginRegistry>(_retained->guard, *_retained->runnerMessenger)),
      _context(*this) {}

Engine::~Engine() {
  std::unique_ptr<EngineView> none;
  stop(none);
}

async::Executor& Engine::executor() { return _retained->guard; }

GuardedExecutor& Engine::guard() { return _retained->guard; }

channels::BinaryMessenger& Engine::messenger() { return *_retained->runnerMessenger; }

channels::BinaryMessenger& Engine::appMessenger() { return *_retained->appMessenger; }

PluginRegistry& Engine::plugins() { return *_plugins; }

ui::WidgetsBinding& Engine::binding() {
  if (_view == nullptr) throw std::logic_error("the engine has no view");
  return _view->binding();
}

void Engine::attachView(EngineView& view) { _view = &view; }

void Engine::setNextFrameCallback(std::function<void()> once) {
  auto slot = std::make_shared<std::function<void()>>(std::move(once));
  _nextFrame = slot;
  binding().addPostFrameCallback([weak = std::weak_ptr(slot)](time::MonoTime) {
    std::shared_ptr<std::function<void()>> pending = weak.lock();
    if (!pending || !*pending) return;
    std::function<void()> fn = std::move(*pending);
    *pending = nullptr;
    fn();
  });
}

void Engine::reloadSystemFonts() {
  // Layouts made with the old fonts must not come back from the cache.
  ui::TextLayoutCache::fontsChanged();
  if (_view == nullptr) return;
  ui::WidgetsBinding& viewBinding = _view->binding();
  if (ui::Element* root = viewBinding.rootElement()) markAllForRebuild(*root);
  viewBinding.scheduleFrame();
}

void Engine::stop(std::unique_ptr<EngineView>& view) {
  if (!_running) return;
  _running = false;
  _nextFrame.reset();
  GuardedExecutor& gate = _retained->guard;
  // Each step runs as the app's work (the guard current) while the guard is still open:
  // disposing states and dropping handlers may run app destructors, and what they post or
  // schedule is withdrawn when the guard closes below.
  gate.runNow([&] {
    _view = nullptr;
    view.reset();
  });
  gate.runNow([&] {
    _retained->appMessenger->clearAllMessageHandlers();
    _retained->runnerMessenger->clearAllMessageHandlers();
  });
  gate.runNow([&] { _plugins->clear(); });
  gate.close();
  keepForever(_retained);
}

}  // namespace korvel::toolkit::engine
