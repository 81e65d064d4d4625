/*
 * Composes an nftables ruleset as text and pipes it to nft inside the client namespace, so a
 * repeated call replaces the earlier loss instead of adding to it.
 */
#include "testing/live/bench/carrier_loss.h"

#include <vector>

#include "testing/live/live_support.h"
#include "testing/netns/command.h"

namespace korvel::testing::live {

namespace {

constexpr const char* kLossTable = "korvel_bench_loss";

}  // namespace

runtime::Error setCarrierLoss(const netns::NetworkNamespace& client, const std::string& nodeAddress, int permille) {
  // Made first so that the delete finds it, then made anew when wanted: one transaction.
  std::string rules = std::string("table inet ") + kLossTable + "\ndelete table inet " + kLossTable + "\n";
  if (permille > 0) {
    const std::string share = std::to_string(permille);
    // numgen draws 0 to 999 for each packet, so a permille of 20 drops the draws 0 to 19, which is
    // 2%. Each direction draws for itself: a packet and its reply both get through with a chance
    // of 0.98 * 0.98, about 96%.
    rules += std::string("table inet ") + kLossTable + " {\n" +
             "  chain output {\n    type filter hook output priority 0; policy accept;\n" +
             "    ip daddr " + nodeAddress + " meta l4proto tcp numgen random mod 1000 < " + share + " drop\n  }\n" +
             "  chain input {\n    type filter hook input priority 0; policy accept;\n" +
             "    ip saddr " + nodeAddress + " meta l4proto tcp numgen random mod 1000 < " + share + " drop\n  }\n}\n";
  }
  const std::vector<std::string> argv{ipTool(), "netns", "exec", client.name(), "nft", "-f", "-"};
  const netns::CommandResult done = netns::runCommand(argv, rules);
  if (!done.ok()) return runtime::Error::make(runtime::ErrorKind::other, netns::describe(argv, done));
  return {};
}

}  // namespace korvel::testing::live
