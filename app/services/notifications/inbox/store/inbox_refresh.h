#pragma once

// InboxRefresh: one refresh pass of an inbox store at a time. A call while no pass runs
// starts one; a call during a pass joins it and gets its completion. A forced call during a
// pass asks for one more run of the action before the pass completes, however many forced
// calls came. An error of the action completes the pass with it.
//
//   auto runner = std::make_shared<InboxRefresh>();
//   co_await runner->run([] { return fetchAndApply(); }, /*force=*/true);

#include <functional>
#include <memory>
#include <optional>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class InboxRefresh : public std::enable_shared_from_this<InboxRefresh> {
 public:
  using Action = std::function<toolkit::async::Future<void>()>;

  toolkit::async::Future<void> run(Action action, bool force);
  bool running() const { return _current.has_value(); }

 private:
  static toolkit::async::Task<void> pass(std::shared_ptr<InboxRefresh> self, Action action,
                                         toolkit::async::Completer<void> done);

  std::optional<toolkit::async::Future<void>> _current;
  bool _rerun = false;
};

}  // namespace korvel::app
