#include "windows/vpn_bridge/dns_policy/local_resolver_permit.h"

#include "lib/text/utf16.h"
#include "platform/win/errors/win32_error.h"
#include "windows/vpn_bridge/dns_policy/dns_filter_rules.h"

namespace korvel::runner::dns_policy {

namespace pw = platform::win;
using pw::Win32Error;

std::uint32_t AddLocalResolverPermit(pw::WfpPort& wfp, const pw::IdentityPort& identity, pw::WfpEngine engine,
                                     pw::WfpLayer layer) {
  const auto program = identity.executablePath();
  // A path that fills the whole buffer would come back cut short: taken as unreadable.
  if (!program || program->empty() || text::utf16Length(*program) >= kProgramPathCapacity) {
    return code(Win32Error::pathNotFound);
  }
  pw::WfpAppId runner;
  if (const auto result = wfp.appIdFromFileName(*program, runner); result != 0) return result;
  if (runner.id.empty()) return code(Win32Error::notFound);
  return wfp.addFilter(engine, LocalResolverPermit(layer, runner));
}

}  // namespace korvel::runner::dns_policy
