// The Linux program's filter engine: the program's own nftables table where this process
// may use nftables, else the engine that refuses every filter.

#include "platform/win/wfp/nft/nft_wfp_port.h"
#include "platform/win/wfp/wfp_port.h"

namespace korvel::platform::win {

std::unique_ptr<WfpPort> makeLinuxFilteringPort() {
  if (auto filtering = makeNftWfpPort({})) return filtering;
  return makeLinuxWfpPort();
}

}  // namespace korvel::platform::win
