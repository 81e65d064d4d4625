/*
 * Applies DNS settings per interface through a system resolver and remembers them in a table,
 * which also answers reads. A change is merged into the interface's stored entry, checked, put
 * into the table and then handed to the resolver; if the resolver refuses, the table is rolled
 * back. Entries of vanished links are dropped on a kernel notice and before each change. The
 * port's mutex keeps table and resolver in step, while the table has its own lock because others
 * share it.
 */
#include "platform/win/dns/linux_dns.h"

#include <algorithm>

#include "lib/log/log.h"
#include "lib/rtnl/link_removals.h"
#include "platform/win/dns/name_server_list.h"
#include "platform/win/dns/namespace_resolv_conf.h"
#include "platform/win/dns/resolv_conf_resolver.h"
#include "platform/win/dns/resolved_resolver.h"
#include "platform/win/errors/win32_error.h"
#include "platform/win/registry/registry_port.h"

namespace korvel::platform::win {

namespace {

// A record with a bit outside this mask is refused: 0x0022 (name server and domain) passes, 0x0008
// does not.
constexpr std::uint64_t kKnownFlags = kDnsSettingNameServer | kDnsSettingSearchList | kDnsSettingDomain;

// The domain first, then the search list's suffixes, each once.
LinkDns listsOf(const std::vector<std::string>& servers, const std::string& domain,
                const std::vector<std::string>& suffixes) {
  LinkDns dns{.servers = servers, .domains = {}};
  if (!domain.empty()) dns.domains.push_back(domain);
  for (const auto& suffix : suffixes) {
    // Compared letter for letter: domain "corp.example" with suffixes "corp.example" and
    // "lab.example" gives two domains, the first keeping its place.
    if (std::find(dns.domains.begin(), dns.domains.end(), suffix) == dns.domains.end()) dns.domains.push_back(suffix);
  }
  return dns;
}

class LinuxDnsPort final : public DnsPort {
 public:
  LinuxDnsPort(std::shared_ptr<LinkDnsTable> table, std::function<std::optional<int>(InterfaceLuid)> linkIndexOf,
               std::unique_ptr<SystemResolver> resolver)
      : _table(std::move(table)), _linkIndexOf(std::move(linkIndexOf)), _resolver(std::move(resolver)) {
    // In the namespace of the thread making the port, the one linkIndexOf looks in.
    auto watch = rtnl::LinkRemovals::open([this](std::optional<int> index) {
      std::lock_guard lock(_mutex);
      dropGone(index);
    });
    if (watch.ok()) {
      // Without a watch _removals stays null, and dropGone at the start of each change does the
      // clearing alone.
      _removals = std::move(watch.value);
    } else {
      log::warning("dns", "links leaving the namespace cannot be watched (" + watch.status.text +
                              "): their DNS settings are dropped at the next change");
    }
  }

  bool lookUp(DnsFunction) const override { return true; }

  std::uint32_t setInterfaceDnsSettings(InterfaceLuid interface, const InterfaceDnsSettings& settings) override {
    // Held through both the table change and the resolver call, so that the resolver gets changes
    // in the order the table took them and a rollback cannot undo another thread's change.
    std::lock_guard lock(_mutex);
    dropGone(std::nullopt);
    const auto index = _linkIndexOf ? _linkIndexOf(interface) : std::nullopt;
    if (!index) return code(Win32Error::notFound);
    if (settings.version != 1 || (settings.flags & ~kKnownFlags) != 0) return code(Win32Error::invalidParameter);
    // Starts from the stored entry, so members whose flags are not set keep their values: giving
    // only a domain leaves earlier name servers in place.
    LinkDnsTable::Entry entry = _table->find(interface).value_or(LinkDnsTable::Entry{});
    // The same LUID at another link index is a new link, which must not inherit the old one's
    // settings.
    if (entry.linkIndex != *index) entry = LinkDnsTable::Entry{};
    entry.linkIndex = *index;
    entry.order = 0;  // the latest given comes first
    if (settings.flags & kDnsSettingNameServer) entry.settings.nameServer = settings.nameServer;
    if (settings.flags & kDnsSettingDomain) entry.settings.domain = settings.domain;
    if (settings.flags & kDnsSettingSearchList) entry.settings.searchList = settings.searchList;
    const auto servers = parseNameServers(entry.settings.nameServer);
    const auto domain = parseSearchList(entry.settings.domain);
    const auto suffixes = parseSearchList(entry.settings.searchList);
    // All three texts are parsed before the table is touched, so a refused record changes nothing.
    // The domain goes through the search list parser, hence the check that it holds at most one
    // name.
    if (!servers || !domain || domain->size() > 1 || !suffixes) return code(Win32Error::invalidParameter);
    entry.dns = listsOf(*servers, domain->empty() ? std::string() : domain->front(), *suffixes);
    entry.settings.nameServer = joinNameServers(*servers);
    // Must be read before put() replaces the entry. It keeps its nonzero order, so a rollback also
    // restores its rank among the interfaces; with no earlier entry, the empty one put back erases
    // the new one.
    const auto before = _table->find(interface);
    const auto all = _table->put(interface, entry);
    const auto result = _resolver->apply(*index, entry.dns, all);
    if (result != 0) {
      // The system kept what it had: so does the table.
      _table->put(interface, before.value_or(LinkDnsTable::Entry{}));
    }
    return result;
  }

  std::uint32_t getInterfaceDnsSettings(InterfaceLuid interface, InterfaceDnsSettings& out) const override {
    const auto index = _linkIndexOf ? _linkIndexOf(interface) : std::nullopt;
    if (!index) return code(Win32Error::notFound);
    const auto entry = _table->find(interface);
    // An entry made for another link index is not reported; the interface then reads as automatic.
    out = entry && entry->linkIndex == *index ? entry->settings : InterfaceDnsSettings{};
    out.version = 1;
    out.flags = kKnownFlags;
    return 0;
  }

  bool flushResolverCache() override {
    std::lock_guard lock(_mutex);
    return _resolver->flushCaches();
  }

 private:
  // Drops the entries of links that left the namespace: of `removed`, the kernel said so;
  // with none, every entry whose interface is no longer found at its link. Under _mutex.
  void dropGone(std::optional<int> removed) {
    // linkIndexes() returns a copy, so erasing entries inside the loop does not disturb it.
    for (const auto& [interface, index] : _table->linkIndexes()) {
      // With a notice for link 7, entries at other indexes are skipped; without one, those whose
      // interface still resolves to the stored index are.
      if (removed ? index != *removed : _linkIndexOf && _linkIndexOf(interface) == index) continue;
      const auto rest = _table->put(interface, LinkDnsTable::Entry{});
      // A failure here is only logged: the entry stays out of the table, since its link no longer
      // exists.
      if (const auto result = _resolver->forget(index, rest); result != 0) {
        log::error("dns", "the DNS settings of link " + std::to_string(index) +
                              ", which is gone, could not be taken back: " + WindowsErrorText(result));
      } else {
        log::info("dns", "link " + std::to_string(index) + " is gone, and its DNS settings with it");
      }
    }
  }

  std::shared_ptr<LinkDnsTable> _table;
  std::function<std::optional<int>(InterfaceLuid)> _linkIndexOf;
  // Taken before the table's own mutex, which the table releases before returning, so the two are
  // locked in one order.
  std::mutex _mutex;
  std::unique_ptr<SystemResolver> _resolver;
  // Last: stopped first, before what its notices use.
  std::unique_ptr<rtnl::LinkRemovals> _removals;
};

}  // namespace

std::vector<std::string> LinkDnsTable::servers(InterfaceLuid interface) const {
  const auto entry = find(interface);
  return entry ? entry->dns.servers : std::vector<std::string>{};
}

std::optional<LinkDnsTable::Entry> LinkDnsTable::find(InterfaceLuid interface) const {
  std::lock_guard lock(_mutex);
  const auto it = _entries.find(interface);
  if (it == _entries.end()) return std::nullopt;
  return it->second;
}

std::vector<LinkDnsEntry> LinkDnsTable::put(InterfaceLuid interface, Entry entry) {
  std::lock_guard lock(_mutex);
  // An entry without DNS data means removal, which is how clearing the last setting, dropping a
  // link and undoing a first change all work.
  if (entry.dns.empty()) {
    _entries.erase(interface);
  } else {
    // Zero asks for a fresh number. Interfaces A and B set in turn get 1 and 2; setting A again
    // gives it 3, while a restored entry keeps its own.
    if (entry.order == 0) entry.order = _nextOrder++;
    _entries[interface] = std::move(entry);
  }
  return entriesLocked();
}

std::vector<LinkDnsEntry> LinkDnsTable::entries() const {
  std::lock_guard lock(_mutex);
  return entriesLocked();
}

std::map<InterfaceLuid, int> LinkDnsTable::linkIndexes() const {
  std::lock_guard lock(_mutex);
  std::map<InterfaceLuid, int> indexes;
  for (const auto& [luid, entry] : _entries) indexes[luid] = entry.linkIndex;
  return indexes;
}

std::vector<LinkDnsEntry> LinkDnsTable::entriesLocked() const {
  std::vector<LinkDnsEntry> all;
  // Listed by LUID, not by age, so the order number goes along for the receiver to rank them.
  for (const auto& [luid, entry] : _entries) all.push_back({entry.linkIndex, entry.dns, entry.order});
  return all;
}

std::unique_ptr<DnsPort> makeLinuxDnsPort(LinuxDnsSettings settings) {
  std::unique_ptr<SystemResolver> resolver;
  // A null result is no failure here: the choice falls through to the resolv.conf form.
  if (settings.useResolved) resolver = ResolvedResolver::connect(settings.busAddress);
  if (resolver) {
    log::info("dns", "interface DNS settings go to systemd-resolved");
  } else if (settings.journal == nullptr) {
    return nullptr;
  } else if (const auto file = namespaceResolvConf(settings.namedNamespaces, settings.namespaceFiles)) {
    log::info("dns", "interface DNS settings go to " + file->string());
    resolver = std::make_unique<ResolvConfResolver>(*file, *settings.journal);
  } else {
    log::warning("dns", "this network namespace reads the machine's resolv.conf: its DNS settings stay unchanged");
    return nullptr;
  }
  return std::make_unique<LinuxDnsPort>(std::move(settings.table), std::move(settings.linkIndexOf),
                                        std::move(resolver));
}

}  // namespace korvel::platform::win
