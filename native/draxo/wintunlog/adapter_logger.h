#pragma once

#include "native/draxo/wintunlog/standard_log.h"
#include "platform/wintun/adapter_library.h"

#include <memory>

namespace korvel::core::wintunlog {

// The adapter library's logger, writing into the standard log: each message becomes one
// WriteWithTimestamp call on the log's output when that output offers it (the tee does),
// with the message followed by a line break; otherwise one line of the standard log with
// its date and time.
platform::wintun::Logger AdapterLogger(std::shared_ptr<StandardLog> log = ProcessStandardLog());

// Installs AdapterLogger() (the process's standard log) as the library's logger.
void HookAdapterLibrary(platform::wintun::AdapterLibrary& library);

}  // namespace korvel::core::wintunlog
