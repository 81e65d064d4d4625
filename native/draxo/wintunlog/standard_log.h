#pragma once

#include "lib/log/sink.h"
#include "lib/time/clock.h"
#include "lib/time/local_time.h"
#include "native/draxo/wintunlog/writer.h"

#include <memory>
#include <mutex>
#include <string>

namespace korvel::core::wintunlog {

// The core's standard log: the sink of the tagged log (lib/log) that writes each line as
// "YYYY/MM/DD HH:MM:SS " in local time, the line's text form and a newline, in one write
// to its output. The output is standard error until the adapter log tee is put in front
// of it (Install). Thread-safe; the output is called outside the lock.
class StandardLog final : public log::Sink {
 public:
  StandardLog(std::shared_ptr<Writer> output, const time::Clock& clock,
              time::UtcOffsetAt offset = time::processUtcOffset);

  void write(const log::Line& line) override;

  std::shared_ptr<Writer> Output() const;
  // Replaces the output and answers the one it replaced.
  std::shared_ptr<Writer> SetOutput(std::shared_ptr<Writer> output);

  // "YYYY/MM/DD HH:MM:SS " for now.
  std::string header() const;

 private:
  const time::Clock& _clock;
  const time::UtcOffsetAt _offset;
  mutable std::mutex _mu;
  std::shared_ptr<Writer> _output;  // under _mu
};

// The process's standard log (standard error, the machine's clock, the local zone), made
// on first use and never freed.
std::shared_ptr<StandardLog> ProcessStandardLog();

// Makes the process's standard log the sink of the tagged log unless it already is.
void UseStandardLog();

}  // namespace korvel::core::wintunlog
