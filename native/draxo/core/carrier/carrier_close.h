#pragma once

#include "lib/runtime/conn.h"
#include "lib/runtime/error.h"
#include "lib/runtime/runtime.h"

#include <memory>

namespace korvel::core::draxo {

// A carrier that can end the whole transport under it at once, reached with
// Conn::as<Aborter>().
class Aborter {
 public:
  virtual void Abort() = 0;

 protected:
  ~Aborter() = default;
};

// Aborts the carrier when it offers Abort, else closes it.
void abortCarrier(runtime::Conn& carrier);

// Closes the carrier in order; a close that takes longer than the graceful close time
// (1 s) is turned into an abort from a timer. Answers the close's error.
runtime::Error closeCarrierGracefully(runtime::Runtime& rt, const std::shared_ptr<runtime::Conn>& carrier);

}  // namespace korvel::core::draxo
