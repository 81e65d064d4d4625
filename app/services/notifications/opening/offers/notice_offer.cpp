#include "app/services/notifications/opening/offers/notice_offer.h"

#include <initializer_list>
#include <utility>

#include "app/services/notifications/targets/service_id_text.h"
#include "lib/text/trimmed_lower.h"

namespace korvel::app {

namespace {

using Goal = NoticeOfferGoal;

struct KeyOffer {
  std::string_view key;
  std::initializer_list<Goal> goals;
};

const KeyOffer kKeyOffers[] = {
    {"nopay_expiring_60s", {Goal::testTrial, Goal::testShared}},
    {"nopay_expired_bg", {Goal::testTrial, Goal::testShared}},
    {"nopay_expiring_60s_bonus", {Goal::testTrial}},
    {"nopay_expired_bg_bonus", {Goal::testTrial}},
    {"nopay_checkout_rescue", {Goal::testTrial, Goal::testShared}},
    {"free_upsell_nudge", {Goal::trial, Goal::shared}},
    {"zero_service_nudge", {Goal::free, Goal::trial, Goal::shared}},
    {"trial_reminder", {Goal::free}},
    {"onboarding_day3", {Goal::free}},
    {"onboarding_day7", {Goal::free}},
    {"onboarding_day14", {Goal::free}},
    {"zero_service_free_primetime", {Goal::free}},
    {"nopay_guest_free_plan", {Goal::free}},
    {"trial_ended_unpaid", {Goal::plans}},
    {"conversion_trial_return", {Goal::plans}},
    {"conversion_recovery_continue", {Goal::plans}},
    {"service_canceled", {Goal::plans}},
    {"winback_deleted", {Goal::plans}},
    {"conversion_trial_continue", {Goal::renewal}},
    {"conversion_manual_week", {Goal::renewal}},
    {"conversion_renewal_off_3d", {Goal::renewal}},
    {"conversion_renewal_off_today", {Goal::renewal}},
    {"subscription_winback", {Goal::renewal}},
    {"conversion_trial_expiry", {Goal::renewal}},
    {"first_hour_trial", {Goal::trial}},
    {"first_hour_trial_intl", {Goal::trial}},
    {"renewal_due_today", {Goal::renewal}},
};

// Tried in this order; a slug matches an entry equal to it or beginning with it and "-".
const KeyOffer kAnnouncementOffers[] = {
    {"nopay-checkout-rescue", {Goal::testTrial, Goal::testShared}},
    {"first-hour-trial-web", {Goal::trial}},
    {"vpn-restore-suspended", {Goal::renewal}},
};

NoticeOfferButton button(Goal goal, const std::optional<std::string>& serviceId) {
  switch (goal) {
    case Goal::testTrial:
    case Goal::trial:
      return {goal, "notice_action_trial", PurchaseEntry{.tab = PurchaseTab::personal, .trial = true}};
    case Goal::testShared:
    case Goal::shared:
      return {goal, "notice_action_shared", PurchaseEntry{.tab = PurchaseTab::shared}};
    case Goal::free:
      return {goal, "notice_action_free", PurchaseEntry{.tab = PurchaseTab::free}};
    case Goal::plans:
      return {goal, "notice_action_plans", PurchaseEntry{.tab = PurchaseTab::personal}};
    case Goal::renewal: {
      PurchaseEntry entry{.tab = PurchaseTab::personal, .renew = true};
      if (serviceId && isPayloadServiceId(*serviceId)) entry.service = *serviceId;
      return {goal, "notice_action_renew", std::move(entry)};
    }
  }
  return {goal, "notice_action_plans", PurchaseEntry{}};
}

NoticeOffer offerOf(std::string templateKey, std::initializer_list<Goal> goals,
                    const std::optional<std::string>& serviceId) {
  NoticeOffer offer{std::move(templateKey), {}};
  for (Goal goal : goals) offer.buttons.push_back(button(goal, serviceId));
  return offer;
}

}  // namespace

std::string_view toString(NoticeOfferGoal goal) {
  switch (goal) {
    case Goal::testTrial: return "testTrial";
    case Goal::testShared: return "testShared";
    case Goal::trial: return "trial";
    case Goal::shared: return "shared";
    case Goal::free: return "free";
    case Goal::plans: return "plans";
    case Goal::renewal: return "renewal";
  }
  return "plans";
}

std::optional<NoticeOffer> noticeOfferFor(const std::optional<std::string>& key,
                                          const std::optional<std::string>& serviceId) {
  const std::string text = key ? text::trimmedAsciiLower(*key) : std::string();
  if (text.empty()) return std::nullopt;
  for (const KeyOffer& row : kKeyOffers) {
    if (row.key == text) return offerOf(text, row.goals, serviceId);
  }
  return std::nullopt;
}

std::optional<NoticeOffer> noticeOfferForAnnouncement(std::string_view slug) {
  const std::string text = text::trimmedAsciiLower(slug);
  if (text.empty()) return std::nullopt;
  for (const KeyOffer& row : kAnnouncementOffers) {
    const bool prefixed = text.size() > row.key.size() && text.starts_with(row.key) && text[row.key.size()] == '-';
    if (text == row.key || prefixed) return offerOf("announcement:" + text, row.goals, std::nullopt);
  }
  return std::nullopt;
}

}  // namespace korvel::app
