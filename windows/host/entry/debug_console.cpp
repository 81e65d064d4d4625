#include "windows/host/entry/debug_console.h"

#include <cstdio>
#include <iostream>

namespace korvel::runner {

void AttachDebugConsole() {
  std::fflush(stdout);
  std::fflush(stderr);
  std::cout.flush();
  std::cerr.flush();
}

}  // namespace korvel::runner
