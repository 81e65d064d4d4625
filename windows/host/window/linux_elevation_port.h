#pragma once

// The elevated start of the Linux program: there is no elevation prompt, and the file is
// started as the user's own process, detached, with the parameters split at blanks (the
// Windows command line of the installer's switches). The caller has already checked the
// file (the bridge starts only a file directly inside the updates folder); the port adds the
// owner's execute permission to that regular file (a downloader writes none) and never
// follows a link at its path.
//
//   auto elevation = makeLinuxElevationPort(plugins::makeForkExecSpawner());
//   elevation->runElevated(u"/home/u/.config/KorvelVPN/updates/KorvelVPN-Setup.exe", u"/VERYSILENT");

#include <memory>

#include "platform/plugins/url_launcher/process_spawner.h"
#include "platform/win/shell/elevation_port.h"

namespace korvel::runner {

std::unique_ptr<platform::win::ElevationPort> makeLinuxElevationPort(std::shared_ptr<plugins::ProcessSpawner> spawner);

}  // namespace korvel::runner
