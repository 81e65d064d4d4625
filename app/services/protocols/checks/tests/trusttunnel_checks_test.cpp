#include <gtest/gtest.h>

#include <string>

#include "app/services/protocols/vpn_protocol_factory.h"
#include "lib/crypto/base64.h"

namespace korvel::app {
namespace {

using F = VPNProtocolFactory;

// One record: tag and length as one-byte variable-length integers.
crypto::Bytes record(std::uint8_t tag, const std::string& value) {
  crypto::Bytes out{tag, static_cast<std::uint8_t>(value.size())};
  out.insert(out.end(), value.begin(), value.end());
  return out;
}

std::string link(std::initializer_list<crypto::Bytes> records, const char* prefix = "tt://") {
  crypto::Bytes bytes;
  for (const crypto::Bytes& r : records) bytes.insert(bytes.end(), r.begin(), r.end());
  return prefix + crypto::base64Encode(bytes, crypto::Base64Alphabet::Url, crypto::Base64Padding::Without);
}

TEST(TrustTunnelCheck, TomlTexts) {
  const std::string valid =
      "[endpoint]\nhostname = \"tt.example.test\"\naddresses = [\"203.0.113.5:443\", \"\", \"203.0.113.6:443\"]\n"
      "[credentials]\nusername = \"alice\"\npassword = \"secret\"\n";
  const auto config = F::trustTunnelConfigFromRaw(valid);
  ASSERT_TRUE(config);
  EXPECT_EQ(config->hostname, "tt.example.test");
  EXPECT_EQ(config->addresses, (std::vector<std::string>{"203.0.113.5:443", "203.0.113.6:443"}));

  struct Case {
    const char* name;
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"the sample", valid, true},
      {"addresses as a plain text", "hostname = \"h\"\naddresses = \"203.0.113.5\"\nusername = \"u\"\npassword = \"p\"\n",
       false},
      {"addresses over several lines keep the first line's items",
       "hostname = \"h\"\naddresses = [\"a:1\",\n  \"b:2\"]\nusername = \"u\"\npassword = \"p\"\n", true},
      {"addresses over several lines with none on the first",
       "hostname = \"h\"\naddresses = [\n  \"b:2\"]\nusername = \"u\"\npassword = \"p\"\n", false},
      {"Hostname in capitals is not found", "Hostname = \"h\"\naddresses = [\"a\"]\nusername = \"u\"\npassword = \"p\"\n",
       false},
      {"a bare value is stored as written", "hostname = h\naddresses = [\"a\"]\nusername = u\npassword = 'p'\n", true},
      {"an unclosed quote stores nothing", "hostname = \"h\naddresses = [\"a\"]\nusername = \"u\"\npassword = \"p\"\n",
       false},
      {"a multi-line string is skipped", "hostname = \"h\"\nnote = \"\"\"\npassword = \"x\"\n\"\"\"\naddresses = [\"a\"]\n"
                                         "username = \"u\"\n",
       false},
      {"a one-line triple-quoted string", "hostname = \"h\"\nnote = \"\"\"x\"\"\"\naddresses = [\"a\"]\nusername = \"u\"\n"
                                         "password = \"p\"\n",
       true},
      {"no equals sign", "just text", false},
      {"blank", " ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(F::trustTunnelConfigFromRaw(c.text).has_value(), c.valid) << c.name;
}

TEST(TrustTunnelCheck, DeepLinks) {
  const crypto::Bytes host = record(1, "tt.example.test");
  const crypto::Bytes address = record(2, "203.0.113.5:443");
  const crypto::Bytes user = record(5, "alice");
  const crypto::Bytes password = record(6, "secret");
  struct Case {
    const char* name;
    std::string text;
    bool valid;
  };
  crypto::Bytes cut = password;
  cut.pop_back();
  const Case cases[] = {
      {"complete", link({host, address, user, password}), true},
      {"with a question mark", link({host, address, user, password}, "tt://?"), true},
      {"unknown tags 3 and 4 between", link({host, record(3, "x"), address, record(4, "yz"), user, password}), true},
      {"ends inside a record", link({host, address, user, cut}), false},
      {"only an empty address", link({host, record(2, ""), user, password}), false},
      {"no password", link({host, address, user}), false},
      {"an empty payload", "tt://", false},
      {"not base64", "tt://%%%", false},
  };
  for (const Case& c : cases) EXPECT_EQ(F::trustTunnelConfigFromRaw(c.text).has_value(), c.valid) << c.name;

  // A later host replaces an earlier one; every address is kept.
  const auto config = F::trustTunnelConfigFromRaw(link({host, record(1, "b.test"), address, record(2, "x:1"), user, password}));
  ASSERT_TRUE(config);
  EXPECT_EQ(config->hostname, "b.test");
  EXPECT_EQ(config->addresses, (std::vector<std::string>{"203.0.113.5:443", "x:1"}));
}

TEST(TrustTunnelCheck, VariableLengthIntegers) {
  struct Case {
    crypto::Bytes bytes;
    std::optional<std::pair<std::uint64_t, std::size_t>> read;
  };
  const Case cases[] = {
      {{0x05}, std::pair<std::uint64_t, std::size_t>{5, 1}},
      {{0x40, 0x05}, std::pair<std::uint64_t, std::size_t>{5, 2}},
      {{0x7F, 0xFF}, std::pair<std::uint64_t, std::size_t>{0x3FFF, 2}},
      {{0x80, 0x00, 0x01, 0x00}, std::pair<std::uint64_t, std::size_t>{256, 4}},
      {{0xC0, 0, 0, 0, 0, 0, 0, 0x02}, std::pair<std::uint64_t, std::size_t>{2, 8}},
      {{0x40}, std::nullopt},
      {{0xC0, 0, 0}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(F::_readTrustTunnelVarInt(c.bytes, 0), c.read);
}

}  // namespace
}  // namespace korvel::app
