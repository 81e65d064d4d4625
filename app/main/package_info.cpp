#include "app/main/package_info.h"

namespace korvel::app {

PackageInfo appPackageInfo() { return PackageInfo{KORVEL_APP_VERSION, KORVEL_APP_BUILD_NUMBER}; }

}  // namespace korvel::app
