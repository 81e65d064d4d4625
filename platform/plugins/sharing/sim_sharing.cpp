#include "platform/plugins/sharing/sim_sharing.h"

#include "platform/plugins/common/answer.h"

namespace korvel::plugins {

toolkit::async::Future<ShareResult> SimSharing::share(ShareRequest request) {
  _requests.push_back(std::move(request));
  return answerWith(_executor, _result);
}

}  // namespace korvel::plugins
