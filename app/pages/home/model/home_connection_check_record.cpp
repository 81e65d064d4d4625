/*
 * Gathers the addresses of the services a connection check captured into one list, in order of
 * first appearance.
 */
#include "app/pages/home/model/home_connection_check_record.h"

#include <algorithm>

#include "lib/text/trim.h"

namespace korvel::app {

std::vector<std::string> HomeConnectionCheckRecord::expectedExitIps() const {
  std::vector<std::string> out;
  const auto add = [&](const std::string& address) {
    std::string trimmed(text::trim(address));
    // Compared after trimming, so the same address from both services, which may be one object, is
    // listed once.
    if (trimmed.empty() || std::find(out.begin(), out.end(), trimmed) != out.end()) return;
    out.push_back(std::move(trimmed));
  };
  for (const ActiveServicePtr& service : {selected, resolved}) {
    if (!service) continue;
    add(service->ipv4());
    add(service->ipv6());
  }
  return out;
}

}  // namespace korvel::app
