#pragma once

// Scratch files that nobody else may read or guess: a folder of mode 0700 with a random
// name, and files in it with random names, each created (exclusively, mode 0600) before a
// byte is written to it.
//
//   std::error_code ec;
//   const auto folder = makePrivateFolder(std::filesystem::temp_directory_path(), "korvel-voice-", ec);
//   const auto file = makePrivateFile(folder, "zel-dictation-", "m4a", ec);   // ".../zel-dictation-<32 hex>.m4a"
//
// The random part is 128 bits from the system's generator. A link or an existing entry at
// the chosen name is never followed or reused.

#include <filesystem>
#include <string_view>
#include <system_error>

namespace korvel::files {

// A new folder below `parent`, named `prefix` and a random part, readable by this user only.
// Empty with `ec` set on failure.
std::filesystem::path makePrivateFolder(const std::filesystem::path& parent, std::string_view prefix,
                                        std::error_code& ec);

// A new empty file in `folder`, named `prefix`, a random part and "." `extension` (none when
// empty), of mode 0600. Empty with `ec` set on failure.
std::filesystem::path makePrivateFile(const std::filesystem::path& folder, std::string_view prefix,
                                      std::string_view extension, std::error_code& ec);

// Whether `folder` is a folder (not a link) of this user that nobody else may enter.
bool isPrivateFolder(const std::filesystem::path& folder);

}  // namespace korvel::files
