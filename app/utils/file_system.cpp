/*
 * Builds the failure text of file operations, splits and joins paths without touching the disk,
 * and offers a removal through any FileSystem that swallows its failures.
 */
#include "app/utils/file_system.h"

#include <filesystem>

#include "platform/toolkit/async/task.h"

namespace korvel::app {

// The base is initialised before the members, so the message is built from operation and path
// while they still hold their texts; only then are they moved.
FileSystemException::FileSystemException(std::string operation, std::string path, std::string reason)
    : AppException("FileSystemException", operation + " " + path + ": " + reason),
      _operation(std::move(operation)),
      _path(std::move(path)) {}

std::string parentPath(const std::string& path) {
  return std::filesystem::path(path).parent_path().string();
}

std::string fileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// An absolute name replaces the folder instead of being appended to it.
std::string joinPath(const std::string& folder, const std::string& name) {
  return (std::filesystem::path(folder) / name).string();
}

namespace {
// The arguments are taken by value so that the coroutine keeps the file system and the path alive
// across its waits. A dangling link counts as present and is removed too.
toolkit::async::Task<void> removeIfPresentTask(std::shared_ptr<FileSystem> files, std::string path) {
  try {
    const toolkit::async::Future<FileStatus> found = files->status(path);
    if (!(co_await found).exists()) co_return;
    const toolkit::async::Future<void> removed = files->remove(path);
    co_await removed;
  } catch (...) {
  }
}
}  // namespace

toolkit::async::Future<void> removeIfPresent(std::shared_ptr<FileSystem> files, std::string path) {
  return removeIfPresentTask(std::move(files), std::move(path)).future();
}

}  // namespace korvel::app
