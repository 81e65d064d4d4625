#pragma once

// ServiceHistoryState: what the service history page knows and shows — the history (data,
// or the failure of a first load), whether a load runs, the services whose card action
// runs, the expanded cards — and the identities that keep late answers out.
//
// Every operation that waits holds the page through `self()` and, after each wait, goes on
// only while its guard holds: `_consumerCurrent()` (mounted, the page's account scope still
// the current native session, the opener's test not false) and its own identity: the newest
// load (`_loadToken`), the content the card was built from (`_contentToken`, set once, when
// data is first shown) and, for delete and restore, the newest action (`_actionToken`).
// Loading lives in actions/history_load.h, the card actions in actions/history_actions.h,
// the look in view/.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/pages/service_history/service_history_page.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "app/services/server_family/service_history_item.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/l10n/message_args.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

// An identity: an answer applies only while the field still holds the identity it was made
// under.
using HistoryToken = std::shared_ptr<const int>;
inline HistoryToken newHistoryToken() { return std::make_shared<const int>(0); }

using HistoryItems = std::vector<ServiceHistoryItem>;

class ServiceHistoryState final : public toolkit::ui::State<ServiceHistoryPage> {
 public:
  ServiceHistoryState();
  ~ServiceHistoryState() override;

  // ---- what the page shows
  // None until the first answer (or cached list); then data, or the failure of a load while
  // no data was shown.
  std::optional<DataOrFailure<HistoryItems>> _history;
  bool _loading = true;
  // Cards shown expanded (starts as the page's initiallyExpanded).
  std::set<std::string> _expanded;
  // Services whose card action runs; their card controls are disabled.
  std::set<std::string> _busyIds;

  // ---- currency
  // The scope of every request of the page (set when the page opens).
  std::optional<AccountRequestScope> _consumerAccount;
  HistoryToken _loadToken;
  // Set once, by the first data shown; a card action acts only while it is unchanged.
  HistoryToken _contentToken;
  // The newest delete or restore.
  HistoryToken _actionToken;
  // Raised by one for each load and each delete.
  int _noticeSerial = 0;
  // (account revision, serial) of a load failure, for its notice report.
  std::optional<std::pair<int, int>> _failureNotice;
  // The language code of the last history request.
  std::optional<std::string> _language;

  // ---- basics
  const ServiceHistoryPageProps& props() const { return widget().props; }
  std::shared_ptr<ServiceHistoryState> self();
  static std::shared_ptr<ServiceHistoryState> mountedPage(const std::weak_ptr<toolkit::ui::StateBase>& weak);
  // Mounted, the scope is the current native session and the opener's test is not false.
  bool _consumerCurrent() const;
  // The same test, holding the page weakly.
  CurrencyTest consumerTest();
  // _consumerCurrent and the content token still `content`.
  CurrencyTest contentTest(HistoryToken content);
  // Runs `change` and redraws while mounted; after unmounting the change runs alone.
  void rebuild(const std::function<void()>& change = {});
  // The translated text of `key` in the page's language.
  std::string text(const std::string& key, const toolkit::l10n::Args& args = {}) const;
  // The list shown, when the page shows data.
  const HistoryItems* items() const;

  // ---- the toolkit's hooks (lifecycle/service_history_lifecycle.cpp)
  void initState() override;
  void didChangeDependencies() override;
  void dispose() override;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) override;

 private:
  toolkit::async::ListenerHandle _catalogListener;
};

}  // namespace korvel::app
