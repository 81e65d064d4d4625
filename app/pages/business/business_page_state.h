#pragma once

// The accounts screen's state, shared by its view (business_page.cpp) and its two account
// operations: the switch to a saved account (business_account_switch.cpp) and the addition
// of another account (business_account_add.cpp). One add or switch runs at a time; the
// operation number and its origin tell a shown failure's notice whether it still matters.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/widgets/business/business_error_notice.h"
#include "app/pages/business/business_page.h"
#include "app/services/notifications/scope/notice_origin.h"
#include "app/services/saved_accounts/switch_timing.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/navigation/route.h"

namespace korvel::app::detail {

// One saved account as MyAPI::savedAccounts gives it: "id", "email", "current" ("true"/"false").
using SavedAccount = std::map<std::string, std::string>;
// The field's text; empty when missing.
std::string savedAccountField(const SavedAccount& account, const char* field);

// Where an add or switch began: the account scope, the page's route and the operation.
using BusinessOperationOrigin = BusinessErrorOrigin;

class BusinessPageState final : public toolkit::ui::State<BusinessPage> {
 public:
  using Self = std::shared_ptr<BusinessPageState>;
  using Weak = std::weak_ptr<BusinessPageState>;

  void initState() override;
  void dispose() override;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) override;

 private:
  Self self();

  static toolkit::ui::WidgetPtr _card(toolkit::ui::WidgetPtr child);
  toolkit::ui::WidgetPtr _textButton(const std::string& buttonKey, const std::string& label,
                                     std::function<void()> press) const;
  toolkit::ui::WidgetPtr _accountCard(const toolkit::l10n::Localizations& t, const SavedAccount& account, int revision);
  toolkit::ui::WidgetPtr _organizationLine(const toolkit::l10n::Localizations& t, const json::Json& organization,
                                           int revision);
  std::weak_ptr<toolkit::ui::Route> _route();

  // Raises the operation number and captures where the operation began.
  BusinessOperationOrigin _begin();
  // The failure's text (and its "business_error_shown" event); a page that left the screen
  // has no texts to show, so only the event goes.
  static std::optional<std::string> _report(const Weak& weak, const std::exception_ptr& failure, const char* action);
  static toolkit::async::Task<> _loadAccounts(Weak weak);

  // The switch to a saved account, bounded by BusinessPage::kSwitchTimeout.
  static toolkit::async::Task<> _switch(Self me, std::string id);
  // The two steps of a switch: the tunnel stops, then (unless the attempt timed out or the
  // page left meanwhile) the saved account takes over.
  static toolkit::async::Task<> _switchSteps(Weak weak, std::string id, std::shared_ptr<SwitchTiming> timing,
                                             int attempt);
  // Another account signs in; the current one stays saved (and comes back when the sign-in
  // is abandoned).
  static toolkit::async::Task<> _addAccount(Self me);

  std::vector<SavedAccount> _accounts;
  std::optional<std::string> _error;
  std::optional<BusinessOperationOrigin> _errorOrigin;
  int _operation = 0;
  bool _busy = false;
  std::optional<std::string> _switchingId;
  std::optional<std::string> _retryId;
  int _switchAttempt = 0;
  toolkit::async::ListenerHandle _listener;
};

}  // namespace korvel::app::detail
