/*
 * Lets a tool change the network only on an explicit opt-in, and otherwise supplies its message
 * and exit code.
 */
#include "platform/win/tools/linux/namespace_guard.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace korvel::platform::win::tools {

bool mayChangeNetwork() {
  const char* value = std::getenv(kIpHelperVariable);
  // The match is exact: unset, empty, "0" and "true" all mean no.
  return value != nullptr && std::strcmp(value, "1") == 0;
}

int refuse(const char* program) {
  std::fprintf(stderr, "%s: %s\n", program, kRefusalText);
  return 1;
}

}  // namespace korvel::platform::win::tools
