#pragma once

// HomeSuspendedState: the account's stopped services on the home page. The list, the account
// and revision it was loaded for, the load's generation and its loading, failed and retrying
// flags, and the key of the section that shows them (services/home_suspended.cpp).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/suspended_service.h"
#include "app/services/call_results/account_request_scope.h"
#include "platform/toolkit/ui/widgets/framework/global_key.h"

namespace korvel::app {

struct HomeSuspendedState {
  std::vector<SuspendedService> _suspendedServices;
  std::optional<AccountRequestScope> _suspendedScope;
  std::shared_ptr<const toolkit::ui::GlobalKey> _suspendedSectionKey =
      toolkit::ui::GlobalKey::make("suspended services section");
  int _suspendedGeneration = 0;
  bool _suspendedLoading = true;
  bool _suspendedFailed = false;
  bool _suspendedRetrying = false;
  std::optional<int> _suspendedLoadRevision;
  std::optional<std::string> _suspendedLoadOwner;

  // The stopped services the home card announces: none signed out, else those whose notice
  // the user did not dismiss.
  std::vector<SuspendedService> _suspendedNotice() const;
};

}  // namespace korvel::app
