#pragma once

// What the rest of the app asks of one domain configuration document: its bases, website
// mirrors and door hosts, the maker's own site hosts and origins, the blocked hosts and the
// control-plane domains. Standby entries count nowhere; a null document answers as an empty
// one (demoteBlocked then leaves its list as it is).

#include <string>
#include <string_view>
#include <vector>

#include "app/services/domain_config/domain_config_document.h"

namespace korvel::app::domain_queries {

// The usable entries sorted stably: unblocked before blocked, then ascending priority.
std::vector<DomainEntry> ordered(const DomainConfigDocument* document);

std::vector<std::string> apiBases(const DomainConfigDocument* document);
std::vector<std::string> siteMirrors(const DomainConfigDocument* document);
std::vector<std::string> doorHosts(const DomainConfigDocument* document);
std::vector<std::string> ownSiteOrigins(const DomainConfigDocument* document);
bool isBlockedHost(const DomainConfigDocument* document, std::string_view host);
std::vector<std::string> demoteBlocked(const DomainConfigDocument* document, std::vector<std::string> urls);
bool isOwnSiteHost(const DomainConfigDocument* document, std::string_view host);
bool isControlPlaneDomain(const DomainConfigDocument* document, std::string_view host);

}  // namespace korvel::app::domain_queries
