#include "native/draxo/engine/engine_start.h"

#include "lib/crypto/base64.h"
#include "lib/crypto/secure_memory.h"
#include "native/draxo/engine/profile_checks.h"

namespace korvel::core::engine {

const runtime::Error& ErrTunnelEngineUnavailable() {
  static const runtime::Error err = runtime::Error::make(runtime::ErrorKind::other, "draxo: tunnel engine unavailable");
  return err;
}

runtime::Result<std::shared_ptr<Engine>> StartWithFeatures(const runtime::CancelToken& op, std::string envelope,
                                                           std::string seedB64, std::string roots,
                                                           std::string adapterName, std::string features,
                                                           bool forceV1, time::Clock& clock) {
  // The start's context, its start options and the force flag go to the tunnel start.
  (void)op;
  (void)features;
  (void)forceV1;
  if (adapterName.empty()) adapterName = kDefaultAdapterName;

  std::optional<crypto::Bytes> decoded = crypto::base64Decode(seedB64);
  crypto::secureZero(seedB64);
  if (!decoded) {
    return runtime::Error::make(runtime::ErrorKind::invalidArgument, "illegal base64 data")
        .wrap("draxo: device seed is not base64");
  }
  crypto::SecretBytes seed(*decoded);
  crypto::secureZero(crypto::MutableByteView(decoded->data(), decoded->size()));

  const time::WallTime now = clock.wallNow();
  auto settings = profileSettings(envelope, roots, now);
  if (!settings) return settings.error();
  auto facts = profileFacts(envelope, roots, now);
  if (!facts) return facts.error();

  // The adapter, its packet ring and the tunnel start come here; the seed is wiped as it
  // goes out of scope.
  return ErrTunnelEngineUnavailable();
}

}  // namespace korvel::core::engine
