#pragma once

// FrameScheduler: the frame clock of one UI, on the app's executor.
//
//   FrameScheduler frames(executor);                     // 60 Hz unless told otherwise
//   auto id = frames.scheduleFrameCallback([](MonoTime ts) { ... });   // next frame only
//   frames.addPersistentFrameCallback([&](MonoTime) { pipeline.flush(); });  // every frame
//   frames.addPostFrameCallback([](MonoTime) { measure(); });  // once, after the next frame
//   co_await frames.endOfFrame();                        // the next frame has been drawn
//   frames.scheduleFrame();                              // ask for a frame (coalesced)
//   frames.handleAppLifecycleStateChanged(AppLifecycleState::hidden);  // frames stop
//
// Frames sit on a grid of `frameInterval` anchored at the scheduler's creation (like a
// display's vertical sync): a requested frame runs at the first grid instant that is not
// before now and is after the previous frame, through Executor::postAfter. On a
// VirtualExecutor frames therefore happen exactly when virtual time reaches grid instants.
//
// A frame runs, in order: the transient callbacks registered before it began (tickers;
// each runs once), the persistent callbacks (the build/layout/paint pipeline), then the
// post-frame callbacks registered before or during the frame (each runs once). Every
// callback receives the frame's time stamp (the executor's clock when the frame began).
// A transient or post-frame callback registered during a frame waits for the next frame.
// An exception escaping a callback goes to the unhandled-error handler; the frame goes on.
//
// Frames are drawn only while the lifecycle state is resumed or inactive. A request made
// while they are disabled is kept, and a frame is drawn as soon as they are enabled again
// (the window needs fresh pixels when it comes back). scheduleForcedFrame() draws one
// frame even while disabled (a first paint of a hidden window).
//
// Everything here runs on the executor's thread. The scheduler must go before its
// executor; dropping it cancels the pending frame.

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "lib/time/clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/ui/scheduler/app_lifecycle_state.h"

namespace korvel::toolkit::ui {

using time::Duration;
using time::MonoTime;

// Where the scheduler is in drawing a frame.
enum class SchedulerPhase {
  idle,
  transientCallbacks,
  persistentCallbacks,
  postFrameCallbacks,
};

class FrameScheduler {
 public:
  using FrameCallback = std::function<void(MonoTime timeStamp)>;
  using CallbackId = std::uint64_t;

  // 60 frames a second.
  static constexpr Duration kDefaultFrameInterval = Duration(16'666'667);

  explicit FrameScheduler(async::Executor& executor, Duration frameInterval = kDefaultFrameInterval);
  ~FrameScheduler();
  FrameScheduler(const FrameScheduler&) = delete;
  FrameScheduler& operator=(const FrameScheduler&) = delete;

  async::Executor& executor() const { return _executor; }

  Duration frameInterval() const { return _interval; }
  // Re-anchors the grid at now; a pending frame is moved to the new grid. Throws
  // std::invalid_argument for a non-positive interval.
  void setFrameInterval(Duration interval);

  // Runs fn once in the next frame (its transient phase) and requests that frame.
  CallbackId scheduleFrameCallback(FrameCallback fn);
  // Unknown, already run or already cancelled ids are ignored. Cancelling the last
  // pending callback withdraws the frame request when nothing else asked for that frame
  // (a ticker muted right after it asked for its next tick draws no empty frame).
  void cancelFrameCallback(CallbackId id);
  std::size_t transientCallbackCount() const { return _transient.size(); }

  // Runs fn in every frame, after the transient callbacks; does not request a frame.
  CallbackId addPersistentFrameCallback(FrameCallback fn);
  void removePersistentFrameCallback(CallbackId id);

  // Runs fn once, after the next frame's persistent callbacks (or after the current frame
  // when called during one). Does not request a frame by itself.
  void addPostFrameCallback(FrameCallback fn);

  // Completes after the post-frame callbacks of the next frame (of the current one when
  // called while its transient or persistent callbacks run); requests that frame.
  async::Future<void> endOfFrame();

  // Requests a frame; several requests before it runs make one frame.
  void scheduleFrame();
  // A frame even while frames are disabled.
  void scheduleForcedFrame();
  // True between a request and the start of the frame it made.
  bool hasScheduledFrame() const { return _frameTimer.isActive(); }

  SchedulerPhase schedulerPhase() const { return _phase; }
  // The time stamp of the frame being drawn, or of the last frame once it is over; the
  // scheduler's creation time before the first frame.
  MonoTime currentFrameTimeStamp() const { return _frameTimeStamp; }
  // Frames drawn so far.
  std::uint64_t frameCount() const { return _frameCount; }

  AppLifecycleState lifecycleState() const { return _lifecycle; }
  void handleAppLifecycleStateChanged(AppLifecycleState state);
  bool framesEnabled() const { return framesEnabledIn(_lifecycle); }

 private:
  // The instant of the next frame on the grid (see above).
  MonoTime nextFrameTime() const;
  // Asks for a frame on behalf of a transient callback.
  void requestFrameForCallback();
  void postFrame();
  void drawFrame();
  void runGuarded(const FrameCallback& fn, const char* where);

  async::Executor& _executor;
  Duration _interval;
  MonoTime _gridAnchor;
  MonoTime _frameTimeStamp;
  bool _hadFrame = false;
  std::uint64_t _frameCount = 0;
  SchedulerPhase _phase = SchedulerPhase::idle;
  AppLifecycleState _lifecycle = AppLifecycleState::resumed;
  // A request made while frames were disabled.
  bool _frameRequested = false;
  // Whether the pending (or kept) request came from scheduleFrame, scheduleForcedFrame or
  // endOfFrame rather than from transient callbacks alone.
  bool _frameWanted = false;
  async::Timer _frameTimer;

  CallbackId _nextId = 1;
  std::map<CallbackId, FrameCallback> _transient;
  // The transient callbacks of the frame being drawn (so that cancelling reaches them).
  std::map<CallbackId, FrameCallback> _running;
  std::vector<std::pair<CallbackId, FrameCallback>> _persistent;
  std::vector<FrameCallback> _postFrame;
};

}  // namespace korvel::toolkit::ui
