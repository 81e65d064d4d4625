#include "native/draxo/core/resume/resume_record.h"

namespace korvel::core::draxo {
namespace {

void put(std::uint8_t* at, std::uint64_t value, int size) {
  for (int i = size - 1; i >= 0; --i) {
    at[i] = static_cast<std::uint8_t>(value);
    value >>= 8;
  }
}

std::uint64_t get(const std::uint8_t* at, int size) {
  std::uint64_t value = 0;
  for (int i = 0; i < size; ++i) value = (value << 8) | at[i];
  return value;
}

}  // namespace

std::array<std::uint8_t, resumeHeaderSize> encodeResumeHeader(const resumeRecordHeader& header) {
  std::array<std::uint8_t, resumeHeaderSize> bytes{};
  put(bytes.data(), header.offset, 8);
  put(bytes.data() + 8, header.ack, 8);
  put(bytes.data() + 16, header.length, 4);
  return bytes;
}

resumeRecordHeader decodeResumeHeader(const std::array<std::uint8_t, resumeHeaderSize>& bytes) {
  return resumeRecordHeader{get(bytes.data(), 8), get(bytes.data() + 8, 8),
                              static_cast<std::uint32_t>(get(bytes.data() + 16, 4))};
}

}  // namespace korvel::core::draxo
