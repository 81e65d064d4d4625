#include "native/draxo/stages/dials/dial_failure_reason.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <system_error>

#include "lib/runtime/conn_errors.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/stages/dials/carrier_retry_error.h"

namespace korvel::core::stages {
namespace {

using runtime::Error;
using runtime::ErrorKind;

Error os(int code) { return Error::fromOs(std::error_code(code, std::generic_category())); }
Error code(std::uint16_t n) { return draxo::Code(n).err(); }

struct ReasonCase {
  std::string name;
  std::function<Error()> error;
  DialFailureReason reason;
};

class DialFailureReasonTest : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(DialFailureReasonTest, Classifies) {
  const ReasonCase& c = GetParam();
  const Error err = c.error();
  EXPECT_EQ(dialReasonName(dialFailureReason(err)), dialReasonName(c.reason)) << err;
}

const ReasonCase kReasonCases[] = {
    {"Cancelled", [] { return Error::make(ErrorKind::cancelled); }, DialFailureReason::Canceled},
    {"CancelledWithACode", [] { return Error::join({code(9), Error::make(ErrorKind::cancelled)}); },
     DialFailureReason::Canceled},
    {"CancelledAroundACode", [] { return Error::wrapping(code(15), "open aborted", ErrorKind::cancelled); },
     DialFailureReason::Canceled},
    {"Deadline", [] { return Error::make(ErrorKind::deadlineExceeded).wrap("dial"); }, DialFailureReason::Timeout},
    {"DeadlineBeforeACode", [] { return Error::join({code(9), Error::make(ErrorKind::deadlineExceeded)}); },
     DialFailureReason::Timeout},
    {"Code1", [] { return code(1); }, DialFailureReason::Protocol},
    {"Code2", [] { return code(2); }, DialFailureReason::Protocol},
    {"Code3", [] { return code(3); }, DialFailureReason::Protocol},
    {"Code4", [] { return code(4); }, DialFailureReason::Policy},
    {"Code5", [] { return code(5); }, DialFailureReason::Expired},
    {"Code6", [] { return code(6); }, DialFailureReason::Revoked},
    {"Code7", [] { return code(7); }, DialFailureReason::Limit},
    {"Code8", [] { return code(8); }, DialFailureReason::Timeout},
    {"Code9", [] { return code(9).wrap("open 10.0.0.1:443"); }, DialFailureReason::Refused},
    {"Code10", [] { return code(10); }, DialFailureReason::Unreachable},
    {"Code11", [] { return code(11); }, DialFailureReason::DNS},
    {"Code12", [] { return code(12); }, DialFailureReason::Timeout},
    {"Code13", [] { return code(13); }, DialFailureReason::Canceled},
    {"Code14", [] { return code(14); }, DialFailureReason::Carrier},
    {"Code15", [] { return code(15); }, DialFailureReason::Internal},
    {"CodeWithItsOwnText", [] { return draxo::codeErrorWithText(draxo::Code(7), "too many flows"); },
     DialFailureReason::Limit},
    {"Code0", [] { return code(0); }, DialFailureReason::Other},
    {"Code16", [] { return code(16); }, DialFailureReason::Other},
    {"Code16ThenEndOfStream", [] { return Error::join({code(16), runtime::endOfStreamError()}); },
     DialFailureReason::Carrier},
    // Only the first code counts: code 0 goes on to the later checks, not to the inner code.
    {"FirstCodeIsExamined", [] { return Error::wrapping(Error::join({code(0), code(9)}), "x"); },
     DialFailureReason::Other},
    {"CodeBeforeAnIOTimeout", [] { return Error::join({runtime::deadlineError(), code(9)}); },
     DialFailureReason::Refused},
    {"IOTimeout", [] { return runtime::deadlineError(); }, DialFailureReason::Timeout},
    {"OsTimeout", [] { return os(ETIMEDOUT); }, DialFailureReason::Timeout},
    {"Refused", [] { return runtime::socketError(std::error_code(ECONNREFUSED, std::generic_category()), "connect"); },
     DialFailureReason::Refused},
    {"NetworkUnreachable", [] { return os(ENETUNREACH); }, DialFailureReason::Unreachable},
    {"NoRouteToHost", [] { return os(EHOSTUNREACH); }, DialFailureReason::Unreachable},
    {"Reset", [] { return os(ECONNRESET); }, DialFailureReason::Carrier},
    {"BrokenPipe", [] { return os(EPIPE); }, DialFailureReason::Carrier},
    {"Closed", [] { return runtime::closedError().wrap("write"); }, DialFailureReason::Carrier},
    {"EndOfStream", [] { return runtime::endOfStreamError(); }, DialFailureReason::Carrier},
    {"UnexpectedEnd", [] { return Error::make(ErrorKind::unexpectedEnd); }, DialFailureReason::Carrier},
    {"RetryableCarrier",
     [] { return retryableCarrierError(Error::make(ErrorKind::other, "ssh: handshake failed"), "ssh_setup"); },
     DialFailureReason::Carrier},
    {"RetryableCarrierAroundACode", [] { return retryableCarrierError(code(9), "protocol_9"); },
     DialFailureReason::Refused},
    {"RetryableCarrierAroundARefusal", [] { return retryableCarrierError(os(ECONNREFUSED), "socket"); },
     DialFailureReason::Refused},
    {"NoSuchHost", [] { return Error::make(ErrorKind::noSuchHost); }, DialFailureReason::Other},
    {"Other", [] { return Error::make(ErrorKind::other, "something else"); }, DialFailureReason::Other},
};

INSTANTIATE_TEST_SUITE_P(Reasons, DialFailureReasonTest, ::testing::ValuesIn(kReasonCases),
                         [](const auto& info) { return info.param.name; });

TEST(DialReasonNamesTest, InIndexOrder) {
  EXPECT_EQ(dialReasonNames.size(), 13u);
  EXPECT_EQ(dialReasonName(DialFailureReason::Timeout), "timeout");
  EXPECT_EQ(dialReasonName(DialFailureReason::DNS), "dns");
  EXPECT_EQ(dialReasonName(DialFailureReason::Carrier), "carrier");
  EXPECT_EQ(dialReasonName(DialFailureReason::Other), "other");
  EXPECT_EQ(dialReasonNames[9], "unreachable");
}

TEST(CarrierRetryErrorTest, ReadsAsItsCategoryAndUnwrapsToItsCause) {
  const Error cause = draxo::Code(8).err().wrap("ssh dial");
  const Error err = retryableCarrierError(cause, "protocol_8");
  EXPECT_EQ(err.message(), "DRAXO_RETRY_NETWORK:protocol_8");
  ASSERT_TRUE(retryableCarrierFailure(err));
  EXPECT_EQ(retryableCarrierFailure(err)->category, "protocol_8");
  EXPECT_TRUE(runtime::is(err, cause));
  ASSERT_TRUE(draxo::codeOf(err));
  EXPECT_EQ(draxo::codeOf(err)->value(), 8);
  EXPECT_EQ(err.kind(), cause.kind());
  // Wrapped again by a caller, it stays recognisable.
  EXPECT_TRUE(retryableCarrierFailure(err.wrap("slot 0")));
  EXPECT_FALSE(retryableCarrierFailure(cause));
  EXPECT_FALSE(retryableCarrierError(Error(), "timeout"));
}

TEST(CarrierRetryErrorTest, KeepsTheCauseOSCode) {
  const Error err = retryableCarrierError(os(ECONNRESET), "socket");
  EXPECT_EQ(err.osCode().value(), ECONNRESET);
  EXPECT_TRUE(runtime::is(err, ErrorKind::reset));
}

}  // namespace
}  // namespace korvel::core::stages
