#pragma once

// The hooks around a supervised restart: the engine holds at most one binder and calls it
// on its supervision thread, never under its lock.
//
//   engine->SetRestartBinder(noticeRestartBinder(notice::bindNoticeRestarts(notice, envelope)));

#include <memory>
#include <string_view>

#include "native/draxo/notice/notice_restarts.h"
#include "native/draxo/start/start_operation.h"

namespace korvel::core::engine {

class RestartBinder {
 public:
  virtual ~RestartBinder() = default;
  // Before `op` starts `envelope`.
  virtual void PrepareRestart(const std::shared_ptr<start::StartOperation>& op, std::string_view envelope) = 0;
  // After the restart with `op` succeeded and its tunnel was adopted.
  virtual void RestartStarted(const std::shared_ptr<start::StartOperation>& op) = 0;
};

// The block notice's restart hooks as the engine's binder; none for none.
std::shared_ptr<RestartBinder> noticeRestartBinder(std::shared_ptr<notice::NoticeRestarts> restarts);

}  // namespace korvel::core::engine
