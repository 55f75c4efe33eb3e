#pragma once

struct DeploymentConfig;

// Start-up's first step: the DNS fallback and the factory of every HTTP client.
namespace network_setup {

void install(const DeploymentConfig &config);

} // namespace network_setup
