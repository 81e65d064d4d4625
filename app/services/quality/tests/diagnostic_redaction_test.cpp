// The redaction every free text passes before it enters telemetry: the rules one by one as a
// table, then lines in the forms the tunnel core's journal and the runner's bridge log really
// write, with secrets planted in them, none of which may come out.

#include "app/services/quality/diagnostics/diagnostic_redaction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/text/utf8.h"

namespace korvel::app {
namespace {

struct Rule {
  const char* name;
  std::string in;
  std::string out;
};

TEST(DiagnosticRedactionTest, EachRuleReplacesWhatItMatchesAndLeavesTheRest) {
  const std::string run30 = "a1b2c3d4e5f6g7h8i9j0k1l2m3n4o5";
  const std::vector<Rule> rules = {
      {"an address and, later, a bearer value", "mail jo.doe+vpn@mail-host.example.org then Bearer abc.def",
       "mail <email> then Bearer <redacted>"},
      {"bearer in any case, the word kept", "authorization: bEaReR   eyJ0eXAi.x", "authorization: bEaReR <redacted>"},
      {"an assignment with a colon is written back with =", "Password: hunter2 ok", "Password=<redacted> ok"},
      {"each secret word", "token=a key = b secret:c", "token=<redacted> key=<redacted> secret=<redacted>"},
      {"a snake_case name ending in a secret word", "access_token=rt-1 refresh_token: x", "access_token=<redacted> refresh_token=<redacted>"},
      {"a quoted name", R"({"password":"hunter2"})", R"({"password=<redacted>)"},
      {"a secret word inside another word is no assignment", "monkey=banana keyboard: qwerty", "monkey=banana keyboard: qwerty"},
      {"a key-like run of 30", "id " + run30 + " end", "id <redacted> end"},
      {"30 letters only stay", "id abcdefghijabcdefghijabcdefghij end", "id abcdefghijabcdefghijabcdefghij end"},
      {"30 digits only stay", "id 123456789012345678901234567890 end", "id 123456789012345678901234567890 end"},
      {"a key-like run of 23 stays", "id " + run30.substr(0, 23) + " end", "id " + run30.substr(0, 23) + " end"},
      {"an IPv4 address", "dial 203.0.113.7:443 failed", "dial <ip>:443 failed"},
      {"IPv6 addresses", "via 2001:db8:85a3::8a2e:370:7334 and [fe80::1%eth0]:22 and ::1",
       "via <ip> and [<ip>]:22 and <ip>"},
      {"a full IPv6 address", "peer 2001:0db8:0000:0000:0000:ff00:0042:8329 up", "peer <ip> up"},
      {"clock readings and scoped names are no address", "12-29 18:20:11 std::string Engine::start",
       "12-29 18:20:11 std::string Engine::start"},
      {"home folders lose their user name",
       R"(C:\Users\alice\AppData\Local\KorvelVPN and /home/bob/.config/korvel and /Users/carol/Library)",
       R"(C:\Users\<user>\AppData\Local\KorvelVPN and /home/<user>/.config/korvel and /Users/<user>/Library)"},
      {"other folders stay", R"(C:\Program Files\KorvelVPN\vpn /var/lib/korvel)", R"(C:\Program Files\KorvelVPN\vpn /var/lib/korvel)"},
      {"plain text stays", "carrier ready, protocol DRAXO/1", "carrier ready, protocol DRAXO/1"},
      {"empty stays empty", "", ""},
  };
  for (const Rule& rule : rules) EXPECT_EQ(scrubDiagnosticText(rule.in), rule.out) << rule.name;
}

TEST(DiagnosticRedactionTest, TheCleanerMasksUrlsAndAddressesAndCutsByCharacters) {
  const std::vector<Rule> rules = {
      {"a URL and an address", "GET https://api.korvelvpn.test/api/services?x=1 from 10.1.2.3 failed",
       "GET <url> from <ip> failed"},
      {"plain http too, up to the blank", "see http://a.test/x<y> now", "see <url><y> now"},
      {"a scrubbed e-mail before the URL rule", "user a@b.io at http://h.test", "user <email> at <url>"},
      {"a URL with an address is one URL", "probe http://10.0.0.1:8080/x failed", "probe <url> failed"},
  };
  for (const Rule& rule : rules) EXPECT_EQ(diagnosticText(rule.in), rule.out) << rule.name;

  EXPECT_EQ(diagnosticText(std::string(1500, 'x')).size(), 1000u) << "the default limit";
  EXPECT_EQ(diagnosticText(std::string(1500, 'x'), 120).size(), 120u);
  const std::string arabic = "\xd8\xa7\xd8\xaa\xd8\xb5\xd8\xa7\xd9\x84";  // five letters, two bytes each
  EXPECT_EQ(diagnosticText(arabic, 3), text::firstCodePoints(arabic, 3)) << "never inside a character";
  EXPECT_EQ(diagnosticValueText(json::Json()), "") << "none is the empty text";
  EXPECT_EQ(diagnosticValueText(json::Json(42)), "42");
  EXPECT_EQ(diagnosticValueText(json::Json("mail a@b.io")), "mail <email>");
}

TEST(DiagnosticRedactionTest, ALongTextIsRedactedThroughoutWithoutExhaustingTheStack) {
  const std::string letters(20000, 'x');
  EXPECT_EQ(scrubDiagnosticText(letters + " Bearer abc1\nmail a@b.io"), letters + " Bearer <redacted>\nmail <email>");
  std::string key;
  for (int i = 0; i < 10000; ++i) key += "a1";
  const std::string scrubbed = scrubDiagnosticText("k " + key + " end");
  EXPECT_EQ(scrubbed.find("a1a1"), std::string::npos) << "every part of a long key goes";
  EXPECT_TRUE(scrubbed.starts_with("k <redacted>")) << scrubbed.substr(0, 40);
  EXPECT_TRUE(scrubbed.ends_with("<redacted> end"));
  const std::string blankless = std::string(300, 'x') + ":" + key.substr(0, 400) + ":" + std::string(300, 'y');
  EXPECT_EQ(scrubDiagnosticText(blankless), std::string(300, 'x') + ":<redacted>:" + std::string(300, 'y'))
      << "a text without blanks is never cut inside a key";
  EXPECT_EQ(scrubDiagnosticText(std::string(503, 'x') + " Bearer abc1 tail"), std::string(503, 'x') + " Bearer <redacted> tail")
      << "a bearer word stays with its value where the text is cut";
}

// Journal lines in the forms the code writes them (the core's journal entries are
// "MM-DD HH:MM:SS text"; the bridge log's lines "[%6lu ms] text"), each with secrets planted
// where that line carries outside text.
TEST(DiagnosticRedactionTest, NoPlantedSecretLeavesARealJournalLine) {
  const std::string token = "eyJhbGciOiJIUzI1NiJ9.eyJjbGllbnRfaWQiOjEwMDF9.Q2xpZW50U2lnbmF0dXJlMTIz";
  const std::string privateKey = "mK3vQ9x2LrT8uW1yZ4bN7cD0eF5gH6jA2sP9qR3tUvw=";
  const std::string fingerprint = "ZkAslGjFiUHdGf/WUL8rQvkib4PTvQatUV0OUQSncCA";
  const std::string secrets[] = {token,          privateKey,     fingerprint,  "jo.doe@mail.example", "203.0.113.7",
                                 "198.51.100.20", "192.168.1.1",  "2001:db8:5::17", "alice",            "hunter2",
                                 "s3cr3t-Pass"};
  const std::vector<std::string> lines = {
      // The core's journal.
      "12-29 18:20:11 carrier ready, protocol DRAXO/1",
      "12-29 18:20:12 carriers 2 pool carrier tcp 203.0.113.7:443 [2001:db8:5::17]:443, dropped 0",
      "12-29 18:20:13 ssh: host key ssh-ed25519 SHA256:" + fingerprint + " does not match the pinned key SHA256:" +
          fingerprint,
      "12-29 18:20:14 ssh: public key SHA256:" + fingerprint + " refused for user \"jo.doe@mail.example\"",
      "12-29 18:20:15 app routes: C:\\Users\\alice\\AppData\\Local\\KorvelVPN\\routes.json: access denied",
      "12-29 18:20:16 wintun: Failed to create adapter: PrivateKey = " + privateKey,
      "12-29 18:20:17 carrier retry closed: profile exchange kept failing temporarily (Authorization: Bearer " +
          token + ")",
      // The runner's bridge log.
      "[  1204 ms] step3: removed the carrier route an earlier run left (198.51.100.20)",
      "[     0 ms] startup: recovered missing IPv4 default gateway route (192.168.1.1) from interface configuration",
      "[    17 ms] ERROR: DRAXO start failed: profile rejected: {\"token\":\"" + token + "\",\"password\":\"hunter2\"}",
      "[    22 ms] ERROR: refusing to run /home/alice/.local/share/korvel/xray: its folder can be changed by users who "
      "are not administrators",
      "[    31 ms] WARNING: cannot remove legacy C:\\Temp\\KorvelVPN.conf: secret=s3cr3t-Pass access denied",
  };
  for (const std::string& line : lines) {
    const std::string scrubbed = scrubDiagnosticText(line);
    const std::string cleaned = diagnosticText(line, 3000);
    for (const std::string& secret : secrets) {
      EXPECT_EQ(scrubbed.find(secret), std::string::npos) << secret << " left in: " << scrubbed;
      EXPECT_EQ(cleaned.find(secret), std::string::npos) << secret << " left in: " << cleaned;
    }
  }
  EXPECT_EQ(scrubDiagnosticText(lines[0]), lines[0]) << "a line without secrets is kept whole";
  EXPECT_EQ(scrubDiagnosticText(lines[7]), "[  1204 ms] step3: removed the carrier route an earlier run left (<ip>)");
}

}  // namespace
}  // namespace korvel::app
