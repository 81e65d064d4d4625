#include "native/draxo/pools/hybrid/hybrid_retry.h"

#include "native/draxo/core/draxo2/client/client2.h"
#include "native/draxo/core/draxo2/client/client_errors.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/pools/pool_errors.h"

namespace korvel::core::pools {

namespace {

// Failures that say nothing about the destination: the other engine may well open it.
bool curableElsewhere(const runtime::Error& err) {
  if (retryElsewhere(err)) return true;
  if (runtime::is(err, draxo2::ErrSessionLost()) || runtime::is(err, ErrUnsupported()) ||
      runtime::is(err, draxo2::ErrAllCarriersDown())) {
    return true;
  }
  if (runtime::is(err, runtime::ErrorKind::endOfStream) || runtime::is(err, runtime::ErrorKind::unexpectedEnd)) {
    return true;
  }
  const auto code = draxo::codeOf(err);
  return code && (*code == draxo::ConnectTimeout || *code == draxo::IdleTimeout ||
                  *code == draxo::InternalError || *code == draxo::DNSFailure);
}

}  // namespace

bool hybridRetryableOnPeer(const runtime::Error& err, std::uint32_t streak, bool primaryTimedOut,
                           bool stillAvailable) {
  if (!err || isTerminal(err)) return false;
  const auto code = draxo::codeOf(err);
  if (code && *code == draxo::PolicyDenied) return false;
  if (primaryTimedOut || !stillAvailable) return true;
  if (curableElsewhere(err)) return true;
  if (code && *code == draxo::ConnectionRefused) return streak >= 8;
  return streak >= 3;
}

}  // namespace korvel::core::pools
