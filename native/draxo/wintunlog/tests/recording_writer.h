#pragma once

#include "native/draxo/wintunlog/writer.h"

#include <mutex>
#include <string>
#include <vector>

namespace korvel::core::wintunlog::testing {

// An output that keeps every write as one text, and can be told to fail.
class RecordingWriter final : public Writer {
 public:
  WriteResult Write(std::span<const std::byte> bytes) override {
    std::lock_guard lock(mutex);
    writes.emplace_back(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (failWith) return {bytes.size() / 2, failWith};
    return {bytes.size(), {}};
  }
  std::vector<std::string> taken() {
    std::lock_guard lock(mutex);
    return writes;
  }

  std::mutex mutex;
  std::vector<std::string> writes;
  runtime::Error failWith;
};

inline std::span<const std::byte> bytesOf(const std::string& text) {
  return std::as_bytes(std::span(text.data(), text.size()));
}

}  // namespace korvel::core::wintunlog::testing
