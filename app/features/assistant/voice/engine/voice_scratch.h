#pragma once

// VoiceScratch: where the voice engine keeps its recordings and the reply audio while a
// request runs: one folder of this process, mode 0700 with a random name, made on first use
// below the platform's temporary directory, and files in it with random names (mode 0600
// from the first byte). A recording is somebody's voice: nobody else may open it, find it by
// its name or have a link put in its place.
//
//   VoiceScratch scratch([] { return std::filesystem::temp_directory_path(); });
//   std::filesystem::path file = scratch.newFile("zel-dictation-", "m4a");   // throws VoiceScratchException
//   VoiceScratch::remove(file);                                              // fire and forget

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

class VoiceScratchException : public toolkit::async::AppException {
 public:
  explicit VoiceScratchException(std::string message) : AppException("FileSystemException", std::move(message)) {}
};

class VoiceScratch {
 public:
  explicit VoiceScratch(std::function<std::filesystem::path()> temporaryDirectory);

  // A new empty file "<prefix><random>.<extension>" in the folder, which is made again when
  // it went away meanwhile.
  std::filesystem::path newFile(std::string_view prefix, std::string_view extension);
  // The folder, once made (empty before).
  const std::filesystem::path& folder() const { return _folder; }

  // Deletes the file; a failure is ignored.
  static void remove(const std::filesystem::path& file);

 private:
  void makeFolder();

  std::function<std::filesystem::path()> _temporaryDirectory;
  std::filesystem::path _folder;
};

}  // namespace korvel::app
