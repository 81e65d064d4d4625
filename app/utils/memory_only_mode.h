#pragma once

namespace korvel::app {

// The environment variable that runs the app without cache files: "true" under it keeps
// caches in memory only and makes the cache sealer read no key.
inline constexpr const char* kMemoryOnlyVariable = "KORVEL_MEMORY_ONLY";

// Whether the process environment holds "true" under kMemoryOnlyVariable.
bool memoryOnlyModeFromEnvironment();

}  // namespace korvel::app
