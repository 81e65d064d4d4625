#include "windows/host/entry/make_engine_project.h"

namespace korvel::runner {

toolkit::engine::EngineProject MakeEngineProject(const std::filesystem::path& folder) {
  toolkit::engine::EngineProject project;
  project.assetsPath = folder / kToolkitAssetFolderName;
  project.icuDataPath = folder / kIcuDataFileName;
  project.appLibraryPath = folder / kAppLibraryFileName;
  return project;
}

std::filesystem::path DataFolder(const std::filesystem::path& programDirectory, const char* override) {
  if (override && *override) return override;
  return programDirectory / kDataFolderName;
}

}  // namespace korvel::runner
