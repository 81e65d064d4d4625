#include "platform/toolkit/http/unreachable_failure.h"

namespace korvel::toolkit::http {

bool isUnreachableFailure(const HttpException& failure) {
  if (failure.response()) return false;
  switch (failure.kind()) {
    case FailureKind::connectTimeout:
    case FailureKind::connectionError:
      return true;
    case FailureKind::other:
      return isSocketCause(failure.cause());
    default:
      return false;
  }
}

}  // namespace korvel::toolkit::http
