#include "app/features/nopay/boot/nopay_boot.h"

#include "app/features/nopay/identity/nopay_binding_headers.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/caches/cache_sealer.h"
#include "app/services/domain_config/domain_config.h"

namespace korvel::app {
namespace {

struct State {
  NopayBootContext context;
  NopayDoorSettings doorSettings;
  bool installed = false;
  std::shared_ptr<NopayDoorList> doorList;
  std::shared_ptr<NopayEndpoints> endpoints;
  std::shared_ptr<NopayTrialStore> trialStore;
  std::shared_ptr<NopayOfferCache> offerCache;
  std::string seenAccount;
  toolkit::async::ListenerHandle accountListener;

  explicit State(NopayBootContext c) : context(std::move(c)) {
    doorSettings = context.doors.siteDomain.empty() ? NopayDoorSettings::from(context.hosts) : context.doors;
  }
};

State& state() {
  static State* s = new State(NopayBootContext{});
  return *s;
}

}  // namespace

void NopayBoot::setContext(NopayBootContext context) { state() = State(std::move(context)); }

const NopayDoorSettings& NopayBoot::doorSettings() { return state().doorSettings; }

std::shared_ptr<NopayDoorList> NopayBoot::doorList() {
  State& s = state();
  if (!s.doorList) {
    NopayDoorTrust::HostSupplier hosts = s.context.configuredDoorHosts;
    if (!hosts) hosts = [] { return DomainConfig::doorHosts(); };
    std::shared_ptr<plugins::SecureStorage> storage = s.context.secureStorage;
    if (!storage) storage = CacheSealer::config().storage;
    s.doorList = NopayDoorList::create({.trust = std::make_shared<NopayDoorTrust>(s.doorSettings, std::move(hosts)),
                                        .preferences = s.context.preferences,
                                        .secureStorage = std::move(storage),
                                        .clock = s.context.clock});
  }
  return s.doorList;
}

std::shared_ptr<NopayEndpoints> NopayBoot::endpoints() {
  State& s = state();
  if (!s.endpoints) {
    s.endpoints = std::make_shared<NopayEndpoints>(NopayEndpoints::over(BuiltInBases::from(s.context.hosts), doorList()));
  }
  return s.endpoints;
}

std::shared_ptr<NopayTrialStore> NopayBoot::trialStore() {
  State& s = state();
  if (!s.trialStore) {
    std::shared_ptr<plugins::SecureStorage> storage = s.context.secureStorage;
    if (!storage) storage = CacheSealer::config().storage;
    s.trialStore = std::make_shared<NopayTrialStore>(std::move(storage));
  }
  return s.trialStore;
}

std::shared_ptr<NopayOfferCache> NopayBoot::offerCache() {
  State& s = state();
  if (!s.offerCache) s.offerCache = std::make_shared<NopayOfferCache>();
  return s.offerCache;
}

std::string NopayBoot::accountKey() {
  State& s = state();
  if (s.context.accountKey) return s.context.accountKey();
  if (!MyAPI::hasAccessToken()) return "";
  std::string owner = MyAPI::_accessTokenOwner(MyAPI::accessToken);
  return owner.empty() ? std::string("?") : owner;
}

bool NopayBoot::installed() { return state().installed; }

void NopayBoot::install() {
  State& s = state();
  if (s.installed) return;
  s.installed = true;
  NopayBindingHeaders::install(std::make_shared<NopayBindingHeaders>(trialStore()));
  // The hooks read the endpoint list live at every call.
  std::shared_ptr<NopayEndpoints> bases = endpoints();
  ApiEndpoint::setDoorProviders([bases] { return NopayEndpoints::doorBaseTexts(bases->regularCandidates()); },
                                [bases] { return NopayEndpoints::doorBaseTexts(bases->candidates()); },
                                [bases] { return NopayEndpoints::doorBaseTexts(bases->fallbackDoorCandidates()); });
  doorList()->load().ignore();

  // An offer is filed per account: a sign-out, a sign-in or a switch to another account
  // drops the cached one; a revision that keeps the same account keeps it.
  s.seenAccount = accountKey();
  toolkit::async::ChangeNotifier* revision = s.context.accountRevision;
  if (revision == nullptr) revision = &MyAPI::accountRevision();
  s.accountListener = revision->addScopedListener([] {
    State& now = state();
    std::string key = NopayBoot::accountKey();
    if (key == now.seenAccount) return;
    now.seenAccount = std::move(key);
    NopayBoot::offerCache()->clearOffer().ignore();
  });
}

}  // namespace korvel::app
