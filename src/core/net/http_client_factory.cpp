/*
 * Keeps one process-wide factory behind a mutex; each client comes from it when one is installed,
 * else as a plain HttpClient, and shared() makes its single client through create() on first use.
 */
#include "core/net/http_client_factory.h"

#include <mutex>

#include "core/net/http_client.h"

namespace http_client_factory {

namespace {

std::mutex g_mutex;
std::shared_ptr<HttpClientFactory> g_factory;

} // namespace

void install(std::shared_ptr<HttpClientFactory> factory)
{
    std::lock_guard lock(g_mutex);
    g_factory = std::move(factory);
}

std::shared_ptr<HttpClient> create(const HttpClientOptions &options)
{
    std::shared_ptr<HttpClientFactory> factory;
    {
        // Copied under the lock and called outside it, so createHttpClient runs without the mutex
        // held.
        std::lock_guard lock(g_mutex);
        factory = g_factory;
    }
    if (factory)
        return factory->createHttpClient(options);
    return std::make_shared<HttpClient>(options);
}

std::shared_ptr<HttpClient> shared()
{
    // Kept until the process ends; never destroyed after the event loop is gone.
    static auto *client = new std::shared_ptr<HttpClient>(create());
    return *client;
}

} // namespace http_client_factory
