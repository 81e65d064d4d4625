#pragma once

// TlsTrustAnchors: public roots the backend's hosts chain to, added to the process's
// default trust store at start, so they verify on a machine whose own store lacks them.
//
//   TlsTrustAnchors::installIntoDefaultContext();   // early in the app's entry; once

#include <string_view>
#include <vector>

#include "platform/toolkit/http/security_context.h"

namespace korvel::app {

class TlsTrustAnchors {
 public:
  // The anchors' PEM texts in the order they are added.
  static const std::vector<std::string_view>& anchors();

  // Adds each anchor; one the context refuses (already trusted, unreadable) is skipped and
  // not counted. Answers how many were added.
  static int addTo(toolkit::http::SecurityContext& context);

  // The first call adds the anchors to SecurityContext::defaultContext(); later calls do
  // nothing. The flag is set before adding, so a failure is not retried.
  static void installIntoDefaultContext();
  static bool installed();
};

}  // namespace korvel::app
