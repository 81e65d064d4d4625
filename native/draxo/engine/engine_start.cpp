#include "native/draxo/engine/engine_start.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "lib/crypto/base64.h"
#include "lib/crypto/secure_memory.h"
#include "lib/log/log.h"
#include "native/draxo/engine/profile_checks.h"
#include "native/draxo/journal/process_journal.h"
#include "native/draxo/netplatform/physical_protect.h"
#include "native/draxo/pools/policy/hybrid_policy.h"
#include "native/draxo/start/start_values.h"
#include "native/draxo/wintunlog/adapter_logger.h"
#include "native/draxo/wintunlog/install.h"

namespace korvel::core::engine {
namespace {

constexpr std::string_view kTag = "Draxo";

runtime::Error engineError(const runtime::Error& cause, const std::string& text) {
  return runtime::Error::wrapping(cause, text + ": " + cause.message());
}

// The per-network mode policy folder, made with its parents (0700), for the hybrid pool's
// per-network samples; a failure is ignored. Answers the folder when it is there.
std::optional<std::string> preparePolicyFolder(const std::string& path) {
  if (path.empty()) return std::nullopt;
  const std::filesystem::path folder(path);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || ::chmod(folder.c_str(), 0700) != 0) return std::nullopt;
  return folder.string();
}

// The adapter, with the library's log captured around its creation.
runtime::Result<std::shared_ptr<platform::wintun::Adapter>> createAdapter(platform::wintun::AdapterLibrary& library,
                                                                          const std::string& name) {
  std::shared_ptr<wintunlog::Tee> tee = wintunlog::Install();
  wintunlog::HookAdapterLibrary(library);
  std::shared_ptr<platform::wintun::Adapter> adapter;
  wintunlog::Tee::Captured captured = tee->Capture([&]() -> runtime::Error {
    if (auto left = library.openAdapter(name)) (*left)->close();
    auto created = library.createAdapter(name, kTunnelType, std::nullopt);
    if (!created) return created.error();
    adapter = *created;
    return {};
  });
  if (!captured.error) return adapter;
  if (!captured.summary.empty()) {
    journal::ProcessJournal().Record("wintun: " + captured.summary);
    return runtime::Error::wrapping(captured.error, "draxo: create wintun adapter: " + captured.error.message() +
                                                        " (wintun: " + captured.summary + ")");
  }
  return engineError(captured.error, "draxo: create wintun adapter");
}

}  // namespace

runtime::Result<std::shared_ptr<Engine>> StartWithFeatures(EngineHost& host, start::StartOperation& op,
                                                           std::string envelope, std::string seedB64,
                                                           std::string roots, std::string adapterName,
                                                           std::string features, bool forceV1) {
  op.SetFeatures(features);
  start::setForceDraxo1(forceV1);
  // The hybrid pool's per-network mode policy keeps its files there; without the folder the
  // policy stays in memory.
  if (std::optional<std::string> folder = preparePolicyFolder(host.policyFolder)) pools::SetHybridPolicyDir(*folder);
  if (adapterName.empty()) adapterName = kDefaultAdapterName;

  std::optional<crypto::Bytes> decoded = crypto::base64Decode(seedB64);
  crypto::secureZero(seedB64);
  if (!decoded) {
    return runtime::Error::make(runtime::ErrorKind::invalidArgument, "illegal base64 data")
        .wrap("draxo: device seed is not base64");
  }
  crypto::SecretBytes seed(*decoded);
  crypto::secureZero(crypto::MutableByteView(decoded->data(), decoded->size()));

  const time::WallTime now = host.clock->wallNow();
  auto settings = profileSettings(envelope, roots, now);
  if (!settings) return settings.error();
  auto facts = profileFacts(envelope, roots, now);
  if (!facts) return facts.error();

  // The adapter a moved tunnel left open comes first: its device, addresses and routes
  // never left the system, and what was sent into it meanwhile waits for this tunnel.
  HeldAdapter::Taken held = host.heldAdapter.take(adapterName);
  runtime::Result<std::shared_ptr<platform::wintun::Adapter>> adapter = std::move(held.adapter);
  if (!*adapter) adapter = createAdapter(*host.adapters, adapterName);
  if (!adapter) return adapter.error();
  settings->LUID = (*adapter)->luid();

  auto session = (*adapter)->startSession(kRingCapacity);
  if (!session) {
    (*adapter)->close();
    return engineError(session.error(), "draxo: start wintun session");
  }

  EngineStart made;
  made.settings = *settings;
  made.envelope = envelope;
  made.roots = roots;
  made.facts = std::move(*facts);
  made.seed = seed.clone();
  made.features = std::move(features);
  made.forceV1 = forceV1;
  made.adapter = *adapter;
  made.session = *session;
  made.writer = std::make_shared<pump::AdapterWriter>(*session);
  if (host.platform) {
    if (auto platform = host.platform()) {
      auto protect = std::make_shared<netplatform::physicalProtect>(*platform, *host.clock, settings->LUID);
      (void)protect->physicalIndex();
      made.protector = protect;
    } else {
      log::warning(kTag, "no physical protector: " + platform.error().message());
    }
  }
  made.owners = host.owners;
  made.unanswered = std::move(held.unanswered);
  made.host = &host;
  auto engine = std::make_shared<Engine>(std::move(made), *host.clock);

  auto started = op.Start(envelope, seed.view(), roots, std::shared_ptr<pump::PacketWriter>(engine->sharedWriter()),
                          engine->protector());
  seed.wipe();
  if (!started) {
    engine->Stop();
    return engineError(started.error(), "draxo: start tunnel");
  }
  engine->adoptTunnel(*started);
  journal::ProcessJournal().Record("carrier ready, protocol " + (*started)->ProtocolName());

  if (!engine->StartPump()) {
    engine->Stop();
    return runtime::Error::make(runtime::ErrorKind::closed, "draxo: packet pump already closed");
  }
  engine->supervise();
  return engine;
}

}  // namespace korvel::core::engine
