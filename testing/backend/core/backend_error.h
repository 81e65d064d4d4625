#pragma once

// BackendError: the test backend cannot start or read its fixtures.

#include <stdexcept>

namespace korvel::testing::backend {

class BackendError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace korvel::testing::backend
