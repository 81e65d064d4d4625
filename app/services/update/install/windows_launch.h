#pragma once

// windowsLaunch: how a downloaded installer is started on Windows: silently, elevated, with
// the switches that let it close and restart the applications holding its files. The path
// travels only in the variable "KORVEL_UPDATE_SETUP", never inside a command text, so no
// path needs quoting.
//
//   UpdateLaunch l = windowsLaunch("C:\\Users\\a\\AppData\\Roaming\\KorvelVPN\\updates\\x.exe");
//   l.environment.at("KORVEL_UPDATE_SETUP");   // the path
//   installerSwitches();                        // "/VERYSILENT /SUPPRESSMSGBOXES ... /LOG"

#include <map>
#include <string>
#include <vector>

namespace korvel::app {

inline constexpr const char* kUpdateSetupVariable = "KORVEL_UPDATE_SETUP";

struct UpdateLaunch {
  std::string executable;
  std::vector<std::string> arguments;
  std::map<std::string, std::string> environment;
  bool operator==(const UpdateLaunch&) const = default;
};

// The installer's switches joined with single spaces.
std::string installerSwitches();
UpdateLaunch windowsLaunch(const std::string& installerPath);

}  // namespace korvel::app
