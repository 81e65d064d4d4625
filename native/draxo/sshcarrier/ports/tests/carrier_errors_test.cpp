#include "native/draxo/sshcarrier/ports/carrier_errors.h"

#include "lib/runtime/conn_errors.h"
#include "native/draxo/sshcarrier/conn/ssh_errors.h"
#include "native/draxo/core/wire/code.h"

#include <gtest/gtest.h>

#include <system_error>

namespace korvel::core::ports {
namespace {

using runtime::Error;
using runtime::ErrorKind;

TEST(CarrierErrorsTest, CategoriesTakeTheFirstRuleThatApplies) {
  struct Case {
    Error err;
    std::string category;
  };
  const std::vector<Case> cases{
      {Error::make(ErrorKind::deadlineExceeded), "timeout"},
      {Error::join({draxo::ErrSSHPortSilent(), Error::make(ErrorKind::deadlineExceeded)}), "timeout"},
      {Error::make(ErrorKind::cancelled), "canceled"},
      {runtime::endOfStreamError().wrap("ssh: handshake"), "closed"},
      {runtime::closedError(), "closed"},
      {draxo::ConnectionRefused.err().wrap("session"), "protocol_9"},
      {Error::make(ErrorKind::ioTimeout), "timeout"},
      {Error::fromOs(std::make_error_code(std::errc::connection_refused)), "socket"},
      {Error::make(ErrorKind::refused, "dial tcp 192.0.2.1:22: connection refused"), "socket"},
      {Error::make(ErrorKind::noSuchHost), "socket"},
      {Error::make(ErrorKind::other, "ssh: host key mismatch"), "ssh_setup"},
  };
  for (const auto& c : cases) EXPECT_EQ(carrierCategory(c.err), c.category) << c.err.message();
}

TEST(CarrierErrorsTest, TerminalErrorsPassAndOthersBecomeRetryable) {
  for (auto code : {draxo::PolicyDenied, draxo::AuthorizationExpired, draxo::AccessRevoked}) {
    const Error terminal = code.err().wrap("hello");
    EXPECT_TRUE(isTerminalCarrierError(terminal));
    EXPECT_TRUE(carrierError(terminal).sameAs(terminal));
  }
  const Error refused = Error::make(ErrorKind::refused, "connection refused");
  const Error retry = carrierError(refused);
  EXPECT_EQ(retry.message(), "DRAXO_RETRY_NETWORK:socket");
  EXPECT_TRUE(runtime::is(retry, refused));
  EXPECT_FALSE(isTerminalCarrierError(draxo::LimitExceeded.err()));
  EXPECT_EQ(carrierError(draxo::LimitExceeded.err()).message(), "DRAXO_RETRY_NETWORK:protocol_7");
  EXPECT_FALSE(carrierError(Error{}));
}

TEST(CarrierErrorsTest, TheSSHCutSaysHowThePortBehaved) {
  const Error deadline = Error::make(ErrorKind::deadlineExceeded);
  EXPECT_EQ(sshCutSuffix(Error::join({draxo::ErrSSHPortSilent(), deadline})), "; ssh_cut: silent");
  EXPECT_EQ(sshCutSuffix(carrierError(Error::join({draxo::ErrSSHAnsweredThenSilent(), deadline}))),
            "; ssh_cut: answered");
  EXPECT_EQ(sshCutSuffix(deadline), "");
}

TEST(CarrierErrorsTest, ProtocolTwosReasons) {
  EXPECT_EQ(ErrDraxo2Unsupported().message(), "draxo2: node does not offer DRAXO/2");
  EXPECT_EQ(draxo2Reason(ErrDraxo2Unsupported().wrap("dial")), "node has no DRAXO/2");
  EXPECT_EQ(draxo2Reason(Error::make(ErrorKind::deadlineExceeded)), "DRAXO/2 unavailable: timeout");
}

}  // namespace
}  // namespace korvel::core::ports
