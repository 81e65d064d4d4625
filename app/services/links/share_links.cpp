#include "app/services/links/share_links.h"

#include "app/services/account/device_links.h"
#include "app/services/checkout/free_vpn_links.h"
#include "app/services/checkout/promo/pending_promo.h"
#include "app/services/checkout/purchase_links.h"
#include "app/services/links/letter_click_links.h"
#include "app/services/outside_servers/external_server_links.h"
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

// A device link comes first, then the free-tier link, then a purchase link, then an outside server's connect link
// (kept until the import page has shown it; nothing is claimed here); the referral links get
// what they do not take.
toolkit::async::Task<bool> handleOtherLink(std::string link, std::string source) {
  // A promo code the link carries waits for the next purchase screen, whoever takes the link.
  toolkit::async::Task<void> promo = PromoLinks::consider(link);
  co_await promo;
  toolkit::async::Future<bool> device = DeviceLinks::instance().consider(link);
  if (co_await device) co_return true;
  if (FreeVpnLinks::consider(link) || PurchaseLinks::consider(link, source)) co_return true;
  if (ExternalServerLinks::payloadFromText(link)) {
    ExternalServerLinks::instance().consider(std::move(link)).ignore();
    co_return true;
  }
  co_return false;
}

}  // namespace

toolkit::async::Future<void> ShareLinks::start() {
  if (_started.valid()) return _started;
  std::shared_ptr<plugins::AppLinks> source = _appLinks ? _appLinks() : nullptr;
  _started = source ? startTask(this, std::move(source)).future() : toolkit::async::makeReadyFuture();
  return _started;
}

toolkit::async::Future<bool> ShareLinks::_handleUri(std::string link, std::string source) {
  ShareLinks* links = this;
  const bool letter = LetterClickLinks::consider(link, [links](std::string order) {
    links->_handleUri(std::move(order), "letter").ignore();
  });
  if (letter) return toolkit::async::makeReadyFuture(true);
  return handleOtherLink(std::move(link), std::move(source)).future();
}

toolkit::async::Future<void> ShareLinks::startupCompletion() { return _started.valid() ? _started : start(); }

toolkit::async::Future<std::optional<std::string>> ShareLinks::pendingToken() {
  return storedText(std::string(kPendingInviteKey)).future();
}

}  // namespace korvel::app
