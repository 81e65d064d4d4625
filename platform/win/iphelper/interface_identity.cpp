#include "platform/win/iphelper/interface_identity.h"

#include <cstdio>

namespace korvel::platform::win {

std::string guidText(const InterfaceGuid& guid) {
  char text[40];
  const auto& d = guid.data4;
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.data1,
                static_cast<unsigned>(guid.data2), static_cast<unsigned>(guid.data3), d[0], d[1], d[2], d[3], d[4],
                d[5], d[6], d[7]);
  return text;
}

std::string tcpipInterfaceKey(const InterfaceGuid& guid) {
  return "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\" + guidText(guid);
}

}  // namespace korvel::platform::win
