#pragma once

// Test audio: a WAV of spoken words, made by the speech synthesiser espeak-ng.
//
//   std::optional<std::string> bytes = spokenWav("Hello from the test", folder, &reason);
//   if (!bytes) KORVEL_PEER_UNAVAILABLE(reason);
//
// The program is looked up at its Debian place (KORVEL_ESPEAK_NG overrides it).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "lib/process/run_program.h"

namespace korvel::audio::testing {

inline std::string espeakProgram() {
  const char* set = std::getenv("KORVEL_ESPEAK_NG");
  return set != nullptr && *set != '\0' ? std::string(set) : std::string("/usr/bin/espeak-ng");
}

// The WAV's bytes, also left in `folder` as "spoken.wav"; none, with the reason, when the
// synthesiser is missing or fails.
inline std::optional<std::string> spokenWav(const std::string& words, const std::filesystem::path& folder,
                                            std::string* reason = nullptr) {
  const std::filesystem::path out = folder / "spoken.wav";
  const process::ProgramResult r = process::runProgram({espeakProgram(), "-w", out.string(), words});
  if (!r.ok()) {
    if (reason != nullptr) *reason = "espeak-ng could not make a WAV (" + espeakProgram() + "): " + r.output;
    return std::nullopt;
  }
  std::ifstream in(out, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 44 || !bytes.starts_with("RIFF")) {
    if (reason != nullptr) *reason = "espeak-ng wrote no WAV";
    return std::nullopt;
  }
  return bytes;
}

}  // namespace korvel::audio::testing
