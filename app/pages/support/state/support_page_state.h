#pragma once

// SupportPageState: the state of the support page and of its ticket cards. It is bound to
// the account signed in when it was made or last reset (`_pageAccountCurrent`); every
// attempt (a list load, a send, a reply, a resolve, opening a channel) captures its own
// account test and a token, and applies its result only while the page is shown, the test
// holds and its token is still the stored one. The end step of each attempt clears its busy
// flag only while its token is still current, so a superseded attempt never clears a newer
// one's.
//
// Its life and account binding are in support_page_life.cpp, the list in
// support_list_load.cpp, the form in support_send.cpp, the outside channels in
// support_channels_open.cpp, the cards' actions in support_ticket_actions.cpp and the build
// in view/support_page_view.cpp.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/pages/support/support_page.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/support/support_results.h"
#include "app/widgets/support/support_ticket_card.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/ui/widgets/binding/app_lifecycle_listener.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app::detail {

// An attempt's identity: compared by address.
using SupportToken = std::shared_ptr<const int>;

// One shown error: the account test of its attempt and its serial.
struct SupportNoticeRecord {
  CurrencyTest accountCurrent;
  int serial = 0;
};

class SupportPageState final : public toolkit::ui::State<SupportPage> {
 public:
  using Weak = std::weak_ptr<SupportPageState>;
  using Task = toolkit::async::Task<>;
  static constexpr auto kRefreshEvery = std::chrono::seconds(30);
  // How long a resolved ticket that the list still shows open waits for one more load.
  static constexpr auto kResolveRecheck = std::chrono::seconds(2);

  void initState() override;
  void dispose() override;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) override;

  std::shared_ptr<SupportPageState> self() { return std::static_pointer_cast<SupportPageState>(shared_from_this()); }

  // ---- account binding (support_page_life.cpp) ----
  // A test of whether the account signed in now (or that nobody is) is still the same.
  static CurrencyTest _captureAccount();
  // Starts over for the new account when `_pageAccountCurrent` no longer holds.
  void _accountChanged();
  // The page is shown and its route is the top one.
  bool _onTop();
  void _refreshTick();
  void _resumed();

  // ---- the list (support_list_load.cpp) ----
  static Task _loadList(Weak weak);
  void _applyList(SupportListResult result);

  // ---- the form (support_send.cpp) ----
  static Task _send(Weak weak);

  // ---- outside channels (support_channels_open.cpp) ----
  void _email();
  void _telegram();
  std::string _fallbackText();
  static Task _open(Weak weak, std::string link, std::string channel);

  // ---- the cards (support_ticket_actions.cpp) ----
  void _toggleReply(const std::string& number);
  static Task _sendReply(Weak weak, std::string number);
  static Task _resolve(Weak weak, std::string number);
  bool _listShows(const std::string& number) const;
  // The cards' state back to its start.
  void _resetCards();

  // A new notice record: the next serial with this attempt's account test.
  SupportNoticeRecord _nextNotice(CurrencyTest accountCurrent);
  // The notice's currency: the page is shown and the record's account test holds.
  std::function<bool()> _noticeCurrent(const SupportNoticeRecord& record);
  static std::string _identity(const SupportNoticeRecord& record) { return std::to_string(record.serial); }
  std::string _sourceWire() const;

  // ---- state ----
  std::shared_ptr<toolkit::ui::TextEditingController> _message;
  SupportCategory _category = SupportCategory::connection;
  CurrencyTest _pageAccountCurrent;
  std::optional<std::string> _sendRequestId;
  bool _sending = false;
  bool _showMessageError = false;
  std::optional<SupportNoticeRecord> _messageNotice;
  std::optional<SupportSendResult> _sendResult;
  std::optional<SupportListResult> _listResult;
  bool _listLoading = false;
  bool _listStale = false;
  std::set<std::string> _newReplies;
  SupportToken _sendToken;
  SupportToken _listToken;
  int _noticeSerial = 0;
  bool _appResumed = true;
  toolkit::async::Timer _refreshTimer;

  // The ticket cards.
  std::optional<std::string> _replyFor;
  std::shared_ptr<toolkit::ui::TextEditingController> _reply;
  std::optional<std::string> _replyRequestId;
  bool _replySending = false;
  SupportToken _replyToken;
  std::optional<std::pair<std::string, SupportSendResult>> _replyResult;
  std::optional<SupportNoticeRecord> _replyNotice;
  std::map<std::string, SupportResolveMark> _resolveStates;
  std::map<std::string, SupportToken> _resolveTokens;
  std::map<std::string, SupportNoticeRecord> _resolveNotices;

 private:
  toolkit::async::ListenerHandle _accountListener;
  std::unique_ptr<toolkit::ui::AppLifecycleListener> _lifecycle;
  bool _resetQueued = false;
};

SupportToken newSupportToken();

}  // namespace korvel::app::detail
