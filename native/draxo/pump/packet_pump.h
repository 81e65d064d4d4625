#pragma once

#include "lib/runtime/cancel_token.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace korvel::core::pump {

// A packet pump: one thread running `run` until it returns, with the means to stop it and
// release what it used. New, then started (Start), then closed (Close); a pump closed
// before it started never starts.
//
//   run      runs on the pump's thread; receives the stop signal, which fires at Close
//   wake     wakes a run blocked in a wait (called by Close when the pump was started)
//   dispose  releases what run used (called by Close after run has returned, or at once
//            when the pump never started)
//
// Start and Close may be called from any thread except the pump's own.
class PacketPump {
 public:
  using Run = std::function<void(runtime::CancelToken stop)>;
  using Wake = std::function<void()>;
  using Dispose = std::function<void()>;

  PacketPump(Run run, Wake wake, Dispose dispose);
  // Closes the pump.
  ~PacketPump();
  PacketPump(const PacketPump&) = delete;
  PacketPump& operator=(const PacketPump&) = delete;

  // Starts the run thread: true, or false when already started or already closed.
  bool Start();
  // Fires the stop signal; when started, wakes the run and waits until it has returned;
  // then disposes. Runs once: later and concurrent calls return when the first is done.
  void Close();

 private:
  void runThread();

  Run _run;
  Wake _wake;
  Dispose _dispose;
  runtime::WithCancel _stop;  // fired once at Close
  std::once_flag _once;       // makes Close run once

  std::mutex _mu;
  bool _started = false;  // under _mu
  bool _closed = false;   // under _mu
  std::thread _thread;

  std::mutex _exitMu;
  std::condition_variable _exitCv;
  bool _exited = false;  // under _exitMu: the run has returned
};

}  // namespace korvel::core::pump
