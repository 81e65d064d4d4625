#pragma once

// SiteEndpointContext: the collaborators of SiteEndpoint, injectable so that every test
// builds its own world: the executor, the website domains and the transport of the
// manifest probe.

#include <functional>
#include <memory>

#include "app/services/site/site_host_settings.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/http/curl_adapter_settings.h"
#include "platform/toolkit/http/http_client_adapter.h"

namespace korvel::app {

using SiteTransportPtr = std::shared_ptr<toolkit::http::HttpClientAdapter>;

struct SiteEndpointContext {
  // Null: Executor::current() where the state is used.
  toolkit::async::Executor* executor = nullptr;
  SiteHostSettings hosts;
  // The probe's transport settings: the process's default trust store unless set (never the
  // mirror pins).
  toolkit::http::CurlAdapterSettings curl;
  // Makes one probe's transport; empty: the process-wide one (toolkit::http::createHttpAdapter)
  // with `curl`. Tests hand in fakes.
  std::function<SiteTransportPtr(toolkit::async::Executor&)> makeProbeTransport;
};

}  // namespace korvel::app
