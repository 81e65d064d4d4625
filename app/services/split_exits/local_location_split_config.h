#pragma once

// The location split configuration kept on this device lives with the other per-device split
// settings.
#include "app/services/split_exits/local_split_storage.h"
