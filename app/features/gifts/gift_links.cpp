#include "app/features/gifts/gift_links.h"

#include <memory>

#include "app/services/preferences/preferences.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

toolkit::async::Task<std::optional<std::string>> readPendingCode() {
  std::shared_ptr<Preferences> prefs;
  try {
    prefs = co_await Preferences::getInstance();
  } catch (...) {
    co_return std::nullopt;
  }
  std::optional<std::string> code = prefs->getString(GiftLinks::kPendingCodeKey);
  if (code && code->empty()) code.reset();
  co_return code;
}

}  // namespace

GiftLinks& GiftLinks::instance() {
  static auto* links = new GiftLinks;  // never freed: listeners may outlive static destruction
  return *links;
}

toolkit::async::Future<std::optional<std::string>> GiftLinks::pending() { return readPendingCode().future(); }

}  // namespace korvel::app
