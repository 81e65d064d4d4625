/*
 * Makes folders and files under random names and lets the kernel's exclusive create decide whether
 * a name is free. Both makers draw a fresh name from randomPart for each attempt, go round again
 * only when that name is taken, and report other failures through ec with an empty path. No state
 * is kept between calls, so removing what was made is up to the caller.
 */
#include "lib/files/private_scratch.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

namespace korvel::files {

namespace {

// 128 random bits as 32 lower-case hexadecimal characters.
bool randomPart(std::string& out, std::error_code& ec) {
  std::array<unsigned char, 16> bytes{};
  std::size_t filled = 0;
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
  // on from filled until all 16 are there.
  while (filled < bytes.size()) {
    const ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      ec = std::error_code(errno, std::generic_category());
      return false;
    }
    filled += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out.clear();
  for (unsigned char b : bytes) {
    // High half first: the byte 0x3f becomes "3f".
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xF]);
  }
  return true;
}

// A few names are tried: a clash of 128 random bits means something else is wrong.
constexpr int kAttempts = 4;

}  // namespace

std::filesystem::path makePrivateFolder(const std::filesystem::path& parent, std::string_view prefix,
                                        std::error_code& ec) {
  ec.clear();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string random;
    if (!randomPart(random, ec)) return {};
    const std::filesystem::path folder = parent / (std::string(prefix) + random);
    if (::mkdir(folder.c_str(), 0700) == 0) {
      // The umask may only take bits away; set the mode we mean anyway.
      if (::chmod(folder.c_str(), 0700) != 0) {
        // errno is saved before rmdir, which may overwrite it.
        ec = std::error_code(errno, std::generic_category());
        ::rmdir(folder.c_str());
        return {};
      }
      return folder;
    }
    if (errno != EEXIST) {
      ec = std::error_code(errno, std::generic_category());
      return {};
    }
  }
  ec = std::make_error_code(std::errc::file_exists);
  return {};
}

std::filesystem::path makePrivateFile(const std::filesystem::path& folder, std::string_view prefix,
                                      std::string_view extension, std::error_code& ec) {
  ec.clear();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string random;
    if (!randomPart(random, ec)) return {};
    std::string name = std::string(prefix) + random;
    if (!extension.empty()) {
      name += '.';
      name += extension;
    }
    const std::filesystem::path file = folder / name;
    // O_EXCL makes a taken name fail with EEXIST, even when it is a dangling link.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return file;
    }
    if (errno != EEXIST) {
      ec = std::error_code(errno, std::generic_category());
      return {};
    }
  }
  ec = std::make_error_code(std::errc::file_exists);
  return {};
}

bool isPrivateFolder(const std::filesystem::path& folder) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return false;
  // lstat describes a link itself, so a link fails S_ISDIR. The mask covers group and others: 0750
  // & 0077 is 0050 and fails, 0700 leaves 0.
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0077) == 0;
}

}  // namespace korvel::files
