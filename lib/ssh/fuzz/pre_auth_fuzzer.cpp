// libFuzzer entry: every input goes to the parsers that run before authentication.
#include "lib/ssh/fuzz/pre_auth_target.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korvel::ssh::fuzz::runPreAuthInput(korvel::crypto::ByteView(data, size));
  return 0;
}
