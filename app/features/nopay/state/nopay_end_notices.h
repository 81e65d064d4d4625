#pragma once

// The end notices live in app/features/nopay/notices/.
#include "app/features/nopay/notices/nopay_end_notices.h"
