/*
 * Reaches the ProteinScape components through one replaceable factory, held in a file-wide pointer
 * that the probes and both database operations look up afresh on each call. An operation creates a
 * log-on object first, gives it the credentials, and only then creates the image tool or the send
 * object. Component errors raised inside those steps end as a message through the caller's
 * callback and a false result. The login read from the settings is not applied here; callers pass
 * its values in as arguments.
 */
#include "export/ProteinScapeClient.h"

#include "core/base/ConfigStore.h"
#include "core/helpers/StoredPassword.h"

namespace {

ProteinScapeComponents& NoComponents()
{
    // Built on first use and kept until the program ends, so the reference handed out stays valid.
    // The base class itself serves as the default, since its create functions all return null.
    static ProteinScapeComponents none;
    return none;
}

// Not owned: whoever installs a factory must keep it alive until another one, or null, takes its
// place.
ProteinScapeComponents* installed = nullptr;

void Tell(const ProteinScapeMessage& tell, const std::string& text, bool error)
{
    // Calling an empty std::function throws std::bad_function_call, so a caller without a callback
    // simply gets no message.
    if (tell)
        tell(text, error);
}

std::unique_ptr<ProteinScapeLogon> CreateLogonOrTell(ProteinScapeComponents& components,
                                                     const ProteinScapeMessage& tell)
{
    std::unique_ptr<ProteinScapeLogon> logon = components.CreateLogon();
    if (!logon)
        Tell(tell, kProteinScapeLibraryMissing, false);
    return logon;
}

// Turns the credentials over to the log-on object in the order it expects.
void SetCredentials(ProteinScapeLogon& logon, const std::string& database, const std::string& user,
                    const std::string& password)
{
    logon.SetDatabaseName(database);
    logon.SetUserName(user);
    logon.SetPassword(password);
}

}  // namespace

ProteinScapeComponents& GetProteinScapeComponents()
{
    return installed != nullptr ? *installed : NoComponents();
}

ProteinScapeComponents* SetProteinScapeComponents(ProteinScapeComponents* components)
{
    // Null here means the default was in use; passing the result back in later restores the
    // earlier state either way.
    ProteinScapeComponents* previous = installed;
    installed = components;
    return previous;
}

bool IsProteinScapeAvailable()
{
    try {
        // The object is created only to see whether it exists and is dropped at once; no log-on
        // takes place.
        return GetProteinScapeComponents().CreateLogon() != nullptr;
    } catch (const ProteinScapeError&) {
        return false;
    }
}

bool IsBrukerImageToolAvailable()
{
    try {
        return GetProteinScapeComponents().CreateImageTool() != nullptr;
    } catch (const ProteinScapeError&) {
        return false;
    }
}

bool ConnectProteinScapeImageTool(std::string& imagePath, std::string& imageReference, bool acquire,
                                  const std::string& database, const std::string& user, const std::string& password,
                                  bool logOnAutomatically, const ProteinScapeMessage& tell)
{
    ProteinScapeComponents& components = GetProteinScapeComponents();
    std::unique_ptr<ProteinScapeLogon> logon = CreateLogonOrTell(components, tell);
    if (!logon)
        return false;
    try {
        SetCredentials(*logon, database, user, password);
        // Without the automatic log-on the object still holds the credentials, but a wrong
        // password goes unnoticed at this step.
        if (logOnAutomatically)
            logon->LogOn();
    } catch (const ProteinScapeError& error) {
        Tell(tell, std::string("Could not log on to ProteinScape database!\n") + error.what(), true);
        return false;
    }
    try {
        std::unique_ptr<BrukerImageTool> tool = components.CreateImageTool();
        if (!tool) {
            Tell(tell, "Cannot load the picker scanner access library!", false);
            return false;
        }
        // Reached only when log-on object and tool both exist, so false without a message here
        // means that no image was asked for.
        if (!acquire)
            return false;
        // Filled as locals first, so the caller's path and reference keep their old values when
        // the tool declines or throws partway.
        std::string path;
        std::string reference;
        if (!tool->Acquire(0, path, reference))
            return false;
        imagePath = path;
        imageReference = reference;
        return true;
    } catch (const ProteinScapeError& error) {
        Tell(tell, std::string("Error accessing Bruker Imagetool!\n") + error.what(), true);
        return false;
    }
}

bool SendSpotListToProteinScape(const std::string& originalImagePath, const std::string& imageReference,
                                const std::string& spotListPath, const std::string& database, const std::string& user,
                                const std::string& password, const ProteinScapeMessage& tell)
{
    ProteinScapeComponents& components = GetProteinScapeComponents();
    std::unique_ptr<ProteinScapeLogon> logon = CreateLogonOrTell(components, tell);
    if (!logon)
        return false;
    try {
        SetCredentials(*logon, database, user, password);
        logon->LogOn();
        std::unique_ptr<ProteinScapeSender> sender = components.CreateSender();
        // Thrown to land in the handler below, so a missing send object is shown as an error under
        // the same heading as a failed log-on.
        if (!sender)
            throw ProteinScapeError("The send object is not installed.");
        const std::optional<std::string> reference =
            imageReference.empty() ? std::nullopt : std::optional<std::string>(imageReference);
        return sender->Send(reference, spotListPath, originalImagePath, 0);
    } catch (const ProteinScapeError& error) {
        Tell(tell, std::string("Error accessing Bruker ProteinScape database!\n") + error.what(), true);
        return false;
    }
}

ProteinScapeLogin ReadProteinScapeLogin()
{
    const ConfigStore& config = GetConfigStore();
    ProteinScapeLogin login;
    login.database = config.ReadString("ProteinScape DB", "");
    login.user = config.ReadString("ProteinScape LG", "");
    const std::string stored = config.ReadString("ProteinScape PW", "");
    const std::string key = StoredPasswordKeyOrDefault(config.ReadString(std::string(kStoredPasswordKeySetting), ""));
    // Older settings kept the password as it was typed: a text that does not
    // decipher (only the empty password enciphers to nothing) reads as itself.
    login.password = DecryptStoredPassword(stored, key);
    // With nothing stored, the fallback copies an empty text and the password stays empty.
    if (login.password.empty())
        login.password = stored;
    login.automatic = config.ReadBool("ProteinScape auto", false);
    return login;
}
