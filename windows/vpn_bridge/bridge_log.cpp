/*
 * Builds each log line in memory, with its elapsed time in front, then writes it under a mutex so
 * that lines from different threads do not mix. The clock's origin is atomic and needs no mutex.
 */
#include "windows/vpn_bridge/bridge_log.h"

#include <chrono>
#include <cstdio>
#include <span>

#include "lib/time/system_clock.h"
#include "platform/win/files/path_text.h"

namespace korvel::runner {

namespace {

// Lies above any 32-bit tick count, so an origin taken at tick 0 still counts as set.
constexpr std::uint64_t kOriginSet = std::uint64_t{1} << 32;

}  // namespace

BridgeLog::BridgeLog(const time::Clock& ticks) : _ticks(ticks) {}

BridgeLog& BridgeLog::processLog() {
  // Never deleted, so threads still writing while the process exits find it alive.
  static BridgeLog* log = new BridgeLog(time::SystemClock::instance());
  return *log;
}

void BridgeLog::open(platform::win::FilePort& files, const std::string& folder) {
  std::lock_guard lock(_mutex);
  if (_file || folder.empty()) return;
  auto opened = files.openForAppend(platform::win::joinPath(folder, kBridgeLogFileName),
                                    platform::win::FileShare::read);
  if (opened.error == platform::win::FileError::none) _file = std::move(opened.file);
}

bool BridgeLog::isOpen() const {
  std::lock_guard lock(_mutex);
  return _file != nullptr;
}

std::uint32_t BridgeLog::tickCount() const {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(_ticks.now().time_since_epoch()).count();
  return static_cast<std::uint32_t>(ms);  // wraps like the system's 32-bit tick count
}

void BridgeLog::restartClock() { _origin.store(kOriginSet | tickCount()); }

void BridgeLog::write(std::string_view text) {
  const std::uint64_t origin = _origin.load();
  // Unsigned 32-bit difference: a wrapped tick count still gives the elapsed time.
  const std::uint32_t elapsed = (origin & kOriginSet) ? tickCount() - static_cast<std::uint32_t>(origin) : 0;
  char prefix[32];
  const int prefixLength = std::snprintf(prefix, sizeof prefix, "[%6lu ms] ", static_cast<unsigned long>(elapsed));
  std::string line(prefix, static_cast<std::size_t>(prefixLength));
  line.append(text);
  line.push_back('\n');

  std::lock_guard lock(_mutex);
  if (!_file) return;
  std::span<const std::uint8_t> rest(reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
  // A write may take only part of the line; the loop continues with the remaining bytes.
  while (!rest.empty()) {
    const auto written = _file->write(rest);
    // A failing log stays silent; the next line tries again.
    if (written.error != platform::win::FileError::none || written.written == 0) return;
    rest = rest.subspan(written.written);
  }
}

BridgeLogSink BridgeLog::sink() {
  // Captures this, so the log must outlive the sink.
  return [this](const std::string& line) { write(line); };
}

}  // namespace korvel::runner
