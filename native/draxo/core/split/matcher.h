#pragma once

// Matcher: which destination of a split plan applies to a connection, from the host name it
// was asked for and the address it goes to. Priority is the rule order alone: the first rule
// that matches by any of its domains or networks wins, with no longest-match preference
// (0.0.0.0/0 in rule 0 beats 10.1.0.0/16 in rule 1). A domain entry matches the name itself
// and every name below it. Name and address are matched independently and the lower rule of
// the two wins.
//
//   auto m = NewMatcher(plan);                       // rule 0: *.example.com -> "direct"
//   m->DestinationFor("WWW.Example.com.", "");       // "direct"
//   m->DestinationFor("", "192.0.2.1");              // plan.Others
//
// Read-only after NewMatcher: any number of threads may query one matcher at once. A query
// costs one look-up per label of the name and at most 33 (IPv4) or 129 (IPv6) for the
// address, however many rules the plan has.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "lib/netstack/ip/ip_prefix.h"
#include "lib/runtime/result.h"
#include "native/draxo/core/split/plan.h"

namespace korvel::core::split {

class Matcher {
 public:
  const Plan& plan() const { return *_plan; }

  // The lowest index of a rule that matches host, which is an address (IPv4, or IPv6 with
  // or without a zone; an IPv4-mapped address counts as IPv4) or else a name (case and one
  // trailing dot ignored); the number of rules when none matches.
  std::size_t index(std::string_view host) const;

  // The destination of the lower rule matched by host and by ip; the plan's Others when
  // neither matches (an empty text matches nothing).
  const std::string& DestinationFor(std::string_view host, std::string_view ip) const;

  // True when some rule's domains match host as a name (itself or a parent domain, case and
  // one trailing dot ignored); addresses are never looked up here.
  bool HasDomain(std::string_view host) const;

 private:
  friend runtime::Result<Matcher> NewMatcher(Plan plan);

  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };

  explicit Matcher(Plan plan) : _plan(std::make_shared<const Plan>(std::move(plan))) {}

  std::size_t indexOfAddress(const netstack::IpAddress& address) const;
  std::size_t indexOfName(std::string_view host) const;

  // Shared by copies of the matcher.
  std::shared_ptr<const Plan> _plan;
  // Each network with its host bits cleared, and each normalized domain, owned by the first
  // rule that names it.
  std::unordered_map<netstack::IpPrefix, std::size_t, netstack::IpPrefixHash> _prefixes;
  std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> _domains;
};

// Indexes every network and domain of every rule. Fails on the first network that is no
// prefix (the prefix parser's error) or the first domain NormalizeDomain refuses ("invalid
// domain"). Nothing else is checked: revision, entry service and destinations are taken as
// they are, and a plan without rules answers Others for everything.
runtime::Result<Matcher> NewMatcher(Plan plan);

}  // namespace korvel::core::split
