// Which failed flow dials the hybrid pool retries on the other engine, rule by rule.

#include "native/draxo/pools/hybrid/hybrid_retry.h"

#include "lib/runtime/conn_errors.h"
#include "native/draxo/core/draxo2/client/client2.h"
#include "native/draxo/core/draxo2/client/client_errors.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/pools/pool_errors.h"

#include <gtest/gtest.h>

namespace korvel::core::pools {
namespace {

using runtime::Error;
using runtime::ErrorKind;

Error code(std::uint16_t value) { return draxo::Code(value).err(); }

struct RetryCase {
  const char* name;
  Error err;
  std::uint32_t streak;
  bool timedOut;
  bool available;
  bool retry;
};

TEST(HybridRetryableOnPeer, RulesInOrder) {
  const Error refused = Error::make(ErrorKind::refused, "connection refused");
  const RetryCase cases[] = {
      // Rule 1: never for no error, terminal refusals and code 4, whatever else holds.
      {"no error", Error(), 9, true, false, false},
      {"code 4 even when timed out", code(4), 9, true, true, false},
      {"code 5 with the engine gone", code(5), 9, false, false, false},
      {"code 6", code(6), 9, false, true, false},
      {"code 4 wrapped", code(4).wrap("open"), 9, false, true, false},
      // Rule 2: a capped primary that ran out, or an engine that went away.
      {"primary timed out", refused, 0, true, true, true},
      {"engine gone", refused, 0, false, false, true},
      // Rule 3: failures another engine can cure, on the first failure.
      {"closed carrier", runtime::closedError(), 0, false, true, true},
      {"code 7: no room", code(7), 0, false, true, true},
      {"code 14: draining", code(14), 0, false, true, true},
      {"session lost on the node", draxo2::ErrSessionLost(), 0, false, true, true},
      {"node without protocol 2", ErrUnsupported(), 0, false, true, true},
      {"every carrier down", draxo2::ErrAllCarriersDown(), 0, false, true, true},
      {"code 8: connect time-out", code(8), 0, false, true, true},
      {"code 11: DNS failure", code(11), 0, false, true, true},
      {"code 12: idle time-out", code(12), 0, false, true, true},
      {"code 15: internal error", code(15), 0, false, true, true},
      {"end of stream", runtime::endOfStreamError(), 0, false, true, true},
      {"unexpected end of stream", Error::make(ErrorKind::unexpectedEnd), 0, false, true, true},
      // Rule 4: refused by the destination, only after 8 in a row.
      {"code 9 at 7", code(9), 7, false, true, false},
      {"code 9 at 8", code(9), 8, false, true, true},
      // Rule 5: anything else after 3 in a row.
      {"code 10 at 2", code(10), 2, false, true, false},
      {"code 10 at 3", code(10), 3, false, true, true},
      {"code 3 at 1", code(3), 1, false, true, false},
      {"a socket failure at 3", refused, 3, false, true, true},
  };
  for (const RetryCase& c : cases) {
    EXPECT_EQ(hybridRetryableOnPeer(c.err, c.streak, c.timedOut, c.available), c.retry) << c.name;
  }
}

}  // namespace
}  // namespace korvel::core::pools
