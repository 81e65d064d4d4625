#pragma once

// Reading a whole small file of our own (a state file, a record) with a size bound, so that
// a file grown by a fault or by someone else can never make the reader allocate without
// limit:
//
//   const BoundedRead read = readFileBounded(path, 256 * 1024);
//   if (read.status == BoundedReadStatus::ok) parse(read.bytes);
//
// A link at path is not followed.

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>

namespace korvel::files {

enum class BoundedReadStatus {
  ok,
  missing,   // nothing has that name
  tooLarge,  // more than the bound; nothing of it is returned
  failed,    // not a regular file, a link, or the system refused; see error
};

struct BoundedRead {
  BoundedReadStatus status = BoundedReadStatus::failed;
  std::string bytes;
  std::error_code error;
};

BoundedRead readFileBounded(const std::filesystem::path& path, std::size_t maxBytes);

}  // namespace korvel::files
