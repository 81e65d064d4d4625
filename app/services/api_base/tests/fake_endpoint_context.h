#pragma once

// The API endpoint's context for tests on virtual time: every transport it makes hands its
// requests to one scripted fake.
//
//   ApiEndpoint::setContext(fakeEndpointContext(executor, fake));

#include <memory>

#include "app/services/api_base/api_endpoint_context.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app::testing {

inline ApiEndpointContext fakeEndpointContext(toolkit::async::Executor& executor,
                                              std::shared_ptr<toolkit::http::FakeHttpAdapter> fake) {
  ApiEndpointContext c;
  c.executor = &executor;
  c.makeTransport = [fake = std::move(fake)](toolkit::async::Executor&) -> TransportPtr { return fake->transport(); };
  return c;
}

}  // namespace korvel::app::testing
