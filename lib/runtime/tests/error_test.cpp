#include "lib/runtime/error.h"
#include "lib/runtime/result.h"

#include <asio/error.hpp>
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>

namespace korvel::runtime {
namespace {

TEST(ErrorKinds, TableIsInEnumOrderWithUniqueNames) {
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < std::size(kErrorKinds); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(kErrorKinds[i].kind), i);
    EXPECT_TRUE(names.insert(kErrorKinds[i].name).second) << kErrorKinds[i].name;
    EXPECT_FALSE(kErrorKinds[i].defaultMessage.empty());
  }
  EXPECT_EQ(Error::make(ErrorKind::closed).message(), "use of closed network connection");
}

struct OsCase {
  std::error_code code;
  ErrorKind kind;
};

TEST(ErrorKinds, OsCodesMapToKinds) {
  const OsCase cases[] = {
      {std::error_code(ECONNREFUSED, std::system_category()), ErrorKind::refused},
      {std::error_code(ECONNRESET, std::system_category()), ErrorKind::reset},
      {std::error_code(EPIPE, std::system_category()), ErrorKind::reset},
      {std::error_code(ENETUNREACH, std::system_category()), ErrorKind::unreachable},
      {std::error_code(EHOSTUNREACH, std::system_category()), ErrorKind::unreachable},
      {std::error_code(ETIMEDOUT, std::system_category()), ErrorKind::ioTimeout},
      {std::error_code(EBADF, std::system_category()), ErrorKind::closed},
      {std::make_error_code(std::errc::connection_refused), ErrorKind::refused},
      {asio::error::operation_aborted, ErrorKind::cancelled},
      {asio::error::connection_reset, ErrorKind::reset},
      {asio::error::eof, ErrorKind::endOfStream},
      {asio::error::host_not_found, ErrorKind::noSuchHost},
      {asio::error::already_open, ErrorKind::other},
      {std::error_code(EACCES, std::system_category()), ErrorKind::other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code.message());
    const Error err = Error::fromOs(c.code);
    EXPECT_EQ(err.kind(), c.kind);
    EXPECT_EQ(err.osCode(), c.code);
  }
  // A mapped kind speaks the table's text; an unmapped one keeps the OS text.
  EXPECT_EQ(Error::fromOs(asio::error::eof).message(), "EOF");
  EXPECT_EQ(Error::fromOs(std::error_code(EACCES, std::system_category())).message(),
            std::error_code(EACCES, std::system_category()).message());
}

TEST(Error, NoErrorIsFalseAndStaysNoErrorThroughWrapAndJoin) {
  Error none;
  EXPECT_FALSE(none);
  EXPECT_TRUE(none.ok());
  EXPECT_TRUE(none.wrap("dial").ok());
  EXPECT_TRUE(Error::join({Error(), Error()}).ok());
  EXPECT_FALSE(is(none, ErrorKind::other));
}

TEST(Error, WrapKeepsKindCodeAndDetailAndPrefixesText) {
  struct ProtocolCode {
    int code;
  };
  const Error refused = Error::fromOs(std::error_code(ECONNREFUSED, std::system_category()));
  const Error wrapped = refused.wrap("connect").wrap("dial 10.0.0.1:22");
  EXPECT_EQ(wrapped.message(), "dial 10.0.0.1:22: connect: connection refused");
  EXPECT_EQ(wrapped.kind(), ErrorKind::refused);
  EXPECT_TRUE(is(wrapped, ErrorKind::refused));
  EXPECT_EQ(wrapped.osCode().value(), ECONNREFUSED);
  EXPECT_EQ(as<ProtocolCode>(wrapped), nullptr);

  const Error coded = Error::withDetail(ErrorKind::other, "draxo error 4", ProtocolCode{4});
  const Error reworded = Error::wrapping(coded, "draxo error 4: carrier port is invalid");
  EXPECT_EQ(reworded.message(), "draxo error 4: carrier port is invalid");
  ASSERT_NE(as<ProtocolCode>(reworded), nullptr);
  EXPECT_EQ(as<ProtocolCode>(reworded)->code, 4);
  EXPECT_EQ(Error::wrapping(coded, "retry", ErrorKind::ioTimeout).kind(), ErrorKind::ioTimeout);
}

TEST(Error, JoinIsLooksThroughEveryMember) {
  const Error sentinel = Error::make(ErrorKind::other, "draxo2: protocol violation");
  const Error joined = Error::join({Error::make(ErrorKind::reset).wrap("read"), Error(), sentinel.wrap("frame")});
  EXPECT_EQ(joined.message(), "read: connection reset by peer\nframe: draxo2: protocol violation");
  EXPECT_TRUE(is(joined, ErrorKind::reset));
  EXPECT_TRUE(is(joined, sentinel));
  EXPECT_FALSE(is(joined, Error::make(ErrorKind::other, "draxo2: protocol violation")));  // same text, other value
  EXPECT_FALSE(is(joined, ErrorKind::refused));
  EXPECT_TRUE(is(Error::join({Error::make(ErrorKind::deadlineExceeded)}), ErrorKind::deadlineExceeded));
  EXPECT_TRUE(Error::join({Error::make(ErrorKind::closed), Error::make(ErrorKind::ioTimeout)}).isTimeout());
}

TEST(Result, HoldsValueOrErrorAndNeverSucceedsWithoutValue) {
  Result<int> good = 7;
  ASSERT_TRUE(good);
  EXPECT_EQ(*good, 7);
  EXPECT_TRUE(good.error().ok());

  Result<int> bad = Error::make(ErrorKind::refused);
  EXPECT_FALSE(bad);
  EXPECT_TRUE(is(bad.error(), ErrorKind::refused));
  EXPECT_EQ(bad.valueOr(3), 3);
  EXPECT_THROW((void)bad.value(), std::logic_error);

  Result<std::string> empty = Error();
  EXPECT_FALSE(empty);
  EXPECT_FALSE(empty.error().ok());
}

}  // namespace
}  // namespace korvel::runtime
