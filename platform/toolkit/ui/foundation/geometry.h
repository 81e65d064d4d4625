#pragma once

// All the geometry value types at once, for code that uses many of them.
#include "platform/toolkit/ui/foundation/alignment.h"
#include "platform/toolkit/ui/foundation/axis.h"
#include "platform/toolkit/ui/foundation/edge_insets.h"
#include "platform/toolkit/ui/foundation/lerp.h"
#include "platform/toolkit/ui/foundation/offset.h"
#include "platform/toolkit/ui/foundation/radius.h"
#include "platform/toolkit/ui/foundation/rect.h"
#include "platform/toolkit/ui/foundation/rrect.h"
#include "platform/toolkit/ui/foundation/size.h"
#include "platform/toolkit/ui/foundation/text_direction.h"
#include "platform/toolkit/ui/foundation/transform.h"
