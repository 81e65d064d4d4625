#pragma once

#include "lib/log/line.h"

#include <mutex>

namespace korvel::log {

// Where log lines go. write() is called from any thread, at the same time from several:
// a sink must be thread-safe. A sink must not log itself.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void write(const Line& line) = 0;
};

// The default sink: each line's text form and a newline on standard error, one line at a
// time so that lines from different threads never interleave.
class StderrSink final : public Sink {
 public:
  void write(const Line& line) override;

 private:
  std::mutex _mutex;
};

}  // namespace korvel::log
