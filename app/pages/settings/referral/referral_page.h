#pragma once

// Implemented in state/ and view/: this folder holds only the page's declaration, which its
// openers (the settings page) include, and nothing that includes back into it.
//
// ReferralPage (route name "Referral Page", key "referral-page"): the referral programme. The
// signed-in user sees their tier and reward rates, invites friends (link, code, share sheet,
// QR code, the invite plan and the invitee discount), follows the balance earned from the
// invitees' payments, spends it on VPN services or asks for a payout, and browses the people
// invited, the rewards and the payouts. Takes no arguments; the settings page opens it.
//
// While the first summary loads it shows a loading indicator; when that load fails, the
// failure with a retry ("referral-retry"); once a summary is shown it stays, and later
// failures show as a red banner ("referral-error") beside the green notice
// ("referral-notice").
//
//   MyNavigator::pushToRight(context, ReferralPage::kRouteName, ReferralPage::create({}));

#include <cstdint>
#include <string>

#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct ReferralPageProps {
  toolkit::ui::KeyRef key;
};

class ReferralPage final : public toolkit::ui::PropsWidget<ReferralPage, toolkit::ui::StatefulWidget, ReferralPageProps> {
 public:
  static constexpr const char* kRouteName = "Referral Page";

  // Element keys.
  static constexpr const char* kPageKey = "referral-page";
  static constexpr const char* kLoadingKey = "referral-loading";
  static constexpr const char* kErrorStateKey = "referral-error-state";
  static constexpr const char* kRetryKey = "referral-retry";
  static constexpr const char* kNoticeKey = "referral-notice";
  static constexpr const char* kErrorKey = "referral-error";
  static constexpr const char* kTierProgressKey = "referral-tier-progress";
  static constexpr const char* kRateFirstKey = "referral-rate-first";
  static constexpr const char* kRateRepeatKey = "referral-rate-repeat";
  static constexpr const char* kRateKey = "referral-rate";
  static constexpr const char* kLinkKey = "referral-link";
  static constexpr const char* kShareKey = "referral-share";
  // Why the share sheet did not open, right under the share button.
  static constexpr const char* kShareErrorKey = "referral-share-error";
  // The QR action, and the QR code of the sheet it opens.
  static constexpr const char* kQrActionKey = "referral-qr-action";
  static constexpr const char* kQrKey = "referral-qr";
  static constexpr const char* kCodeKey = "referral-code";
  static constexpr const char* kPromoRowKey = "referral-invitee-promo";
  static constexpr const char* kPromoSwitchKey = "referral-invitee-promo-switch";
  static constexpr const char* kSpendKey = "referral-spend";
  static constexpr const char* kPayoutKey = "referral-payout";
  static constexpr const char* kWeeklyPayoutKey = "referral-weekly-payout";
  static constexpr const char* kSpendBuyKey = "referral-spend-buy";
  static constexpr const char* kTabViewKey = "referral-tab-view";
  // The invite settings' tile of a plan ("personal", "shared", "choice", "free").
  static std::string planKey(const std::string& plan) { return "invite-tariff-" + plan; }
  static std::string tabKey(const std::string& tab) { return "referral-tab-" + tab; }
  static std::string payoutRowKey(std::int64_t id) { return "referral-payout-row-" + std::to_string(id); }
  static std::string resumeKey(std::int64_t invoice) { return "referral-resume-" + std::to_string(invoice); }
  static std::string spendChoiceKey(const std::string& id) { return "referral-spend-service-" + id; }

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
