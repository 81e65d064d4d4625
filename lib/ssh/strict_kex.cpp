/*
 * Builds the error for a message that strict key exchange forbids, with the message's name and
 * decimal number in its text.
 */
#include "lib/ssh/strict_kex.h"

#include "lib/ssh/message_numbers.h"
#include "lib/ssh/ssh_error.h"

#include <string>

namespace korvel::ssh {

runtime::Error strictKexViolationError(std::uint8_t number) {
  return sshError(SshErrorKind::strictKexViolation, "ssh: strict key exchange: " + std::string(messageName(number)) +
                                                        " (" + std::to_string(number) +
                                                        ") during the initial key exchange");
}

}  // namespace korvel::ssh
