#include "app/services/links/share_links.h"

#include "app/services/account/device_links.h"
#include "app/services/preferences/stored_text.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

ShareLinks& ShareLinks::instance() {
  static auto* links = new ShareLinks;  // never freed: listeners may outlive static destruction
  return *links;
}

namespace {

toolkit::async::Task<> startTask(ShareLinks* links, std::shared_ptr<plugins::AppLinks> source) {
  try {
    toolkit::async::Future<std::optional<std::string>> reading = source->initialLink();
    const std::optional<std::string> launch = co_await reading;
    if (launch) {
      toolkit::async::Future<bool> handling = links->_handleUri(*launch);
      co_await handling;
    }
  } catch (...) {
    log::debug("links", "launch link not read: " + toolkit::async::describe(std::current_exception()));
  }
  source->setLinkListener([links](const std::string& link) { links->_handleUri(link).ignore(); });
}

}  // namespace

toolkit::async::Future<void> ShareLinks::start() {
  if (_started.valid()) return _started;
  std::shared_ptr<plugins::AppLinks> source = _appLinks ? _appLinks() : nullptr;
  _started = source ? startTask(this, std::move(source)).future() : toolkit::async::makeReadyFuture();
  return _started;
}

toolkit::async::Future<bool> ShareLinks::_handleUri(std::string link) {
  // A device link comes first; the referral links get what it does not take.
  return DeviceLinks::instance().consider(std::move(link));
}

toolkit::async::Future<void> ShareLinks::startupCompletion() { return _started.valid() ? _started : start(); }

toolkit::async::Future<std::optional<std::string>> ShareLinks::pendingToken() {
  return storedText(std::string(kPendingInviteKey)).future();
}

}  // namespace korvel::app
