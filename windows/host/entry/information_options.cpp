#include "windows/host/entry/information_options.h"

#include <algorithm>

namespace korvel::runner {

std::string ProgramUsage() {
  return "usage: korvel_vpn [--headless] [--korvel-login] [--television] [LINK]\n"
         "       korvel_vpn --help | --version | --register-links\n"
         "Starts KorvelVPN, or hands LINK to the instance that already runs in this session.\n"
         "  --headless      no window on screen (Qt's offscreen platform); also without a display\n"
         "  --korvel-login  the start at login: the window stays hidden\n"
         "  --television    the TV mode\n"
         "  LINK            a link for the app (korvelvpn:...); a running instance takes it over\n"
         "  -h, --help      print this help and exit\n"
         "  --version       print the version and exit\n"
         "  --register-links  make this program the desktop's handler of korvelvpn: links (an entry\n"
         "                  in the user's applications folder) and exit\n"
         "Qt's own options (-platform NAME, ...) go to Qt. Other arguments go to the app unchanged.\n"
         "Environment:\n"
         "  KORVEL_LOG_LEVEL        debug, info (the default), warning or error\n"
         "  KORVEL_DATA_DIR         the folder of the app library and its assets (default: data/ beside\n"
         "                          the program)\n"
         "  XDG_RUNTIME_DIR         the folder of the single-instance lock and the control socket\n"
         "                          (unset or no folder: /tmp/korvelvpn-<uid>)\n"
         "  KORVEL_LINUX_IP_HELPER  1: change the real routes (only in a network namespace made for it)\n"
         "  KORVEL_BACKEND_ADDRESS  host:port every backend host connects to\n"
         "  KORVEL_BACKEND_CA_FILE  a certificate authority to trust besides the system's (read only by\n"
         "                          test builds, configured with KORVEL_TEST_ENDPOINTS)\n";
}

std::optional<int> AnswerInformationOption(const std::vector<std::string>& arguments, std::string_view version,
                                           std::ostream& out) {
  const auto given = [&arguments](std::initializer_list<std::string_view> names) {
    return std::any_of(arguments.begin(), arguments.end(), [names](const std::string& argument) {
      return std::find(names.begin(), names.end(), argument) != names.end();
    });
  };
  if (given({"--help", "-h"})) {
    out << ProgramUsage();
    return 0;
  }
  if (given({"--version"})) {
    out << "korvel_vpn " << version << "\n";
    return 0;
  }
  return std::nullopt;
}

}  // namespace korvel::runner
