#pragma once

// DomainConfigContext: the collaborators of DomainConfig, injectable so that every test
// builds its own world: the executor, the verification keys, how one URL is fetched and
// which API bases are asked.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/services/domain_config/domain_config_settings.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

// The reply text of a GET of the URL, or none for any failure.
using DomainConfigFetch = std::function<toolkit::async::Future<std::optional<std::string>>(std::string url)>;

struct DomainConfigContext {
  // Null: Executor::current() where the state is used.
  toolkit::async::Executor* executor = nullptr;
  // Empty: the built-in key.
  DomainConfigKeys keys;
  // Empty: a GET through an HttpClient with the mirror transport (ApiEndpoint's), 6 s
  // time-outs, no redirects, only status 200, 1 to 262144 characters.
  DomainConfigFetch fetch;
  // The bases to ask, in order; empty: ApiEndpoint's current base, then its candidates.
  std::function<std::vector<std::string>()> bases;
};

}  // namespace korvel::app
