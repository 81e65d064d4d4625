/*
 * Carries out the file operations with std::filesystem, C streams and the durable-write helpers.
 * Each method hands a lambda to completed, which runs it before returning and turns its result or
 * exception into a finished future. Error codes from the system go through fail, which throws a
 * FileSystemException inside that lambda, so callers meet the error when they take the future's
 * result and not at the call.
 */
#include "app/utils/local_file_system.h"

#include "lib/files/durable_replace.h"

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <type_traits>

namespace korvel::app {

namespace fs = std::filesystem;
using toolkit::async::Future;

namespace {

// Runs fn now and answers its result, or its exception, as a completed future.
template <class F>
auto completed(F fn) -> Future<std::invoke_result_t<F&>> {
  using R = std::invoke_result_t<F&>;
  // fn has finished by the time this returns, which is why the lambdas below may capture their
  // method's parameters by reference. Were the work put off, those references would dangle.
  try {
    if constexpr (std::is_void_v<R>) {
      fn();
      return toolkit::async::makeReadyFuture();
    } else {
      return toolkit::async::makeReadyFuture(fn());
    }
  } catch (...) {
    return toolkit::async::makeFailedFuture<R>(std::current_exception());
  }
}

[[noreturn]] void fail(const char* operation, const std::string& path, const std::error_code& ec) {
  throw FileSystemException(operation, path, ec.message());
}

time::WallTime toWallTime(fs::file_time_type t) {
  return std::chrono::time_point_cast<time::Duration>(std::chrono::file_clock::to_sys(t));
}

FileStatus statusOf(const fs::path& path, const char* operation) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(path, ec);
  // A missing entry is an answer, not a failure: it falls through to kind none.
  if (ec && ec != std::errc::no_such_file_or_directory) fail(operation, path.string(), ec);
  FileStatus out;
  switch (st.type()) {
    case fs::file_type::not_found:
    case fs::file_type::none:
      return out;
    case fs::file_type::regular:
      out.kind = FileKind::regular;
      break;
    case fs::file_type::directory:
      out.kind = FileKind::directory;
      break;
    case fs::file_type::symlink:
      out.kind = FileKind::symlink;
      break;
    default:
      out.kind = FileKind::other;
      break;
  }
  // A link's own time: lstat semantics are not in std::filesystem, so a link reports its
  // target's time, or none when the target is missing.
  const fs::file_time_type t = fs::last_write_time(path, ec);
  // The time and the size are extras: if either cannot be read, say because the entry has just
  // vanished, its default stays and the status still succeeds.
  if (!ec) out.modified = toWallTime(t);
  if (out.kind == FileKind::regular) {
    const std::uintmax_t bytes = fs::file_size(path, ec);
    if (!ec) out.size = bytes;
  }
  return out;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

Future<FileStatus> LocalFileSystem::status(std::string path) {
  return completed([&] { return statusOf(path, "status"); });
}

Future<std::string> LocalFileSystem::readAll(std::string path) {
  return completed([&] {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    // errno is read straight after fopen, before another call can overwrite it.
    if (!file) fail("read", path, std::error_code(errno, std::generic_category()));
    std::string out;
    char buffer[8192];
    for (;;) {
      const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
      out.append(buffer, n);
      // A short read means the end or an error, and ferror below tells which. A file of exactly
      // 8192 bytes takes a second read, which returns 0.
      if (n < sizeof buffer) break;
    }
    // The stream only remembers that an error happened, not which one, so a general input/output
    // error is reported.
    if (std::ferror(file.get())) fail("read", path, std::error_code(EIO, std::generic_category()));
    return out;
  });
}

Future<void> LocalFileSystem::writeAndFlush(std::string path, std::string bytes, FileMode mode) {
  return completed([&] {
    if (std::error_code ec = files::writeNewFile(path, bytes, mode)) fail("write", path, ec);
  });
}

Future<void> LocalFileSystem::rename(std::string from, std::string to) {
  return completed([&] {
    // Both paths go into the path of the exception, so its path() is not a usable file name here.
    if (std::error_code ec = files::renameDurably(from, to)) fail("rename", from + " -> " + to, ec);
  });
}

Future<void> LocalFileSystem::replace(std::string target, std::string bytes, std::string temporary, FileMode mode) {
  return completed([&] {
    if (std::error_code ec = files::replaceFile(target, bytes, {.mode = mode, .temporary = temporary})) {
      fail("replace", target, ec);
    }
  });
}

Future<void> LocalFileSystem::narrowMode(std::string path, FileMode mode) {
  return completed([&] {
    if (std::error_code ec = files::narrowMode(path, mode)) fail("chmod", path, ec);
  });
}

Future<void> LocalFileSystem::remove(std::string path) {
  return completed([&] {
    std::error_code ec;
    // remove also answers false when there was nothing to remove; only a set error code makes that
    // a failure, so an absent path succeeds.
    if (!fs::remove(path, ec) && ec) fail("delete", path, ec);
  });
}

Future<void> LocalFileSystem::createDirectories(std::string path) {
  return completed([&] {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) fail("create folder", path, ec);
  });
}

Future<std::vector<DirectoryEntry>> LocalFileSystem::list(std::string folder) {
  return completed([&] {
    std::vector<DirectoryEntry> out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) fail("list", folder, ec);
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) fail("list", folder, ec);
      // An entry deleted during the listing appears with kind none, while any other status failure
      // fails the whole list.
      out.push_back({it->path().filename().string(), statusOf(it->path(), "list")});
    }
    // A failed increment turns the iterator into the end iterator, which leaves the loop. Without
    // this check a listing cut short would pass for a complete one.
    if (ec) fail("list", folder, ec);
    return out;
  });
}

Future<std::string> LocalFileSystem::canonical(std::string path) {
  return completed([&] {
    std::error_code ec;
    const fs::path resolved = fs::canonical(path, ec);
    if (ec) fail("resolve", path, ec);
    return resolved.string();
  });
}

}  // namespace korvel::app
