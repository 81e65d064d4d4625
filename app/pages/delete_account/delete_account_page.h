#pragma once

// DeleteAccountPage: the screen on which the signed-in user deletes the account. It shows
// what is still billed (with links to the stores' subscription pages), asks for the proof the
// account's deletion capability needs (the password, or a confirmation in the browser with,
// for an enrolment, the e-mailed code), drives the deletion flow and closes with true once
// the account is gone; the back control closes it without a result. It re-reads the billing
// data and the open challenge when the app returns to the foreground, and ends the attempt
// when the signed-in account changes under it.
//
//   std::optional<bool> deleted = co_await MyNavigator::pushToRight<bool>(
//       context, DeleteAccountPage::kRouteName, DeleteAccountPage::create({}));

#include <chrono>

#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct DeleteAccountPageProps {
  toolkit::ui::KeyRef key;
};

class DeleteAccountPage final
    : public toolkit::ui::PropsWidget<DeleteAccountPage, toolkit::ui::StatefulWidget, DeleteAccountPageProps> {
 public:
  static constexpr const char* kRouteName = "Delete Account";
  static constexpr std::chrono::seconds kBillingWait{12};

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
