// libFuzzer entry for the stack's packet parsing. Built only with clang and
// -DKORVEL_FUZZ=ON (see lib/netstack/CMakeLists.txt); run for a minute with
//   korvel_netstack_fuzz -max_total_time=60 -detect_leaks=1
#include "lib/netstack/fuzz/packet_fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korvel::netstack::fuzz::feedPackets({data, size});
  return 0;
}
