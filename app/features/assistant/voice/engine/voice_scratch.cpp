/*
 * Hands out private files in one folder that is made when first asked for and made anew when it
 * stops being private. Failures to create reach the caller as VoiceScratchException, while
 * failures to delete are dropped.
 */
#include "app/features/assistant/voice/engine/voice_scratch.h"

#include <system_error>
#include <utility>

#include "lib/files/private_scratch.h"

namespace korvel::app {

VoiceScratch::VoiceScratch(std::function<std::filesystem::path()> temporaryDirectory)
    : _temporaryDirectory(std::move(temporaryDirectory)) {}

void VoiceScratch::makeFolder() {
  std::filesystem::path parent;
  try {
    parent = _temporaryDirectory();
  } catch (const std::exception& e) {
    throw VoiceScratchException(std::string("no temporary directory: ") + e.what());
  }
  std::error_code ec;
  // The result goes into _folder only on success, so after a failure the next newFile() tries
  // again.
  std::filesystem::path made = files::makePrivateFolder(parent, "korvel-voice-", ec);
  if (ec) throw VoiceScratchException("cannot make the voice folder: " + ec.message());
  _folder = std::move(made);
}

std::filesystem::path VoiceScratch::newFile(std::string_view prefix, std::string_view extension) {
  // A folder that went away, or that is no longer ours alone, is replaced by a new one.
  if (_folder.empty() || !files::isPrivateFolder(_folder)) makeFolder();
  std::error_code ec;
  std::filesystem::path file = files::makePrivateFile(_folder, prefix, extension, ec);
  if (ec) throw VoiceScratchException("cannot create a voice file: " + ec.message());
  return file;
}

void VoiceScratch::remove(const std::filesystem::path& file) {
  if (file.empty()) return;
  // With an error_code, file system errors do not throw, and a file already gone is no error, so
  // removing the same path twice does no harm.
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
}

}  // namespace korvel::app
