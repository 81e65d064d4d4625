#pragma once

#include "native/draxo/wintunlog/standard_log.h"
#include "native/draxo/wintunlog/tee.h"

#include <memory>

namespace korvel::core::wintunlog {

// The process's tee: on the first call it makes the process's standard log the tagged
// log's sink (UseStandardLog), creates the tee in front of the log's present output and
// makes the tee the output; later calls answer the same tee. The engine calls it before
// its first adapter creation, so from the first engine start everything the standard log
// writes passes through the tee.
std::shared_ptr<Tee> Install();

// One tee in front of this log's present output, made its output (what Install does once
// for the process's log).
std::shared_ptr<Tee> InstallOn(StandardLog& log);

}  // namespace korvel::core::wintunlog
