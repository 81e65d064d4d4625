#pragma once

// InboxMutationQueue: jobs under one key run one after another, in call order; jobs under
// different keys run independently. A job starts once the previous job of its key has
// finished, whatever its outcome, and its caller gets the job's own result or error. A key
// is forgotten when its last queued job has finished.
//
//   bool done = co_await queue.run("owner:1001:push:501", [] { return hideOnServer(); });

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class InboxMutationQueue {
 public:
  using Job = std::function<toolkit::async::Future<bool>()>;

  toolkit::async::Future<bool> run(std::string key, Job job);
  // Keys with queued or running jobs.
  std::size_t keys() const { return _entries.size(); }

 private:
  struct Entry {
    std::optional<toolkit::async::Future<void>> tail;
    std::size_t queued = 0;
  };
  static toolkit::async::Task<bool> runJob(std::optional<toolkit::async::Future<void>> previous, Job job);
  static toolkit::async::Task<void> finished(InboxMutationQueue* self, std::string key,
                                             toolkit::async::Future<bool> job);

  std::map<std::string, Entry> _entries;
};

}  // namespace korvel::app
