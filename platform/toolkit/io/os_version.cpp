#include "platform/toolkit/io/os_version.h"

#include <sys/utsname.h>

namespace korvel::toolkit::io {

std::string operatingSystemVersionText() {
  utsname names{};
  if (::uname(&names) != 0) return {};
  return std::string(names.sysname) + " " + names.release;
}

}  // namespace korvel::toolkit::io
