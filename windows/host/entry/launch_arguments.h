#pragma once

// ReadLaunchArguments: the process command line split by the Windows rules, without the
// program, each argument converted with WideToUtf8 (so an argument that is not valid UTF-16
// arrives as an empty text, in its place). Empty when the command line cannot be read.

#include <string>
#include <vector>

#include "platform/win/cmdline/command_line.h"

namespace korvel::runner {

std::vector<std::string> ReadLaunchArguments(const platform::win::CommandLinePort& commandLine);

}  // namespace korvel::runner
