#include "native/draxo/wintunlog/standard_log.h"

#include "lib/log/log.h"
#include "lib/time/system_clock.h"
#include "native/draxo/wintunlog/stderr_writer.h"

#include <cstddef>
#include <span>
#include <utility>

namespace korvel::core::wintunlog {

StandardLog::StandardLog(std::shared_ptr<Writer> output, const time::Clock& clock, time::UtcOffsetAt offset)
    : _clock(clock), _offset(std::move(offset)), _output(std::move(output)) {}

std::string StandardLog::header() const {
  const time::CivilTime local = time::localCivil(_clock.wallNow(), _offset);
  std::string out;
  out.reserve(20);
  time::appendZeroPadded(out, local.year, 4);
  out += '/';
  time::appendZeroPadded(out, local.month, 2);
  out += '/';
  time::appendZeroPadded(out, local.day, 2);
  out += ' ';
  time::appendTimeOfDay(out, local);
  out += ' ';
  return out;
}

void StandardLog::write(const log::Line& line) {
  std::string out = header();
  out += line.formatted();
  if (out.empty() || out.back() != '\n') out += '\n';
  const std::shared_ptr<Writer> output = Output();
  if (!output) return;
  (void)output->Write(std::as_bytes(std::span(out.data(), out.size())));
}

std::shared_ptr<Writer> StandardLog::Output() const {
  std::lock_guard lock(_mu);
  return _output;
}

std::shared_ptr<Writer> StandardLog::SetOutput(std::shared_ptr<Writer> output) {
  std::lock_guard lock(_mu);
  std::swap(_output, output);
  return output;
}

std::shared_ptr<StandardLog> ProcessStandardLog() {
  static auto* const process =
      new std::shared_ptr<StandardLog>(std::make_shared<StandardLog>(std::make_shared<StderrWriter>(),
                                                                     time::SystemClock::instance()));
  return *process;
}

void UseStandardLog() {
  const std::shared_ptr<StandardLog> standard = ProcessStandardLog();
  if (log::currentSink() != standard) log::setSink(standard);
}

}  // namespace korvel::core::wintunlog
