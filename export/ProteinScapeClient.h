#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

// The Bruker ProteinScape database client and picker image tool. On this
// platform neither component exists: the program reaches them through the
// interfaces below, whose installed factory gives no objects unless a build
// (or a test) registers one. The probes then answer false and the calls
// show "Cannot load the ProteinScape access library!".

// What a component call raises when it fails: the component's description.
class ProteinScapeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The log-on object: database, user and password are set in that order
// before logging on.
class ProteinScapeLogon {
public:
    virtual ~ProteinScapeLogon() = default;
    virtual void SetDatabaseName(const std::string& name) = 0;
    virtual void SetUserName(const std::string& name) = 0;
    virtual void SetPassword(const std::string& password) = 0;
    virtual void LogOn() = 0;
};

// The send object: sends a spot-list file for an image. An empty image
// reference is passed as no reference at all.
class ProteinScapeSender {
public:
    virtual ~ProteinScapeSender() = default;
    virtual bool Send(const std::optional<std::string>& imageReference, const std::string& spotListPath,
                      const std::string& originalImagePath, int32_t flags) = 0;
};

// The picker image tool: acquires a camera image of the gel on the stage.
class BrukerImageTool {
public:
    virtual ~BrukerImageTool() = default;
    virtual bool Acquire(int32_t flags, std::string& imagePath, std::string& imageReference) = 0;
};

// Creates the components; null when one is not installed.
class ProteinScapeComponents {
public:
    virtual ~ProteinScapeComponents() = default;
    virtual std::unique_ptr<ProteinScapeLogon> CreateLogon() { return nullptr; }
    virtual std::unique_ptr<ProteinScapeSender> CreateSender() { return nullptr; }
    virtual std::unique_ptr<BrukerImageTool> CreateImageTool() { return nullptr; }
};

// The installed factory (never null: by default one that creates nothing).
ProteinScapeComponents& GetProteinScapeComponents();
// Installs a factory the caller keeps alive, or null for the default; the
// previous one.
ProteinScapeComponents* SetProteinScapeComponents(ProteinScapeComponents* components);

// How the client tells the user of a failure (text, whether it is an error
// rather than a plain notice). The windows show a message box.
using ProteinScapeMessage = std::function<void(const std::string& text, bool error)>;

bool IsProteinScapeAvailable();
bool IsBrukerImageToolAvailable();

// Logs on (the database, user and password set first; the log-on call only
// with `logOnAutomatically`) and acquires a picker image; true with its file
// path and reference when the tool took one.
bool ConnectProteinScapeImageTool(std::string& imagePath, std::string& imageReference, bool acquire,
                                  const std::string& database, const std::string& user, const std::string& password,
                                  bool logOnAutomatically, const ProteinScapeMessage& tell);
// Logs on and sends the spot-list file; true when the send object reports
// success.
bool SendSpotListToProteinScape(const std::string& originalImagePath, const std::string& imageReference,
                                const std::string& spotListPath, const std::string& database, const std::string& user,
                                const std::string& password, const ProteinScapeMessage& tell);

// The ProteinScape login of the settings: "ProteinScape DB", "ProteinScape
// LG", the password of "ProteinScape PW" (kept enciphered like the database
// password; a value stored as plain text before still reads) and
// "ProteinScape auto".
struct ProteinScapeLogin {
    std::string database;
    std::string user;
    std::string password;
    bool automatic = false;
};
ProteinScapeLogin ReadProteinScapeLogin();

inline constexpr const char* kProteinScapeLibraryMissing = "Cannot load the ProteinScape access library!";
