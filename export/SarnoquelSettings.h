#pragma once

#include <functional>
#include <string>

class ConfigStore;

// Where the identification server ("Sarnoquel") listens and where its web
// pages are: the settings "Sarnoquel server", "Sarnoquel server port" and
// "Sarnoquel URL" (texts, empty when missing), and the two suffixes that
// turn the web address into links to a sample or a hit page.
std::string GetSarnoquelServer(const ConfigStore& config);
std::string GetSarnoquelServerPort(const ConfigStore& config);
// Without one trailing '/'.
std::string GetSarnoquelUrl(const ConfigStore& config);
// "/viewsample.aspx?sample=" and "/viewhit.aspx?hit=" unless set; an empty
// or missing value is replaced by the default in the settings, so that the
// user finds the key to edit.
std::string GetSarnoquelSampleSuffix(ConfigStore& config);
std::string GetSarnoquelHitSuffix(ConfigStore& config);
void SetSarnoquelServer(ConfigStore& config, const std::string& server);
void SetSarnoquelServerPort(ConfigStore& config, const std::string& port);
void SetSarnoquelUrl(ConfigStore& config, const std::string& url);

// The connection test of the settings dialog: true when the server answered
// with its information; `message` is the server's title or why it failed
// (TestIdServer). Tests install their own; returns the previous test.
using SarnoquelConnectionTest =
    std::function<bool(const std::string& server, const std::string& port, std::string& message)>;
SarnoquelConnectionTest SetSarnoquelConnectionTest(SarnoquelConnectionTest test);
bool TestSarnoquelConnection(const std::string& server, const std::string& port, std::string& message);
