/*
 * Checks the authorized_keys parser on single lines, on whole files and on text that must hold
 * exactly one key. The cases share one Ed25519 blob, whose parsed key must equal the one built
 * from sequenceBytes(32).
 */
#include "lib/ssh/authorized_keys.h"

#include "lib/ssh/ssh_error.h"
#include "lib/ssh/tests/test_bytes.h"

#include <gtest/gtest.h>

namespace korvel::ssh {
namespace {

const std::string kBlob = "AAAAC3NzaC1lZDI1NTE5AAAAIAABAgMEBQYHCAkKCwwNDg8QERITFBUWFxgZGhscHR4f";

struct LineCase {
  std::string line;
  // Expected in written order with quotes and backslashes kept. A comma inside quotes does not
  // split: the command option holding "a, b" stays one entry.
  std::vector<std::string> options;
  std::string comment;
};

TEST(AuthorizedKeysTest, ParsesOptionsKeyAndComment) {
  const LineCase cases[] = {
      {"ssh-ed25519 " + kBlob, {}, ""},
      {"ssh-ed25519 " + kBlob + " user@host", {}, "user@host"},
      {"  ssh-ed25519\t" + kBlob + " a comment with spaces \r", {}, "a comment with spaces"},
      {"restrict ssh-ed25519 " + kBlob + " c", {"restrict"}, "c"},
      {"no-pty,command=\"/bin/echo a, b \\\"c\\\"\" ssh-ed25519 " + kBlob,
       {"no-pty", "command=\"/bin/echo a, b \\\"c\\\"\""},
       ""},
      {"from=\"10.0.0.0/8,::1\",no-agent-forwarding ssh-ed25519 " + kBlob + " x",
       {"from=\"10.0.0.0/8,::1\"", "no-agent-forwarding"},
       "x"},
  };
  const PublicKey expected = PublicKey::ed25519(testing::sequenceBytes(32));
  for (const auto& c : cases) {
    auto entry = parseAuthorizedKey(c.line);
    ASSERT_TRUE(entry) << c.line << ": " << entry.error();
    EXPECT_EQ(entry->key, expected) << c.line;
    EXPECT_EQ(entry->options, c.options) << c.line;
    EXPECT_EQ(entry->comment, c.comment) << c.line;
  }
}

TEST(AuthorizedKeysTest, RefusesBadLines) {
  // Cutting four characters removes one whole base64 group, so that text still decodes but the
  // blob is three bytes short. The unterminated quote swallows the rest of its line, leaving no
  // key to find.
  const std::string cases[] = {
      "",
      "# ssh-ed25519 " + kBlob,
      "ssh-ed25519",
      "ssh-dss " + kBlob,
      "ssh-ed25519 not*base64",
      "ssh-rsa " + kBlob,  // the blob says ssh-ed25519
      "ssh-ed25519 " + kBlob.substr(0, kBlob.size() - 4),
      "command=\"unterminated ssh-ed25519 " + kBlob,
      ",no-pty ssh-ed25519 " + kBlob,
  };
  for (const auto& line : cases) {
    auto entry = parseAuthorizedKey(line);
    EXPECT_FALSE(entry) << line;
    EXPECT_TRUE(isSsh(entry.error(), SshErrorKind::badKey)) << line;
  }
}

TEST(AuthorizedKeysTest, FileSkipsBlankAndCommentLinesAndNamesTheBadLine) {
  auto keys = parseAuthorizedKeys("# keys\n\nssh-ed25519 " + kBlob + " one\n   \nssh-ed25519 " + kBlob + " two\n");
  ASSERT_TRUE(keys);
  ASSERT_EQ(keys->size(), 2u);
  EXPECT_EQ((*keys)[1].comment, "two");

  // One bad line fails the whole text, and the message counts lines from 1.
  auto bad = parseAuthorizedKeys("ssh-ed25519 " + kBlob + "\nssh-ed25519 ???\n");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().message().find("line 2"), std::string::npos) << bad.error();
}

TEST(AuthorizedKeysTest, SingleKeyWantsExactlyOne) {
  EXPECT_TRUE(parseSingleKey("ssh-ed25519 " + kBlob));
  EXPECT_FALSE(parseSingleKey(""));
  EXPECT_FALSE(parseSingleKey("ssh-ed25519 " + kBlob + "\nssh-ed25519 " + kBlob));
}

}  // namespace
}  // namespace korvel::ssh
