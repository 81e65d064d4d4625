#include "app/services/notifications/opening/offers/notice_target.h"

#include <regex>

#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"

namespace korvel::app {

namespace {

std::string lower(const std::optional<std::string>& text) { return text ? text::asciiLower(*text) : std::string(); }
bool blank(const std::optional<std::string>& text) { return !text || text::trim(*text).empty(); }

bool aboutFree(const std::string& key, const std::string& title) {
  static const std::regex kFreeWord("\\bFREE\\b");
  return key.find("free") != std::string::npos || std::regex_search(title, kFreeWord);
}

bool aboutTrial(const std::string& key) { return key.find("trial") != std::string::npos; }

}  // namespace

NoticeTarget NoticeTarget::order() { return {NoticeTargetKind::order, std::nullopt}; }
NoticeTarget NoticeTarget::plans() { return {NoticeTargetKind::plans, PurchaseEntry{.tab = PurchaseTab::personal}}; }
NoticeTarget NoticeTarget::sharedPlans() { return {NoticeTargetKind::plans, PurchaseEntry{.tab = PurchaseTab::shared}}; }
NoticeTarget NoticeTarget::free() { return {NoticeTargetKind::free, PurchaseEntry{.tab = PurchaseTab::free}}; }
NoticeTarget NoticeTarget::trial() {
  return {NoticeTargetKind::trial, PurchaseEntry{.tab = PurchaseTab::personal, .trial = true}};
}

NoticeTarget noticeTargetFor(const NoticeTargetArgs& args) {
  const std::string target = text::trimmedAsciiLower(args.target);
  const std::string kind = lower(args.kind);
  if (args.local) return kind == "onboarding" ? NoticeTarget::plans() : NoticeTarget::order();
  std::string rest;
  if (target.starts_with("checkout:")) {
    rest = target.substr(std::string_view("checkout:").size());
    if (rest == "free") return NoticeTarget::free();
    if (rest == "trial") return NoticeTarget::trial();
    if (rest == "shared") return NoticeTarget::sharedPlans();
  }
  if (rest == "order" || !blank(args.serviceId) || !blank(args.invoiceId)) return NoticeTarget::order();
  const std::string key = lower(args.key);
  const bool free = aboutFree(key, args.title);
  if (kind == "checkout" || key.starts_with("order_") || key == "payment_failed" || key == "nopay_checkout_rescue") {
    return free ? NoticeTarget::free() : NoticeTarget::order();
  }
  if (free) return NoticeTarget::free();
  if (aboutTrial(key)) return NoticeTarget::trial();
  if (kind == "onboarding") return NoticeTarget::plans();
  if (key.starts_with("onboarding") || key == "trial_reminder") return NoticeTarget::plans();
  return NoticeTarget::order();
}

}  // namespace korvel::app
