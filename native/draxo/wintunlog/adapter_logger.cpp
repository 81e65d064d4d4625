#include "native/draxo/wintunlog/adapter_logger.h"

#include "lib/log/line.h"

#include <span>
#include <string>
#include <utility>

namespace korvel::core::wintunlog {
namespace {

log::Level levelOf(platform::wintun::LogLevel level) {
  switch (level) {
    case platform::wintun::LogLevel::info: return log::Level::Info;
    case platform::wintun::LogLevel::warning: return log::Level::Warning;
    case platform::wintun::LogLevel::error: return log::Level::Error;
  }
  return log::Level::Info;
}

}  // namespace

platform::wintun::Logger AdapterLogger(std::shared_ptr<StandardLog> log) {
  return [standard = std::move(log)](platform::wintun::LogLevel level, std::uint64_t timestamp,
                                std::string_view message) {
    if (!standard) return;
    const std::shared_ptr<Writer> output = standard->Output();
    if (auto* stamped = dynamic_cast<TimestampWriter*>(output.get())) {
      // The standard log's prefix is empty: the message alone, ended so that messages stay
      // on lines of their own in the output.
      std::string bytes(message);
      if (bytes.empty() || bytes.back() != '\n') bytes += '\n';
      (void)stamped->WriteWithTimestamp(std::as_bytes(std::span(bytes.data(), bytes.size())), timestamp);
      return;
    }
    standard->write(log::Line{levelOf(level), std::string(), std::string(message)});
  };
}

void HookAdapterLibrary(platform::wintun::AdapterLibrary& library) { library.setLogger(AdapterLogger()); }

}  // namespace korvel::core::wintunlog
