#pragma once

// Service dates live with the app's utilities (app/utils/dates/service_dates.h); this header
// stays for the includes that still name this place.

#include "app/utils/dates/service_dates.h"
