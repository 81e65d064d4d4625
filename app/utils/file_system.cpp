#include "app/utils/file_system.h"

#include <filesystem>

namespace korvel::app {

FileSystemException::FileSystemException(std::string operation, std::string path, std::string reason)
    : AppException("FileSystemException", operation + " " + path + ": " + reason),
      _operation(std::move(operation)),
      _path(std::move(path)) {}

std::string parentPath(const std::string& path) {
  return std::filesystem::path(path).parent_path().string();
}

std::string fileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::string joinPath(const std::string& folder, const std::string& name) {
  return (std::filesystem::path(folder) / name).string();
}

}  // namespace korvel::app
