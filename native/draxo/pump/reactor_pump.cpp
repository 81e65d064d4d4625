#include "native/draxo/pump/reactor_pump.h"

#include "native/draxo/pump/outbound_batcher.h"

#include <asio/post.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/strand.hpp>

#include <cerrno>
#include <condition_variable>
#include <optional>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace korvel::core::pump {

// What the runtime's handlers of one pump share. Everything but the stop signal and the
// release's completion belongs to the strand (or, on virtual time, to the thread that
// drives the clock).
struct ReactorPump::State : std::enable_shared_from_this<State> {
  State(runtime::Runtime& rt, std::shared_ptr<platform::wintun::Session> r, PacketSink s, ErrorRecorder e)
      : strand(asio::make_strand(rt.executor())),
        ring(std::move(r)),
        sink(std::move(s)),
        recordError(std::move(e)),
        batcher(sink, recordError),
        stop(runtime::CancelToken::background().withCancel()) {}

  asio::strand<asio::any_io_executor> strand;
  std::shared_ptr<platform::wintun::Session> ring;
  PacketSink sink;
  ErrorRecorder recordError;
  OutboundBatcher batcher;
  runtime::WithCancel stop;  // fired by Close (any thread)
  std::optional<asio::posix::stream_descriptor> watch;
  bool armed = false;     // a wait on the watch is pending
  bool resuming = false;  // a read is posted to go on after a full batch
  bool ended = false;     // a failure ended the reading
  bool released = false;  // the watch is gone; nothing reads any more

  std::mutex releaseMu;
  std::condition_variable releaseCv;
  bool releaseDone = false;  // under releaseMu

  void record(runtime::Error err) {
    if (recordError) recordError(std::move(err));
  }
  bool reading() const { return !released && !ended && !stop.token.isDone(); }

  // Watches a duplicate of the ring's read-wait descriptor, then reads what waits.
  void begin() {
    if (!reading()) return;
    const int fd = ring->readWaitEvent().fd;
    const int own = fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    if (own < 0) {
      ended = true;
      record(runtime::Error::fromOs(std::error_code(fd >= 0 ? errno : EBADF, std::generic_category()))
                 .wrap("draxo: watch packet ring"));
      return;
    }
    watch.emplace(strand);
    std::error_code ec;
    watch->assign(own, ec);
    if (ec) {
      ::close(own);
      watch.reset();
      ended = true;
      record(runtime::Error::fromOs(ec).wrap("draxo: watch packet ring"));
      return;
    }
    // Large segments and open checksums go to the tunnel with their facts: its link takes
    // a large TCP segment whole and leaves the open checksum to the device's word.
    (void)ring->enableReceiveOffloads({.checksum = true, .tcpSegmentation = true});
    readOn();
  }

  void readOn() {
    if (!reading()) return;
    switch (batcher.read(*ring, stop.token)) {
      case OutboundBatcher::Read::full:
        // What the batch set going (the stack's processing of it) runs before the next.
        resuming = true;
        asio::post(strand, [self = shared_from_this()] {
          self->resuming = false;
          self->readOn();
        });
        return;
      case OutboundBatcher::Read::stopped: return;
      case OutboundBatcher::Read::failed: ended = true; return;
      case OutboundBatcher::Read::dry: break;
    }
    if (!batcher.empty()) {
      // The ring ran dry: what came goes at once, even when the stop signal fired since
      // (it has left the ring; a tunnel that moves hands the connection requests among
      // it on). A packet that comes meanwhile fires the wait armed below (the arming
      // looks at the ring's readiness), so the ring is not read again here only to find
      // it empty.
      batcher.flush();
      // The sink may have closed the pump.
      if (!reading()) return;
    }
    if (!armed) arm();
  }

  // The reactor re-registers the descriptor for the wait, and the system looks at its
  // readiness then: a packet that came after the last read and before the wait fires it.
  // So the ring is not read once more after arming.
  void arm() {
    armed = true;
    watch->async_wait(asio::posix::descriptor_base::wait_read,
                      [self = shared_from_this()](const std::error_code& ec) { self->ready(ec); });
  }

  void ready(const std::error_code& ec) {
    armed = false;
    if (!reading() || ec == asio::error::operation_aborted) return;
    if (ec) {
      ended = true;
      record(runtime::Error::fromOs(ec).wrap("draxo: wait for packet"));
      return;
    }
    if (!resuming) readOn();
  }

  // Deregisters and closes the duplicate; a wait still pending ends aborted.
  void release() {
    if (released) return;
    released = true;
    if (watch) {
      std::error_code ignored;
      watch->close(ignored);
      watch.reset();
    }
    ring.reset();
  }

  void releaseAndSignal() {
    release();
    {
      std::lock_guard lock(releaseMu);
      releaseDone = true;
    }
    releaseCv.notify_all();
  }
};

ReactorPump::ReactorPump(runtime::Runtime& rt, std::shared_ptr<platform::wintun::Session> ring, PacketSink sink,
                         ErrorRecorder recordError)
    : _rt(rt), _ring(ring), _state(std::make_shared<State>(rt, std::move(ring), std::move(sink), std::move(recordError))) {}

ReactorPump::~ReactorPump() { Close(); }

bool ReactorPump::Start() {
  std::lock_guard lock(_mu);
  if (_closed || _started) return false;
  _started = true;
  asio::post(_state->strand, [state = _state] { state->begin(); });
  return true;
}

void ReactorPump::StopReading() {
  std::call_once(_readingOnce, [this] {
    bool started = false;
    {
      std::lock_guard lock(_mu);
      _closed = true;
      started = _started;
    }
    _state->stop.cancel();
    if (!started) return;
    if (_rt.isVirtual() || _state->strand.running_in_this_thread()) {
      // Nothing of the pump runs meanwhile: on its strand, or on virtual time, where
      // the runtime runs only in the thread that drives the clock.
      _state->release();
    } else if (_rt.runningInThisThread()) {
      // Another of the runtime's handlers: waiting here could hold up the very thread
      // the release needs. The stop signal keeps the pump from reading on.
      asio::post(_state->strand, [state = _state] { state->release(); });
    } else {
      asio::post(_state->strand, [state = _state] { state->releaseAndSignal(); });
      std::unique_lock lock(_state->releaseMu);
      _state->releaseCv.wait(lock, [this] { return _state->releaseDone; });
    }
  });
}

void ReactorPump::Close() {
  std::call_once(_once, [this] {
    StopReading();
    if (_ring) _ring->end();
    _ring.reset();
  });
}

}  // namespace korvel::core::pump
