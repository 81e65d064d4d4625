#pragma once

// SimSharing: the desktop has no share sheet here; it records every request and answers
// `unavailable` (or the result a test sets), so callers fall back to copying the text.

#include <vector>

#include "platform/plugins/sharing/sharing.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::plugins {

class SimSharing final : public Sharing {
 public:
  explicit SimSharing(toolkit::async::Executor& executor) : _executor(executor) {}

  toolkit::async::Future<ShareResult> share(ShareRequest request) override;

  const std::vector<ShareRequest>& requests() const { return _requests; }
  void setResult(ShareResult result) { _result = result; }

 private:
  toolkit::async::Executor& _executor;
  std::vector<ShareRequest> _requests;
  ShareResult _result = ShareResult::unavailable;
};

}  // namespace korvel::plugins
