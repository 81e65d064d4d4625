#pragma once

// The one condition under which the Linux stand-ins of the Windows tools touch a network:
// the runner was started with the Linux IP helper (KORVEL_LINUX_IP_HELPER=1), which is meant
// only for a network namespace made for it. Without it the program's machine is simulated,
// and a real tool must not change the real host's links and routes.
//
//   if (!mayChangeNetwork()) return refuse();   // exit 1, kRefusalText on stderr

namespace korvel::platform::win::tools {

// The environment variable the runner reads to use the Linux IP helper.
inline constexpr const char* kIpHelperVariable = "KORVEL_LINUX_IP_HELPER";

inline constexpr const char* kRefusalText = "runs only in a network namespace made for it";

// True when kIpHelperVariable is "1" in this process's environment.
bool mayChangeNetwork();

// Writes "<program>: kRefusalText" to stderr and returns the exit code 1.
int refuse(const char* program);

}  // namespace korvel::platform::win::tools
