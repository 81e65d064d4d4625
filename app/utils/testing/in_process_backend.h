#pragma once

// What a test's fake HTTP adapter received, as the test backend reads a request, so a test
// can have the backend answer the app's calls in process.
//
//   std::optional<ReceivedRequest> in = backendRequestOf(request, "https://api.test/api");
//   if (in) answer = backend.answer(*in);

#include <optional>
#include <string>
#include <string_view>

#include "lib/text/percent_encoding.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "testing/backend/core/received_request.h"

namespace korvel::app::testing {

// None for a URL outside `base` (the API's base URL, without its trailing slash). The route
// is what follows `base` up to the query; the path puts "/api" before it.
inline std::optional<korvel::testing::backend::ReceivedRequest> backendRequestOf(const toolkit::http::FakeRequest& r,
                                                                                 std::string_view base) {
  if (!r.url.starts_with(base)) return std::nullopt;
  korvel::testing::backend::ReceivedRequest in;
  in.method = r.method;
  const std::string rest = r.url.substr(base.size());
  const std::size_t question = rest.find('?');
  in.route = rest.substr(0, question);
  if (question != std::string::npos) in.query = text::queryFields(rest.substr(question + 1));
  in.path = "/api" + in.route;
  in.headers = r.headers.entries();
  in.body = r.body;
  return in;
}

}  // namespace korvel::app::testing
