#pragma once

// DraxoOwnedEnrollmentResponse: the answer of a Draxo enrollment made under an owned
// authorization, with its own copies of the reply's data object and of its
// "native_start_authority" object (later changes to the source maps do not reach it).

#include <memory>

#include "app/services/call_results/draxo_owned_authorization.h"
#include "lib/json/json.h"

namespace korvel::app {

class DraxoOwnedEnrollmentResponse {
 public:
  DraxoOwnedEnrollmentResponse(DraxoOwnedAuthorizationPtr authorization, const json::Json& data,
                               const json::Json& nativeStartAuthority)
      : _authorization(std::move(authorization)), _data(data), _nativeStartAuthority(nativeStartAuthority) {}

  const DraxoOwnedAuthorizationPtr& authorization() const { return _authorization; }
  const json::Json& data() const { return _data; }
  const json::Json& nativeStartAuthority() const { return _nativeStartAuthority; }

 private:
  DraxoOwnedAuthorizationPtr _authorization;
  json::Json _data;
  json::Json _nativeStartAuthority;
};

}  // namespace korvel::app
