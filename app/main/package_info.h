#pragma once

// The app's package information as the build gives it: the version (the project's) and the
// build number (the build setting KORVEL_BUILD_NUMBER; empty when the build names none).

#include "app/services/api/client_identity.h"

namespace korvel::app {

PackageInfo appPackageInfo();

}  // namespace korvel::app
