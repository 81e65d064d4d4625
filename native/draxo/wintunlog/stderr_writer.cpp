#include "native/draxo/wintunlog/stderr_writer.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace korvel::core::wintunlog {

WriteResult StderrWriter::Write(std::span<const std::byte> bytes) {
  std::lock_guard lock(_mutex);
  const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fflush(stderr);
  if (written < bytes.size()) {
    return {written, runtime::Error::fromOs(std::error_code(errno ? errno : EIO, std::generic_category()))};
  }
  return {written, {}};
}

}  // namespace korvel::core::wintunlog
