#pragma once

#include <filesystem>

namespace korvel::testing {

// The repository's root folder, as the build saw it. Tests read fixtures and assets from the
// source tree through this rather than through __FILE__, whose form depends on how the
// compiler was called (a compiler cache may pass relative paths).
std::filesystem::path sourceRoot();

}  // namespace korvel::testing
