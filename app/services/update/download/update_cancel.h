#pragma once

// UpdateCancel: the cancellation of one installer download, shared by the updater (which
// cancels) and the transport and downloader (which look at it between chunks and
// candidates). A second cancel does nothing.

#include <memory>

#include "platform/toolkit/async/cancel_token.h"

namespace korvel::app {

class UpdateCancel {
 public:
  bool cancelled() const { return _token->isCancelled(); }
  void cancel() const {
    if (!_token->isCancelled()) _token->cancel("cancelled");
  }
  const toolkit::async::CancelToken& token() const { return *_token; }
  // The same download's handle (copies share one token).
  friend bool operator==(const UpdateCancel& a, const UpdateCancel& b) { return a._token == b._token; }

 private:
  std::shared_ptr<toolkit::async::CancelToken> _token = std::make_shared<toolkit::async::CancelToken>();
};

}  // namespace korvel::app
