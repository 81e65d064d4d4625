#pragma once

// What korvel_vpn answers by itself and then exits on, before the single-instance guard,
// the window and the engine: "--help" or "-h" prints the usage, "--version" the version
// (the one the app reports: the project's, with "+" and the build number when the build
// has one). Any other start is the program's ordinary run.
//
//   if (auto code = AnswerInformationOption(arguments, KORVEL_VERSION_TEXT, std::cout)) return *code;

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::runner {

// The usage text "--help" prints: the arguments the program takes and the environment it
// reads.
std::string ProgramUsage();

// `arguments` without the program's name. The exit code (0) when one of them asks for the
// usage or the version, after writing it to `out`; none otherwise.
std::optional<int> AnswerInformationOption(const std::vector<std::string>& arguments, std::string_view version,
                                           std::ostream& out);

}  // namespace korvel::runner
