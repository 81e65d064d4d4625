#pragma once

#include "lib/runtime/error.h"

#include <cstddef>

namespace korvel::runtime {

// What one read or write did: the bytes moved and, when it stopped short, why.
// A read gives at least one byte and no error, or no byte and an error (end of stream,
// closed, deadline, a network failure); an empty buffer reads nothing and succeeds.
// A write gives all the bytes and no error, or the bytes that went before its error.
struct IoResult {
  std::size_t bytes = 0;
  Error error;

  bool ok() const { return !error; }
};

}  // namespace korvel::runtime
