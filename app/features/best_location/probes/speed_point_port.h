#pragma once

// The accepted port of a speed-test point lives with the lease code.
#include "app/services/speed_test/speed_point_port.h"
