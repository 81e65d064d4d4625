#include <gtest/gtest.h>

#include <string>

#include "lib/runtime/conn_errors.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/wire/protocol_error.h"

namespace korvel::core::draxo2 {
namespace {

struct CategoryCase {
  std::string name;
  runtime::Error err;
  std::string want;
};

TEST(ErrCategory, NamesTheCauseOfACarrierLoss) {
  const CategoryCase cases[] = {
      {"no error", runtime::Error{}, "none"},
      {"remote end", runtime::endOfStreamError(), "closed"},
      {"local close", runtime::closedError(), "closed"},
      {"wrapped close", runtime::closedError().wrap("read carrier 3"), "closed"},
      {"protocol", ErrProtocol(), "protocol"},
      {"protocol with detail", protocolErrorWith("ack beyond what was sent"), "protocol"},
      {"retired", errRetired(), "retired"},
      {"read deadline", runtime::deadlineError(), "timeout"},
      {"connect time-out", runtime::Error::make(runtime::ErrorKind::ioTimeout, "dial tcp: i/o timeout"), "timeout"},
      {"reset", runtime::Error::make(runtime::ErrorKind::reset), "io"},
      {"other", runtime::Error::make(runtime::ErrorKind::other, "disk on fire"), "io"},
  };
  for (const auto& c : cases) EXPECT_EQ(errCategory(c.err), c.want) << c.name;
}

}  // namespace
}  // namespace korvel::core::draxo2
