#include "app/features/gifts/gift_links.h"

#include "app/services/preferences/stored_text.h"

namespace korvel::app {

GiftLinks& GiftLinks::instance() {
  static auto* links = new GiftLinks;  // never freed: listeners may outlive static destruction
  return *links;
}

toolkit::async::Future<std::optional<std::string>> GiftLinks::pending() {
  return storedText(std::string(kPendingCodeKey)).future();
}

}  // namespace korvel::app
