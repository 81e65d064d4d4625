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

// Secrets in the shapes they travel in: JSON and quoted values with blanks, the names the
// backend and outside libraries use, header lines, link query fields and URL-encoded fields.
TEST(DiagnosticRedactionTest, SecretsInEveryShapeTheyTravelInAreRedacted) {
  const std::vector<Rule> rules = {
      {"a JSON string value with blanks", R"(login {"user":"jo","password":"correct horse battery staple"} failed)",
       R"(login {"user":"jo","password=<redacted> failed)"},
      {"JSON inside a JSON string", R"(body "{\"token\":\"tk one two\"}" sent)", R"(body "{\"token=<redacted> sent)"},
      {"a double-quoted value", R"(password="my pass word" ok)", "password=<redacted> ok"},
      {"a single-quoted value", "secret='s3 cr3t' ok", "secret=<redacted> ok"},
      {"passwd and pwd", "passwd=hunter2 pwd: hunter3 ok", "passwd=<redacted> pwd=<redacted> ok"},
      {"camelCase and kebab-case names", "accessToken: ya29x privateKey = k1 X-Api-Key: k2 ok",
       "accessToken=<redacted> privateKey=<redacted> X-Api-Key=<redacted> ok"},
      {"names in capitals", "API_KEY=k1 APIKEY=k2 CLIENT_SECRET: s3", "API_KEY=<redacted> APIKEY=<redacted> CLIENT_SECRET=<redacted>"},
      {"an Authorization header keeps its scheme",
       "Authorization: Basic dXNlcjpodW50ZXIy\nProxy-Authorization:  Digest dGVzdA== next",
       "Authorization: Basic <redacted>\nProxy-Authorization:  Digest <redacted> next"},
      {"a bare Authorization credential", "authorization=dXNlcjpodW50ZXIy ok", "authorization=<redacted> ok"},
      {"Cookie headers to the line's end", "Cookie: sid=8f2k1q; theme=dark\nSet-Cookie: sid=9x; Path=/; HttpOnly\nnext",
       "Cookie: <redacted>\nSet-Cookie: <redacted>\nnext"},
      {"a device link's code", "open korvelvpn://device?code=K7Q2-M9XD&lang=en now",
       "open korvelvpn://device?code=<redacted>&lang=en now"},
      {"secret query fields end where the next field starts", "GET /gift?lang=en&gift_code=G1FT-2024#top&token=ab1",
       "GET /gift?lang=en&gift_code=<redacted>#top&token=<redacted>"},
      {"a URL-encoded assignment", "next=%2Fcb%3Fsecret%3Ds3cr3t%26lang%3Den", "next=%2Fcb%3Fsecret=<redacted>%26lang%3Den"},
      {"a code in an encoded redirect", "redirect=https%3A%2F%2Fh.test%2Fcb%3Fcode%3DQ7X2%26state%3D1",
       "redirect=https%3A%2F%2Fh.test%2Fcb%3Fcode=<redacted>%26state%3D1"},
      {"a bearer value assigned to a secret name", "token: Bearer ab1", "token=<redacted> <redacted>"},
      {"what only looks like a secret stays",
       "exit code: 1, error_code=42, tokens: 5, MONKEY=1, keyboard: qwerty, the password is wrong, key",
       "exit code: 1, error_code=42, tokens: 5, MONKEY=1, keyboard: qwerty, the password is wrong, key"},
      {"query fields without a secret stay", "see https://h.test/cb?lang=en&state=1#top", "see https://h.test/cb?lang=en&state=1#top"},
      {"an unclosed quote ends with the run", R"(password:"correct horse)", "password=<redacted> horse"},
  };
  for (const Rule& rule : rules) EXPECT_EQ(scrubDiagnosticText(rule.in), rule.out) << rule.name;
  EXPECT_EQ(diagnosticText(R"({"password":"correct horse battery staple"} at 10.0.0.1)"), R"({"password=<redacted> at <ip>)")
      << "the cleaner redacts the same";
}

// A megabyte on one line of what makes pattern matchers retry (quoted values with blanks,
// addresses without a domain, long words before "@", bearer words, encoded fields, key-like
// runs) comes out as its pieces do one by one: the text is read in one pass, chunk by chunk.
TEST(DiagnosticRedactionTest, AMegabyteLineIsRedactedAsItsPiecesAre) {
  const std::string piece = R"(password="a b c" 'key':'x y' {\"token\":\"p q\"} Bearer b1 a@ %3Fcode%3DQ1 )" +
                            std::string(300, 'q') + "@h x9y8z7w6v5u4t3s2r1q0p9o8n7 ";
  const std::string scrubbedPiece = scrubDiagnosticText(piece);
  EXPECT_EQ(scrubbedPiece, R"(password=<redacted> 'key=<redacted> {\"token=<redacted> Bearer <redacted> a@ %3Fcode=<redacted> )" +
                               std::string(300, 'q') + "@h <redacted> ");
  std::string line;
  std::string expected;
  while (line.size() < (1u << 20)) {
    line += piece;
    expected += scrubbedPiece;
  }
  line += R"({"password":"correct horse battery staple"})";
  expected += R"({"password=<redacted>)";
  const std::string scrubbed = scrubDiagnosticText(line);
  EXPECT_EQ(scrubbed.size(), expected.size());
  EXPECT_TRUE(scrubbed == expected) << "the long line differs from its pieces";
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
