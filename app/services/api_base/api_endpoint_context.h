#pragma once

// ApiEndpointContext: the collaborators of ApiEndpoint, injectable so that every test builds
// its own world: the executor, the host settings, the mirror pins, how a transport is made
// and wrapped, the domain configuration and the test drive's door providers.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/services/api_base/api_host_settings.h"
#include "app/services/api_base/domain_config_bases.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/http/curl_adapter_settings.h"
#include "platform/toolkit/http/http_client_adapter.h"

namespace korvel::app {

using TransportPtr = std::shared_ptr<toolkit::http::HttpClientAdapter>;
using DoorProvider = std::function<std::vector<std::string>()>;

struct ApiEndpointContext {
  // Null: Executor::current() when the state is first used.
  toolkit::async::Executor* executor = nullptr;
  ApiHostSettings hosts;
  // Pins the mirror certificates must match; empty: the built-in pins.
  std::vector<std::string> mirrorPins;
  // The plain transport's settings (trust, name mappings); the bad-certificate decision is
  // set on top of them.
  toolkit::http::CurlAdapterSettings curl;
  // Makes the plain transport; empty: the process-wide one (toolkit::http::createHttpAdapter,
  // a CurlHttpAdapter unless overrides are installed) with `curl` and the mirror pin
  // decision. Tests hand in fakes.
  std::function<TransportPtr(toolkit::async::Executor&)> makeTransport;
  // Puts the plain transport under the reconnect hold; empty: the plain transport as it is.
  std::function<TransportPtr(TransportPtr)> wrapTransport;
  std::shared_ptr<const DomainConfigBases> domainConfig;
  DoorProvider regularDoors;
  DoorProvider allDoors;
  DoorProvider fallbackDoors;
};

}  // namespace korvel::app
