#include "app/services/caches/cache_file_read.h"

#include <utility>

#include "platform/toolkit/async/task.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

Task<std::optional<std::string>> readTask(std::shared_ptr<FileSystem> files, std::string path, std::size_t maxBytes) {
  const Future<FileStatus> found = files->status(path);
  const FileStatus status = co_await found;
  if (status.kind != FileKind::regular || status.size > maxBytes) co_return std::nullopt;
  const Future<std::string> read = files->readAll(path);
  std::string text = co_await read;
  if (text.size() > maxBytes) co_return std::nullopt;
  co_return text;
}

}  // namespace

Future<std::optional<std::string>> readCacheFile(std::shared_ptr<FileSystem> files, std::string path,
                                                 std::size_t maxBytes) {
  return readTask(std::move(files), std::move(path), maxBytes);
}

}  // namespace korvel::app
