#include "app/services/notifications/reminder_account.h"

#include "app/services/api/my_api_account_client.h"

namespace korvel::app {

bool ReminderAccountScope::mayStore() const { return _scope.token().has_value() && _scope.isCurrent(); }

ReminderAccountScope ReminderAccount::capture() {
  return ReminderAccountScope(captureAccountRequestScope(MyApiAccountClient::instance()));
}

}  // namespace korvel::app
