/*
 * Runs a callback on a thread of its own and shuts it down in order: stop signal, wake, wait for
 * the exit flag, join, dispose. One lock settles whether Start or Close came first; another guards
 * the exit flag.
 */
#include "native/draxo/pump/packet_pump.h"

#include "lib/log/log.h"

#include <exception>
#include <utility>

namespace korvel::core::pump {

PacketPump::PacketPump(Run run, Wake wake, Dispose dispose)
    : _run(std::move(run)), _wake(std::move(wake)), _dispose(std::move(dispose)),
      _stop(runtime::CancelToken::background().withCancel()) {}

PacketPump::~PacketPump() { Close(); }

bool PacketPump::Start() {
  std::lock_guard lock(_mu);
  if (_closed || _started) return false;
  _started = true;
  _thread = std::thread([this] { runThread(); });
  return true;
}

void PacketPump::runThread() {
  // An exception leaving a thread's function would end the process; caught here, it still lets the
  // exit flag be set, so Close does not wait forever.
  try {
    if (_run) _run(_stop.token);
  } catch (const std::exception& e) {
    log::error("DraxoPump", std::string("packet pump ended by an exception: ") + e.what());
  } catch (...) {
    log::error("DraxoPump", "packet pump ended by an exception");
  }
  {
    std::lock_guard lock(_exitMu);
    _exited = true;
  }
  _exitCv.notify_all();
}

void PacketPump::Close() {
  std::call_once(_once, [this] {
    bool wasStarted = false;
    {
      std::lock_guard lock(_mu);
      _closed = true;
      _stop.cancel();
      wasStarted = _started;
    }
    if (wasStarted) {
      if (_thread.get_id() == std::this_thread::get_id()) {
        // Closed from inside its own run: the run cannot be waited for here; it returns
        // after this and its thread ends on its own.
        _thread.detach();
      } else {
        // The stop signal has already fired, so a run woken here can see it.
        if (_wake) _wake();
        std::unique_lock lock(_exitMu);
        // The flag is tested under the lock, so a run that ended before this wait is not missed.
        _exitCv.wait(lock, [this] { return _exited; });
        lock.unlock();
        _thread.join();
      }
    }
    if (_dispose) _dispose();
  });
}

}  // namespace korvel::core::pump
