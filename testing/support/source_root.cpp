#include "testing/support/source_root.h"

namespace korvel::testing {

std::filesystem::path sourceRoot() { return std::filesystem::path(KORVEL_SOURCE_ROOT); }

}  // namespace korvel::testing
