// libFuzzer entry: every input is a carrier's byte stream for the frame reader.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "native/draxo/core/wire/fuzz/frame_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string broken = korvel::core::draxo::fuzz::runFrameInput(korvel::crypto::ByteView(data, size));
  if (!broken.empty()) {
    std::fprintf(stderr, "%s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
