#pragma once

// Block notices: one per prepared owned operation, bound to the account that configured it
// and to the exact signed profile started, published as the process's current notice, moved
// along supervised restarts and retired for good by a stop, a failed start, a retire request
// or a restart that changes the routing.
//
// The interface layer drives it as follows (the process-wide state, BlockNoticeState::instance()):
//
//   auto notice = prepareBlockedNotice(id, op, configuration);   // prepare of the owned start
//   // wrap the start when notice->eligible(): after a successful engine start
//   //   if (auto binder = bindNoticeRestarts(notice, envelope)) engine.SetRestartBinder(binder);
//   //   (the binder's hooks: notice_restarts.h)
//   // the operation's cancel function: retireBlockedNoticeState(notice); op cancel
//   publishBlockedNotice(notice);                                 // once the prepare succeeded
//   ownedBlockedNoticeRequest(id, request, withOwned);            // DraxoBlockNotice
//   retireBlockedNotice(id);                                      // after a successful stop
//
// One lock guards every notice and the notice counter; it is held across the history
// snapshot, which takes only the history's own locks.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "native/draxo/notice/history_source.h"
#include "native/draxo/notice/notice_configuration.h"

namespace korvel::core::notice {

class BlockNoticeState;
class NoticeRestarts;
struct NoticeBook;
struct NoticeRequest;

// Runs `action` as a use of the running owned operation `id` (the registry's WithOwned):
// true when the operation was current, started, not being stopped, and was not stopped
// while the action ran; false otherwise (the action may then not have run).
using OwnedUse = std::function<bool(std::string_view id, const std::function<void()>& action)>;

// One operation's notice. Its fields are guarded by the notice lock of the state that made it.
class OwnedBlockNotice {
 public:
  const std::string& id() const { return _id; }
  // The configuration was valid and the operation took its history ticket.
  bool eligible() const { return _eligible; }

 private:
  friend class BlockNoticeState;
  friend class NoticeRestarts;

  OwnedBlockNotice(std::shared_ptr<NoticeBook> book, std::string id) : _book(std::move(book)), _id(std::move(id)) {}

  const std::shared_ptr<NoticeBook> _book;
  const std::string _id;
  bool _eligible = false;
  std::shared_ptr<HistorySource> _op;
  NoticeConfiguration _config;
  std::uint64_t _generation = 0;
  bool _retired = false;
  std::string _applied;
  std::string _routing;
  bool _started = false;  // a request has reached the history and set the two below
  std::string _startScope;
  std::string _startHistory;
  std::shared_ptr<HistorySource> _pendingOp;
  std::string _pendingApplied;
};

// The current notice and the notice counter.
class BlockNoticeState {
 public:
  BlockNoticeState();
  ~BlockNoticeState();
  BlockNoticeState(const BlockNoticeState&) = delete;
  BlockNoticeState& operator=(const BlockNoticeState&) = delete;

  // The process's state: made on first use, never freed.
  static BlockNoticeState& instance();

  // The notice of the prepared operation `id`; eligible when `configuration` is valid and
  // `op` takes its command nonce as the history ticket. An empty or invalid configuration
  // gives an ineligible notice.
  std::shared_ptr<OwnedBlockNotice> prepare(std::string id, std::shared_ptr<HistorySource> op,
                                            std::string_view configuration);
  // Makes the notice current with the next generation, unless it is retired.
  void publish(const std::shared_ptr<OwnedBlockNotice>& notice);
  // After a successful start of `envelope`: the restart hooks when the notice is live and
  // eligible and the envelope is the configured payload; none otherwise.
  std::shared_ptr<NoticeRestarts> bind(const std::shared_ptr<OwnedBlockNotice>& notice, std::string_view envelope);
  // Retires the notice for good; it stops being current.
  void retireState(const std::shared_ptr<OwnedBlockNotice>& notice);
  // Retires the current notice when it belongs to `id`.
  void retire(std::string_view id);
  // The reply to a block-notice request for the owned operation `id`: always a JSON object,
  // the unsupported reply for every refusal.
  std::string request(std::string_view id, std::string_view request, const OwnedUse& withOwned);

 private:
  std::string answer(std::string_view id, const NoticeRequest& request);

  std::shared_ptr<NoticeBook> _book;
};

// The same steps on the process's state.
std::shared_ptr<OwnedBlockNotice> prepareBlockedNotice(std::string id, std::shared_ptr<HistorySource> op,
                                                       std::string_view configuration);
void publishBlockedNotice(const std::shared_ptr<OwnedBlockNotice>& notice);
std::shared_ptr<NoticeRestarts> bindNoticeRestarts(const std::shared_ptr<OwnedBlockNotice>& notice,
                                                   std::string_view envelope);
void retireBlockedNoticeState(const std::shared_ptr<OwnedBlockNotice>& notice);
void retireBlockedNotice(std::string_view id);
std::string ownedBlockedNoticeRequest(std::string_view id, std::string_view request, const OwnedUse& withOwned);

}  // namespace korvel::core::notice
