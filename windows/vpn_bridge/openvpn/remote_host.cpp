/*
 * Scans the profile line by line and returns the host of the first line that counts; the text is
 * handed on as written, neither checked nor resolved.
 */
#include "windows/vpn_bridge/openvpn/remote_host.h"

namespace korvel::runner::openvpn {

namespace {

bool blankOrTab(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string ReadOpenVpnRemoteHost(std::string_view profile) {
  constexpr std::string_view kDirective = "remote ";
  std::size_t start = 0;
  while (start <= profile.size()) {
    std::size_t end = profile.find('\n', start);
    if (end == std::string_view::npos) end = profile.size();
    std::string_view line = profile.substr(start, end - start);
    // One past the line feed. Without a final line feed, "remote a" gives end 8 and start 9, past
    // the size, so the loop ends.
    start = end + 1;
    std::size_t at = 0;
    while (at < line.size() && blankOrTab(line[at])) ++at;
    line.remove_prefix(at);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (!line.starts_with(kDirective)) continue;
    line.remove_prefix(kDirective.size());
    at = 0;
    while (at < line.size() && blankOrTab(line[at])) ++at;
    std::size_t stop = at;
    while (stop < line.size() && !blankOrTab(line[stop]) && line[stop] != '\r') ++stop;
    return std::string(line.substr(at, stop - at));
  }
  return {};
}

}  // namespace korvel::runner::openvpn
