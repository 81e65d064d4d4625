/*
 * Reads the speed-test point port from the environment and falls back to the default unless the
 * whole text is a decimal number from 1 to 65535.
 */
#include "app/services/speed_test/speed_point_port.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace korvel::app {

int acceptedSpeedPointPort() {
  const char* value = std::getenv(kSpeedPointPortVariable);
  if (value == nullptr || *value == '\0') return kDefaultSpeedPointPort;
  int port = 0;
  const char* end = value + std::strlen(value);
  auto [stop, error] = std::from_chars(value, end, port);
  // The parse stops at the first character that is no digit, so "19443x" leaves stop short of end
  // and gives the default, as do "0" and "70000".
  if (error != std::errc() || stop != end || port < 1 || port > 65535) return kDefaultSpeedPointPort;
  return port;
}

}  // namespace korvel::app
