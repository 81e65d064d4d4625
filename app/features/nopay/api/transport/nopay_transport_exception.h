#pragma once

// NopayTransportException: a request of the test drive's transport that got no HTTP reply.
// Its kind says why; the detail is empty, or "cancel" for a request given up on purpose.
//
//   try { co_await transport.send(request); }
//   catch (const NopayTransportException& e) { if (e.kind() == NopayTransportKind::pin) ... }
//   e.toString()   // "NopayTransportException(pin )"

#include <string>

#include "app/features/nopay/api/transport/nopay_transport_kind.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

class NopayTransportException : public toolkit::async::AppException {
 public:
  explicit NopayTransportException(NopayTransportKind kind, std::string detail = {});

  NopayTransportKind kind() const { return _kind; }
  const std::string& detail() const { return _detail; }
  // "NopayTransportException(" + kind name + " " + detail + ")".
  std::string toString() const;

 private:
  NopayTransportKind _kind;
  std::string _detail;
};

}  // namespace korvel::app
