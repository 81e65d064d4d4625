#pragma once

#include "lib/runtime/error.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace korvel::core::wintunlog {

// What a write answers: the bytes taken and the failure, if any.
struct WriteResult {
  std::size_t count = 0;
  runtime::Error error;
};

// A byte sink, the output of the core's standard log. Thread-safe.
class Writer {
 public:
  virtual ~Writer() = default;
  virtual WriteResult Write(std::span<const std::byte> bytes) = 0;
};

// An output that also takes writes with a time stamp of their own: the adapter library's
// messages arrive this way, one message per call, when the standard log's output offers it.
// The stamp is the adapter library's (100 ns units since 1601-01-01 UTC).
class TimestampWriter : public Writer {
 public:
  virtual WriteResult WriteWithTimestamp(std::span<const std::byte> bytes, std::uint64_t timestamp) = 0;
};

}  // namespace korvel::core::wintunlog
