#pragma once

// The tunnel adapter's state as the runner's "adapterState" answer tells it; the type and its
// reading live with the connection check, which judges the adapter by it.

#include "app/services/quality/connection_check/tunnel_adapter_state.h"
