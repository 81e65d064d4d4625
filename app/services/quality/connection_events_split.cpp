// The failure event of the split-tunnel connect.

#include "app/services/quality/connection_events.h"
#include "lib/log/log.h"
#include "lib/text/utf8.h"

namespace korvel::app {

namespace {
constexpr std::size_t kDetailCharacters = 160;
}  // namespace

toolkit::async::Future<void> ConnectionEvents::splitConnectFailed(const std::optional<std::string>& detail,
                                                                  const std::string& reason, std::size_t rules) {
  std::string line = "split_connect_failed reason=" + reason + " rules=" + std::to_string(rules) + " protocol=xray";
  if (detail) {
    // The detail is the line's last field; it stays on its line.
    std::string oneLine(text::firstCodePoints(text::validUtf8(*detail), kDetailCharacters));
    for (char& c : oneLine) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    line += " detail=" + oneLine;
  }
  log::debug("connection_events", line);
  return toolkit::async::makeReadyFuture();
}

}  // namespace korvel::app
