#pragma once

// How a libcurl failure maps onto our failure kinds (internal to the curl adapter).

#include <string>

#include "platform/toolkit/http/failure_kind.h"
#include "platform/toolkit/http/transport_error.h"

namespace korvel::toolkit::http::detail {

// Where a transfer was when it ended.
enum class TransferPhase { connecting, sending, receiving };

struct CurlFailure {
  int code = 0;           // CURLcode
  int osError = 0;        // CURLINFO_OS_ERRNO
  TransferPhase phase = TransferPhase::connecting;
  bool certificateRejected = false;  // our verification refused the peer
  std::string certificateReason;
  int redirects = 0;
  std::string message;    // libcurl's error text
};

struct ClassifiedFailure {
  FailureKind kind;
  TransportError error;
};

ClassifiedFailure classifyCurlFailure(const CurlFailure& failure);

// The kind a time-out has in each phase.
FailureKind timeoutKindOf(TransferPhase phase);

}  // namespace korvel::toolkit::http::detail
