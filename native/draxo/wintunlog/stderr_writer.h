#pragma once

#include "native/draxo/wintunlog/writer.h"

#include <mutex>

namespace korvel::core::wintunlog {

// The process's standard error, one write at a time so that writes from different threads
// never interleave.
class StderrWriter final : public Writer {
 public:
  WriteResult Write(std::span<const std::byte> bytes) override;

 private:
  std::mutex _mutex;
};

}  // namespace korvel::core::wintunlog
