#pragma once

#include <memory>

#include "core/net/http_types.h"

class HttpClient;

// Every HTTP client of the program is made here, so that start-up can give all of them one
// connection procedure (the DNS fallback) before the first one exists.
class HttpClientFactory
{
public:
    virtual ~HttpClientFactory() = default;
    virtual std::shared_ptr<HttpClient> createHttpClient(const HttpClientOptions &options) = 0;
};

namespace http_client_factory {

// Installed once at start-up; later clients come from it.
void install(std::shared_ptr<HttpClientFactory> factory);
// A client from the installed factory, or a plain one when none is installed.
std::shared_ptr<HttpClient> create(const HttpClientOptions &options = {});
// The process's one client for text and JSON (playlists, panels, the film database), made on
// first use through the installed factory and kept until the end.
std::shared_ptr<HttpClient> shared();

} // namespace http_client_factory
