#include "platform/toolkit/ui/scheduler/frame_scheduler.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "platform/toolkit/async/unhandled_error.h"

namespace korvel::toolkit::ui {

FrameScheduler::FrameScheduler(async::Executor& executor, Duration frameInterval)
    : _executor(executor), _interval(frameInterval), _gridAnchor(executor.now()), _frameTimeStamp(_gridAnchor) {
  if (_interval <= Duration::zero()) throw std::invalid_argument("FrameScheduler: frame interval must be positive");
}

FrameScheduler::~FrameScheduler() = default;

void FrameScheduler::setFrameInterval(Duration interval) {
  if (interval <= Duration::zero()) throw std::invalid_argument("FrameScheduler: frame interval must be positive");
  _interval = interval;
  _gridAnchor = _executor.now();
  if (_frameTimer.isActive()) {
    _frameTimer.cancel();
    postFrame();
  }
}

FrameScheduler::CallbackId FrameScheduler::scheduleFrameCallback(FrameCallback fn) {
  const CallbackId id = _nextId++;
  _transient.emplace(id, std::move(fn));
  requestFrameForCallback();
  return id;
}

void FrameScheduler::cancelFrameCallback(CallbackId id) {
  _running.erase(id);
  if (_transient.erase(id) == 0 || !_transient.empty() || _frameWanted) return;
  // The frame was asked for by callbacks that are all gone: nothing would happen in it.
  _frameTimer.cancel();
  _frameRequested = false;
}

FrameScheduler::CallbackId FrameScheduler::addPersistentFrameCallback(FrameCallback fn) {
  const CallbackId id = _nextId++;
  _persistent.emplace_back(id, std::move(fn));
  return id;
}

void FrameScheduler::removePersistentFrameCallback(CallbackId id) {
  std::erase_if(_persistent, [id](const auto& entry) { return entry.first == id; });
}

void FrameScheduler::addPostFrameCallback(FrameCallback fn) { _postFrame.push_back(std::move(fn)); }

async::Future<void> FrameScheduler::endOfFrame() {
  async::Completer<void> done(_executor);
  addPostFrameCallback([done](MonoTime) { done.tryComplete(); });
  if (_phase == SchedulerPhase::idle || _phase == SchedulerPhase::postFrameCallbacks) scheduleFrame();
  return done.future();
}

void FrameScheduler::scheduleFrame() {
  _frameWanted = true;
  requestFrameForCallback();
}

void FrameScheduler::requestFrameForCallback() {
  if (!framesEnabled()) {
    _frameRequested = true;
    return;
  }
  if (_frameTimer.isActive()) return;
  postFrame();
}

void FrameScheduler::scheduleForcedFrame() {
  _frameWanted = true;
  if (_frameTimer.isActive()) return;
  postFrame();
}

void FrameScheduler::handleAppLifecycleStateChanged(AppLifecycleState state) {
  const bool wasEnabled = framesEnabled();
  _lifecycle = state;
  const bool enabled = framesEnabled();
  if (wasEnabled && !enabled) {
    // A frame already asked for is kept as a request for when the window shows again.
    if (_frameTimer.isActive()) {
      _frameTimer.cancel();
      _frameRequested = true;
    }
  } else if (!wasEnabled && enabled) {
    _frameRequested = false;
    scheduleFrame();
  }
}

MonoTime FrameScheduler::nextFrameTime() const {
  const MonoTime now = _executor.now();
  // First grid instant at or after now.
  const Duration sinceAnchor = std::max(Duration::zero(), now - _gridAnchor);
  auto ticks = sinceAnchor / _interval;
  if (_gridAnchor + ticks * _interval < now) ++ticks;
  MonoTime at = _gridAnchor + ticks * _interval;
  // Never two frames at one instant: a frame requested during a frame goes to the next one.
  if (_hadFrame && at <= _frameTimeStamp) {
    const Duration sinceLast = _frameTimeStamp - _gridAnchor;
    at = _gridAnchor + (sinceLast / _interval + 1) * _interval;
  }
  return at;
}

void FrameScheduler::postFrame() {
  const Duration delay = std::max(Duration::zero(), nextFrameTime() - _executor.now());
  _frameTimer = async::Timer(_executor, delay, [this] { drawFrame(); });
}

void FrameScheduler::runGuarded(const FrameCallback& fn, const char* where) {
  try {
    fn(_frameTimeStamp);
  } catch (...) {
    async::reportUnhandledError(std::current_exception(), where);
  }
}

void FrameScheduler::drawFrame() {
  _frameTimeStamp = _executor.now();
  _hadFrame = true;
  _frameWanted = false;
  ++_frameCount;

  // Transient callbacks: the ones registered before the frame began, each once.
  _phase = SchedulerPhase::transientCallbacks;
  _running = std::exchange(_transient, {});
  while (!_running.empty()) {
    auto node = _running.extract(_running.begin());
    runGuarded(node.mapped(), "frame callback");
  }

  // Persistent callbacks: the ones present when the phase began that are still registered.
  _phase = SchedulerPhase::persistentCallbacks;
  std::vector<CallbackId> ids;
  ids.reserve(_persistent.size());
  for (const auto& entry : _persistent) ids.push_back(entry.first);
  for (CallbackId id : ids) {
    auto it = std::find_if(_persistent.begin(), _persistent.end(), [id](const auto& e) { return e.first == id; });
    if (it == _persistent.end()) continue;
    const FrameCallback fn = it->second;  // a copy: the callback may remove itself
    runGuarded(fn, "persistent frame callback");
  }

  // Post-frame callbacks: each once; ones added now wait for the next frame.
  _phase = SchedulerPhase::postFrameCallbacks;
  const auto postFrame = std::exchange(_postFrame, {});
  for (const auto& fn : postFrame) runGuarded(fn, "post-frame callback");

  _phase = SchedulerPhase::idle;
}

}  // namespace korvel::toolkit::ui
