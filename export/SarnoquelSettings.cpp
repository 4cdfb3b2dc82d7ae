/*
 * Reads and writes the server's address, port and web links in the configuration store, and holds
 * the replaceable connection test of the settings dialog. Reading a link suffix can also write: an
 * empty one is filled with its default, which is why those getters need a store that is not const.
 */
#include "export/SarnoquelSettings.h"

#include "core/base/ConfigStore.h"
#include "export/IdServerOperations.h"

namespace {

constexpr const char* kServer = "Sarnoquel server";
constexpr const char* kPort = "Sarnoquel server port";
constexpr const char* kUrl = "Sarnoquel URL";
constexpr const char* kSampleSuffix = "Sarnoquel sample suffix";
constexpr const char* kHitSuffix = "Sarnoquel hit suffix";

std::string ReadWithDefault(ConfigStore& config, const char* key, const char* fallback)
{
    std::string value = config.ReadString(key, "");
    // An empty text counts as missing, so a user who clears a suffix gets the default back at the
    // next read.
    if (value.empty()) {
        value = fallback;
        config.WriteString(key, value);
    }
    return value;
}

SarnoquelConnectionTest& ConnectionTest()
{
    // Created at the first call, so a replacement can be installed at any time without depending
    // on the order of static initialisation.
    static SarnoquelConnectionTest test = TestIdServer;
    return test;
}

}  // namespace

std::string GetSarnoquelServer(const ConfigStore& config)
{
    return config.ReadString(kServer, "");
}

std::string GetSarnoquelServerPort(const ConfigStore& config)
{
    return config.ReadString(kPort, "");
}

std::string GetSarnoquelUrl(const ConfigStore& config)
{
    std::string url = config.ReadString(kUrl, "");
    if (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

std::string GetSarnoquelSampleSuffix(ConfigStore& config)
{
    return ReadWithDefault(config, kSampleSuffix, "/viewsample.aspx?sample=");
}

std::string GetSarnoquelHitSuffix(ConfigStore& config)
{
    return ReadWithDefault(config, kHitSuffix, "/viewhit.aspx?hit=");
}

void SetSarnoquelServer(ConfigStore& config, const std::string& server)
{
    config.WriteString(kServer, server);
}

void SetSarnoquelServerPort(ConfigStore& config, const std::string& port)
{
    config.WriteString(kPort, port);
}

void SetSarnoquelUrl(ConfigStore& config, const std::string& url)
{
    config.WriteString(kUrl, url);
}

SarnoquelConnectionTest SetSarnoquelConnectionTest(SarnoquelConnectionTest test)
{
    SarnoquelConnectionTest previous = std::move(ConnectionTest());
    // An empty function restores TestIdServer, so TestSarnoquelConnection always has something to
    // call.
    ConnectionTest() = test ? std::move(test) : SarnoquelConnectionTest(TestIdServer);
    return previous;
}

bool TestSarnoquelConnection(const std::string& server, const std::string& port, std::string& message)
{
    return ConnectionTest()(server, port, message);
}
