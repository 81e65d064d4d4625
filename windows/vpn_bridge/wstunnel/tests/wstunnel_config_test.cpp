#include "windows/vpn_bridge/wstunnel/wstunnel_config.h"

#include <gtest/gtest.h>

#include "platform/win/cmdline/command_line.h"
#include "platform/win/text/utf_conversion.h"

namespace korvel::runner::wstunnel {
namespace {

TEST(ReadWstunnelConfigTest, TakesTheThreeMembersAndRefusesAnythingElse) {
  const auto good = ReadWstunnelConfig(R"({"wsUrl":"wss://a.example/t","remoteUdpTarget":"10.0.0.1:51820","localPort":65535})");
  ASSERT_TRUE(good);
  EXPECT_EQ(good->wsUrl, "wss://a.example/t");
  EXPECT_EQ(good->remoteUdpTarget, "10.0.0.1:51820");
  EXPECT_EQ(good->localPort, 65535);

  const char* refused[] = {
      "",
      "not json",
      "[]",
      R"({"wsUrl":"wss://a","remoteUdpTarget":"t","localPort":"51821"})",  // a quoted port
      R"({"wsUrl":"wss://a","remoteUdpTarget":"t","localPort":0})",
      R"({"wsUrl":"wss://a","remoteUdpTarget":"t","localPort":65536})",
      R"({"wsUrl":"wss://a","remoteUdpTarget":"t","localPort":-1})",
      R"({"wsUrl":"wss://a","remoteUdpTarget":"t","localPort":51821.5})",
      R"({"wsUrl":"wss://a","remoteUdpTarget":"t","localPort":99999999999999999999999})",
      R"({"wsUrl":"","remoteUdpTarget":"t","localPort":1})",
      R"({"wsUrl":"wss://a","localPort":1})",
      R"({"wsUrl":7,"remoteUdpTarget":"t","localPort":1})",
      // A member given twice is not guessed at.
      R"({"wsUrl":"wss://a","wsUrl":"wss://b","remoteUdpTarget":"t","localPort":1})",
  };
  for (const char* text : refused) EXPECT_FALSE(ReadWstunnelConfig(text)) << text;
  EXPECT_FALSE(ReadWstunnelConfig(std::string(kMaxConfigBytes + 1, ' ')));
}

TEST(WstunnelClientArgumentsTest, EveryValueArrivesAsOneArgumentWhateverItHolds) {
  const WstunnelConfig config{"wss://a.example/path with blank\\\" --evil \\", "10.0.0.1:51820", 51821};
  const std::vector<std::string> arguments = WstunnelClientArguments(config);
  EXPECT_EQ(arguments, (std::vector<std::string>{"client", "-L", "udp://127.0.0.1:51821:10.0.0.1:51820?timeout_sec=0",
                                                 config.wsUrl}));
  std::vector<std::u16string> wide;
  for (const auto& argument : arguments) wide.push_back(platform::win::strictUtf16FromUtf8(argument));
  const auto line = platform::win::buildCommandLine(u"C:\\Program Files\\KorvelVPN\\vpn\\wstunnel.exe", wide);
  ASSERT_TRUE(line);
  auto split = platform::win::splitCommandLine(*line);
  split.erase(split.begin());
  EXPECT_EQ(split, wide);
}

}  // namespace
}  // namespace korvel::runner::wstunnel
