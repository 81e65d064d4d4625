#pragma once

#include "lib/runtime/result.h"
#include "lib/ssh/public_key.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvel::ssh {

// One line of an authorized_keys file (sshd(8) format):
//   [options] keytype base64-blob [comment]
// Options are comma-separated, each a name or name="value" where the quoted value may hold
// spaces, commas and \" escapes.
struct AuthorizedKey {
  std::vector<std::string> options;  // as written, quotes included
  PublicKey key;
  std::string comment;
};

// Parses one line. Errors (SSH badKey): an empty or comment line, unbalanced quotes, a
// key type that is not supported, base64 that does not decode, a blob that does not
// parse or whose type differs from the line's.
runtime::Result<AuthorizedKey> parseAuthorizedKey(std::string_view line);

// Every key of a file's text; blank lines and lines starting with '#' are skipped. The
// first bad line fails the whole text, its line number in the message.
runtime::Result<std::vector<AuthorizedKey>> parseAuthorizedKeys(std::string_view text);

// A text that must hold exactly one key ("keytype base64 [comment]", options allowed),
// as a pinned host key or a credential is given.
runtime::Result<PublicKey> parseSingleKey(std::string_view text);

}  // namespace korvel::ssh
