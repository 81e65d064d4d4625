#pragma once

// EngineProject: what the engine needs to run the app: where the app's assets, the
// internationalisation data and the compiled app library are, which entry to call and the
// arguments that entry receives. The runner fills it from its data folder; tests point it
// at the fake app library.

#include <filesystem>
#include <string>
#include <vector>

namespace korvel::toolkit::engine {

struct EngineProject {
  // <data>/<the toolkit's asset folder name>
  std::filesystem::path assetsPath;
  // <data>/icudtl.dat
  std::filesystem::path icuDataPath;
  // <data>/libapp.so
  std::filesystem::path appLibraryPath;
  // The entry symbol to call; empty calls the app's default entry (korvel_app_entry).
  std::string entrypoint;
  // Handed unchanged to the app's entry.
  std::vector<std::string> entrypointArguments;
};

}  // namespace korvel::toolkit::engine
