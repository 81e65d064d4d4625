// The client's errors: which refusals are final for the session, and the lost session.

#include "native/draxo/core/draxo2/client/client_errors.h"

#include "native/draxo/core/draxo2/handshake/session_error.h"
#include "native/draxo/core/wire/code.h"

#include <gtest/gtest.h>

namespace korvel::core::draxo2 {
namespace {

using runtime::Error;
using runtime::ErrorKind;

TEST(ClientErrorsTest, OnlyRefusalsOfTheDeviceAreTerminal) {
  struct Case {
    const char* name;
    Error err;
    bool terminal;
  };
  const Case cases[] = {
      {"policy denied", draxo::PolicyDenied.err(), true},
      {"authorization expired", draxo::AuthorizationExpired.err(), true},
      {"access revoked", draxo::AccessRevoked.err(), true},
      {"wrapped", draxo::AccessRevoked.err().wrap("draxo2: start"), true},
      {"re-worded", draxo::codeErrorWithText(draxo::PolicyDenied, "port not allowed"), true},
      {"joined after another error", Error::join({Error::make(ErrorKind::reset), draxo::PolicyDenied.err()}), true},
      {"protocol error", draxo::ProtocolError.err(), false},
      {"limit exceeded", draxo::LimitExceeded.err(), false},
      {"cancelled code", draxo::Cancelled.err(), false},
      // The node's session error carries its own code, not a reason of the device.
      {"session error 4", SessionError{draxo::PolicyDenied}.err(), false},
      {"session lost", ErrSessionLost(), false},
      {"no code", Error::make(ErrorKind::refused), false},
      {"no error", Error(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(terminal(c.err), c.terminal);
  }
}

TEST(ClientErrorsTest, ALostSessionIsOneErrorFoundThroughWrappers) {
  EXPECT_EQ(ErrSessionLost().message(), "draxo2: session lost on the node");
  EXPECT_TRUE(runtime::is(ErrSessionLost().wrap("join"), ErrSessionLost()));
  EXPECT_FALSE(runtime::is(Error::make(ErrorKind::other, "draxo2: session lost on the node"), ErrSessionLost()));
}

}  // namespace
}  // namespace korvel::core::draxo2
