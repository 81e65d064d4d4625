#pragma once

// What openvpn's management interface reports, line by line, as far as the stand-in acts on
// it: a hold to release (openvpn starts with "--management-hold" and waits at each start
// until the stand-in is connected) and the tunnel coming up or going down with the
// environment an "up" script would get ("--management-up-down"):
//
//   >HOLD:Waiting for hold release:0      -> holdRelease
//   >UPDOWN:UP  >UPDOWN:ENV,dev=tun0 ...  >UPDOWN:ENV,END      -> up, with the environment
//   >UPDOWN:DOWN ... >UPDOWN:ENV,END                            -> down
//
// At most kMaxEnvironment entries are kept of one report.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::platform::win::tools {

inline constexpr std::size_t kMaxEnvironment = 1024;
inline constexpr std::size_t kMaxManagementLine = 4096;

class TunnelEvents {
 public:
  enum class Event { none, holdRelease, up, down };

  // One line without its line end.
  Event feed(std::string_view line);
  // The environment of the latest up or down.
  const std::vector<std::string>& environment() const { return _environment; }

 private:
  enum class Report { none, up, down };
  Report _report = Report::none;
  std::vector<std::string> _environment;
};

}  // namespace korvel::platform::win::tools
