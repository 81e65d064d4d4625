/*
 * Turns management lines, one per call, into events, keeping the open report's kind and entries
 * between calls, so lines must arrive in order.
 */
#include "platform/win/tools/linux/openvpn/tunnel_events.h"

namespace korvel::platform::win::tools {

TunnelEvents::Event TunnelEvents::feed(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.starts_with(">HOLD:")) return Event::holdRelease;
  if (line == ">UPDOWN:UP" || line == ">UPDOWN:DOWN") {
    _report = line == ">UPDOWN:UP" ? Report::up : Report::down;
    // Each header starts afresh, so a down report never shows the entries of the up before it.
    _environment.clear();
    return Event::none;
  }
  constexpr std::string_view kEnv = ">UPDOWN:ENV,";
  if (_report == Report::none || !line.starts_with(kEnv)) return Event::none;
  line.remove_prefix(kEnv.size());
  if (line == "END") {
    const Report done = _report;
    _report = Report::none;
    return done == Report::up ? Event::up : Event::down;
  }
  // Entries past the limit are dropped, yet END still closes the report.
  if (_environment.size() < kMaxEnvironment) _environment.emplace_back(line);
  return Event::none;
}

}  // namespace korvel::platform::win::tools
