/*
 * Builds the command that starts an installer, with one switch string shared by the PowerShell
 * launch and the runner channel.
 */
#include "app/services/update/install/windows_launch.h"

namespace korvel::app {

std::string installerSwitches() {
  // Must stay free of single quotes, since windowsLaunch places it inside a single-quoted
  // PowerShell string.
  return "/VERYSILENT /SUPPRESSMSGBOXES /NORESTART /CLOSEAPPLICATIONS /RESTARTAPPLICATIONS /SP- /LOG";
}

UpdateLaunch windowsLaunch(const std::string& installerPath) {
  const std::string command = "try { Start-Process -FilePath $env:" + std::string(kUpdateSetupVariable) +
                              " -ArgumentList '" + installerSwitches() +
                              "' -Verb RunAs -ErrorAction Stop; exit 0 } catch { exit 1223 }";
  return UpdateLaunch{
      .executable = "powershell.exe",
      .arguments = {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command", command},
      .environment = {{kUpdateSetupVariable, installerPath}},
  };
}

}  // namespace korvel::app
