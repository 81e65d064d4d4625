#pragma once

// NopayBoot: the free test drive's start-up hook. The first call installs the test drive's
// start-up services; until they exist it only marks itself installed. Later calls do
// nothing.

#include "app/utils/install_once.h"

namespace korvel::app {

class NopayBoot : public InstallOnce<NopayBoot> {};

}  // namespace korvel::app
