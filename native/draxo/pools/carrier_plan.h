#pragma once

// The carrier plan lives in pools/plan/; this name stays for the files that include it here.
#include "native/draxo/pools/plan/carrier_plan.h"
