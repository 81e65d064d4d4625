#pragma once

// readCacheFile: a cache file's text with a size bound, for caches that must not read more
// than their bound from the disk. None when the file is missing, not a regular file (a link
// is not followed) or larger than maxBytes, also when it grew past the bound while read.
// Read failures reach the caller.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "app/utils/file_system.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

toolkit::async::Future<std::optional<std::string>> readCacheFile(std::shared_ptr<FileSystem> files, std::string path,
                                                                 std::size_t maxBytes);

}  // namespace korvel::app
