#pragma once

// The split's traffic presets are records of the split configuration model; this header keeps
// the split tunnel feature's callers on one include.
#include "app/models/traffic_preset.h"
