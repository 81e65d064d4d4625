#include "windows/host/entry/launch_arguments.h"

#include "windows/host/entry/wide_to_utf8.h"

namespace korvel::runner {

std::vector<std::string> ReadLaunchArguments(const platform::win::CommandLinePort& commandLine) {
  const auto line = commandLine.commandLine();
  if (!line) return {};
  const auto split = platform::win::splitCommandLine(*line);
  std::vector<std::string> arguments;
  for (std::size_t i = 1; i < split.size(); ++i) arguments.push_back(WideToUtf8(split[i]));
  return arguments;
}

}  // namespace korvel::runner
