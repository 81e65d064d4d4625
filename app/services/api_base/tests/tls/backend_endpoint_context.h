#pragma once

// The API endpoint's context for tests over real TLS: every built-in host reaches the local
// backend's main server, whose test authority is trusted.
//
//   ApiEndpoint::setContext(backendEndpointContext(executor, *server, address));

#include <memory>
#include <string>

#include "app/services/api_base/api_bases.h"
#include "app/services/api_base/api_endpoint_context.h"
#include "platform/toolkit/http/security_context.h"
#include "testing/backend/backend_server.h"

namespace korvel::app::testing {

inline ApiEndpointContext backendEndpointContext(toolkit::async::Executor& executor,
                                                 const korvel::testing::backend::BackendServer& server,
                                                 const std::string& address) {
  ApiEndpointContext c;
  c.executor = &executor;
  c.curl.security = std::make_shared<toolkit::http::SecurityContext>(false);
  c.curl.security->addTrustedCertificatesPem(server.caCertificatePem());
  const std::string main = address + ":" + std::to_string(server.port());
  for (const std::string& base : BuiltInBases::from(c.hosts).all()) {
    c.curl.connectTo.push_back(hostOf(base) + ":443:" + main);
  }
  return c;
}

}  // namespace korvel::app::testing
