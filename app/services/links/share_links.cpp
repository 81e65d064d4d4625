#include "app/services/links/share_links.h"

#include "app/services/preferences/stored_text.h"

namespace korvel::app {

ShareLinks& ShareLinks::instance() {
  static auto* links = new ShareLinks;  // never freed: listeners may outlive static destruction
  return *links;
}

toolkit::async::Future<void> ShareLinks::start() {
  if (!_started.valid()) _started = toolkit::async::makeReadyFuture();
  return _started;
}

toolkit::async::Future<void> ShareLinks::startupCompletion() { return _started.valid() ? _started : start(); }

toolkit::async::Future<std::optional<std::string>> ShareLinks::pendingToken() {
  return storedText(std::string(kPendingInviteKey)).future();
}

}  // namespace korvel::app
