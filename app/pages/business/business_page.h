#pragma once

// BusinessPage: the accounts screen. It lists the accounts saved on this device with a switch
// to each, the companies of the current account with the user's role in each (a tap opens the
// company's page), the company invitations waiting for the account, and a button that adds
// another account. Opened on a plain route without a name.
//
// A switch stops the tunnel first, then replaces the signed-in account, all within
// kSwitchTimeout; the steps and their durations go with the "business_account_switched"
// action. onAccountChanging runs just before the account changes (the home screen drops its
// selected service and list there); the home screen's invitation strip opens the page
// without it.
//
//   BusinessPage::create({.onAccountChanging = forgetServices})   // on a plain page route
//   BusinessPage::open(context);                                  // the same, without a callback

#include <chrono>
#include <functional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct BusinessPageProps {
  toolkit::ui::KeyRef key;
  std::function<void()> onAccountChanging;
};

class BusinessPage final : public toolkit::ui::PropsWidget<BusinessPage, toolkit::ui::StatefulWidget, BusinessPageProps> {
 public:
  static constexpr std::chrono::seconds kSwitchTimeout{25};
  static constexpr const char* kScreenEvent = "business";
  static constexpr const char* kNoticeReason = "business_account_action_failed";
  static constexpr const char* kRetryKey = "account-switch-retry";
  // Followed by the account id.
  static constexpr const char* kSwitchKeyPrefix = "account-switch-";
  static constexpr const char* kSwitchingKeyPrefix = "account-switching-";
  static constexpr const char* kCompanyKeyPrefix = "account-company-";
  static constexpr const char* kAddKey = "accounts-add";
  static constexpr const char* kErrorKey = "accounts-error";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;

  // Pushes the page on a plain route without a callback (the invitation strips open it so).
  static void open(toolkit::ui::BuildContext& context);
  // The translation key of a company role ("owner", "admin", "member", "billing"); none for
  // any other role, which is shown as it stands.
  static const char* roleKey(const std::string& role);
};

}  // namespace korvel::app
