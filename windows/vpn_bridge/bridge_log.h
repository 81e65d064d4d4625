#pragma once

// BridgeLog: "vpn_bridge.log" in the vpn folder, the one log of the VPN bridge, written from
// any thread. It opens with the first tunnel operation that asks for it and stays open
// until the process ends; lines written before that are dropped. Each line carries a
// "[%6lu ms] " prefix: the milliseconds since the latest restartClock(), 0 before the first.
//
//   auto& log = BridgeLog::processLog();           // the process's one log
//   log.open(files, "C:\\Program Files\\KorvelVPN\\vpn");   // no-op once open
//   log.restartClock();                             // at the start of a timed operation
//   log.write("step1: launching xray.exe");         // "[     0 ms] step1: launching xray.exe"
//   auto sink = log.sink();                         // for modules that take a line sink
//
// The file is opened for appending with read sharing only: other programs may read it while
// the runner runs, none may write, delete or rename it. Tests build a log of their own over
// the virtual clock.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "lib/time/clock.h"
#include "platform/win/files/file_port.h"
#include "windows/vpn_bridge/log/bridge_log_sink.h"

namespace korvel::runner {

inline constexpr const char* kBridgeLogFileName = "vpn_bridge.log";

class BridgeLog {
 public:
  // `ticks` reads the milliseconds of the prefix (the system's tick count in production).
  explicit BridgeLog(const time::Clock& ticks);
  BridgeLog(const BridgeLog&) = delete;
  BridgeLog& operator=(const BridgeLog&) = delete;

  // Over the machine's monotonic clock; created on first use, never freed.
  static BridgeLog& processLog();

  // Opens kBridgeLogFileName in `folder` unless the log is open. A failed open leaves it
  // closed, silently; the next call tries again.
  void open(platform::win::FilePort& files, const std::string& folder);
  bool isOpen() const;

  // Appends "[prefix] " + text + a line feed as one unit; nothing while closed. The text's
  // bytes are written as given.
  void write(std::string_view text);
  // Later lines count their milliseconds from now.
  void restartClock();
  // write() as a callable, for modules that take a sink; it refers to this log.
  BridgeLogSink sink();

 private:
  std::uint32_t tickCount() const;

  const time::Clock& _ticks;
  // The origin of the prefix: bit 32 says it was set, the low 32 bits hold the tick count,
  // so one atomic read sees a whole origin.
  std::atomic<std::uint64_t> _origin{0};
  mutable std::mutex _mutex;  // serialises the lines and guards _file
  std::unique_ptr<platform::win::WritableFile> _file;
};

}  // namespace korvel::runner
