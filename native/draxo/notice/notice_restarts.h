#pragma once

// The restart hooks of a bound block notice: the engine's supervision holds them as its
// restart binder and calls them around every supervised restart, on its own task.
//
//   binder->PrepareRestart(newOp, envelope);   // before the restart's start
//   ...                                        // the restart starts and is adopted
//   binder->RestartStarted(newOp);

#include <memory>
#include <string_view>

#include "native/draxo/notice/block_notice.h"
#include "native/draxo/notice/history_source.h"

namespace korvel::core::notice {

// The hooks of the engine's supervision around a restart, for one notice.
class NoticeRestarts {
 public:
  explicit NoticeRestarts(std::shared_ptr<OwnedBlockNotice> notice) : _notice(std::move(notice)) {}

  // Before the restart with `op` starts `envelope`: a restart that keeps the routing takes
  // the history ticket on `op`; one that changes it (or an unreadable envelope) retires the
  // notice.
  void PrepareRestart(std::shared_ptr<HistorySource> op, std::string_view envelope);
  // After the restart with `op` was adopted: the notice reads `op`'s history from now on and
  // its generation rises.
  void RestartStarted(const std::shared_ptr<HistorySource>& op);

 private:
  std::shared_ptr<OwnedBlockNotice> _notice;
};

}  // namespace korvel::core::notice
