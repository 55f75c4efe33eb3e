/*
 * Builds one DNS fallback from the configured DoH resolvers and the platform resolver, installs
 * it, and gives the HTTP client factory overrides that share that same fallback.
 */
#include "data/network_setup.h"

#include "core/net/http_client_factory.h"
#include "data/deployment_config.h"
#include "data/dns_fallback.h"
#include "data/system_resolver.h"

namespace network_setup {

void install(const DeploymentConfig &config)
{
    auto fallback = std::make_shared<DnsFallback>(config.dohResolvers, SystemResolver::platform());
    DnsFallback::install(fallback);
    http_client_factory::install(std::make_shared<DnsFallbackHttpOverrides>(fallback));
}

} // namespace network_setup
