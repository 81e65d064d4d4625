#pragma once

// The requests of the app's API client that have not answered yet, for tests that let the
// local backend's replies arrive in real time before they move virtual time on: a reply slow
// in real time must not meet its time-out on the virtual clock. 0 when the client does not
// go through curl.

#include <cstddef>
#include <memory>

#include "app/services/api/my_api.h"
#include "platform/toolkit/http/curl_http_adapter.h"

namespace korvel::app::testing {

inline std::size_t apiRequestsInFlight() {
  const auto curl = std::dynamic_pointer_cast<toolkit::http::CurlHttpAdapter>(MyAPI::_http().adapter());
  return curl ? curl->inFlight() : 0;
}

}  // namespace korvel::app::testing
