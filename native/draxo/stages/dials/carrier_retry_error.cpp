#include "native/draxo/stages/dials/carrier_retry_error.h"

namespace korvel::core::stages {

runtime::Error retryableCarrierError(runtime::Error cause, std::string category) {
  if (!cause) return {};
  std::string text = std::string(kRetryNetworkPrefix) + category;
  // An error's typed detail sits on a leaf: the mark goes beside the cause under one
  // wrapper whose text is the whole text, so the cause stays reachable through it.
  const runtime::ErrorKind kind = cause.kind();
  runtime::Error mark = runtime::Error::withDetail(kind, text, RetryableCarrierFailure{std::move(category)});
  return runtime::Error::wrapping(runtime::Error::join({std::move(cause), std::move(mark)}), std::move(text), kind);
}

const RetryableCarrierFailure* retryableCarrierFailure(const runtime::Error& err) {
  return runtime::as<RetryableCarrierFailure>(err);
}

}  // namespace korvel::core::stages
