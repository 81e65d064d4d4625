// libFuzzer entry: every input is a protocol 2 carrier's byte stream for the frame reader.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "native/draxo/core/draxo2/wire/fuzz/frame2_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string broken = korvel::core::draxo2::fuzz::runFrame2Input(korvel::crypto::ByteView(data, size));
  if (!broken.empty()) {
    std::fprintf(stderr, "%s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
