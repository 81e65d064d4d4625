#pragma once

// Reading a small system file whole, with a bound on its size (files under /proc report no
// size, so the bound is checked while reading).

#include <cstddef>
#include <string>

#include "lib/runtime/result.h"

namespace korvel::core::netplatform {

// The file's bytes; fails when it cannot be opened or holds more than maxBytes.
runtime::Result<std::string> readBoundedFile(const std::string& path, std::size_t maxBytes);

}  // namespace korvel::core::netplatform
