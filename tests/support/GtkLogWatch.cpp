/*
 * Puts a writer of its own into GLib's structured logging and copies each critical and warning to
 * every living GtkLogWatch. Install looks the GLib functions up by name and sets the writer once
 * per process. From then on Write forwards each message to GLib's default writer, and hands those
 * two levels to the watches registered in the shared Hook. The query methods only search or count
 * the entries a watch has collected.
 */
#include "tests/support/GtkLogWatch.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <mutex>

#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

// Present when the executable runs under AddressSanitizer: prints the
// current stack with file and line.
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

namespace testgui {
namespace {

// The few GLib declarations needed, as GLib's ABI defines them.
struct LogField {
    // GLib passes arrays of this struct, so the order and size of the members must match its own.
    const char* key;
    const void* value;
    long length;  // gssize: -1 for a NUL-terminated text
};
using WriterFn = int (*)(int level, const LogField* fields, std::size_t count, void* data);
using SetWriterFn = void (*)(WriterFn writer, void* data, void (*freeData)(void*));
using AlwaysFatalFn = int (*)(int mask);
using FatalMaskFn = int (*)(const char* domain, int mask);

// Bits of GLib's log level flags; a level may carry several at once, so test them with a mask.
constexpr int kFlagRecursion = 1 << 0;
constexpr int kLevelError = 1 << 2;
constexpr int kLevelCritical = 1 << 3;
constexpr int kLevelWarning = 1 << 4;

// Domains whose fatal mask the stack mode lowers (see Install).
const char* const kDomains[] = {"Gtk", "Gdk", "GLib-GObject", "GLib", "GLib-GIO", "GdkPixbuf", "Pango"};

// One per process. tried and installed are separate so that a failed lookup is remembered and not
// repeated; mutex guards the list of watches.
struct Hook {
    bool tried = false;
    bool installed = false;
    WriterFn defaultWriter = nullptr;
    GtkLogWatch::Diagnostic diagnostic;
    std::vector<GtkLogWatch*> watches;
    std::mutex mutex;
};

Hook& TheHook()
{
    static Hook hook;
    return hook;
}

void PrintStack()
{
    // A weak symbol that nothing defines has a null address, which is how a run without the
    // sanitizer is told apart.
    if (__sanitizer_print_stack_trace != nullptr) {
        __sanitizer_print_stack_trace();
        return;
    }
    void* frames[64];
    const int count = backtrace(frames, 64);
    // Writes straight to the descriptor without allocating memory.
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
}

bool ContainsAny(const std::string& text, std::initializer_list<std::string_view> parts)
{
    return std::any_of(parts.begin(), parts.end(),
                       [&text](std::string_view part) { return text.find(part) != std::string::npos; });
}

// Only presence counts: the value "0" turns the stacks on too.
bool StacksAsked() { return std::getenv("TESSARUNE_GTK_LOG_STACKS") != nullptr; }

std::string FieldText(const LogField& field)
{
    if (field.value == nullptr)
        return {};
    const auto* text = static_cast<const char*>(field.value);
    // A field with a length need not end in NUL, so exactly that many bytes are taken.
    return field.length < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(field.length));
}

// Every message passes here: GLib hands the structured ones to the writer
// directly and the classic ones through its default handler.
int Write(int level, const LogField* fields, std::size_t count, void* data)
{
    Hook& hook = TheHook();
    // Runs first, so that the message stands on stderr above its stack, and its result is what
    // GLib gets back.
    const int written = hook.defaultWriter(level, fields, count, data);
    if ((level & (kLevelCritical | kLevelWarning)) == 0)
        return written;
    GtkLogEntry entry;
    entry.critical = (level & kLevelCritical) != 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string key = fields[i].key != nullptr ? fields[i].key : "";
        if (key == "GLIB_DOMAIN")
            entry.domain = FieldText(fields[i]);
        else if (key == "MESSAGE")
            entry.message = FieldText(fields[i]);
    }
    // The diagnostic asks the toolkit about sizes, which may log again; a
    // nested message must not run it once more.
    static thread_local bool diagnosing = false;
    // The flag is per thread. A nested message skips this block but is still recorded, ahead of
    // the message that caused it.
    if (StacksAsked() && !diagnosing) {
        diagnosing = true;
        PrintStack();
        if (hook.diagnostic)
            std::fprintf(stderr, "%s\n", hook.diagnostic().c_str());
        diagnosing = false;
    }
    // Taken only after the diagnostic has run: a message logged from there can enter Write again
    // on this thread, and locking this mutex twice would deadlock.
    std::lock_guard<std::mutex> lock(hook.mutex);
    for (GtkLogWatch* watch : hook.watches)
        watch->Record(entry);
    return written;
}

bool Install()
{
    Hook& hook = TheHook();
    // Held to the end, so two threads cannot both set the writer.
    std::lock_guard<std::mutex> lock(hook.mutex);
    if (hook.tried)
        return hook.installed;
    hook.tried = true;
    auto setWriter = reinterpret_cast<SetWriterFn>(dlsym(RTLD_DEFAULT, "g_log_set_writer_func"));
    // Must be known before the writer is set, since Write calls it for every message.
    hook.defaultWriter = reinterpret_cast<WriterFn>(dlsym(RTLD_DEFAULT, "g_log_writer_default"));
    if (setWriter == nullptr || hook.defaultWriter == nullptr)
        return false;
    // GLib takes one writer per process, set once.
    setWriter(&Write, nullptr, nullptr);
    // GLib aborts on a message logged while one is handled; the diagnostic
    // may cause one, which is then only printed.
    if (StacksAsked()) {
        if (auto alwaysFatal = reinterpret_cast<AlwaysFatalFn>(dlsym(RTLD_DEFAULT, "g_log_set_always_fatal"))) {
            // The old mask is only available as the result of setting a new one, hence two calls:
            // a mask of 5 (recursion and error) goes back as 4.
            const int mask = alwaysFatal(0);
            alwaysFatal(mask & ~kFlagRecursion);
        }
        // Each domain has a fatal mask of its own beside the global one, so the recursion bit has
        // to go from each; errors stay fatal.
        if (auto fatalMask = reinterpret_cast<FatalMaskFn>(dlsym(RTLD_DEFAULT, "g_log_set_fatal_mask")))
            for (const char* domain : kDomains)
                fatalMask(domain, kLevelError);
    }
    hook.installed = true;
    return true;
}

}  // namespace

GtkLogWatch::GtkLogWatch()
{
    // Install locks the same mutex, so it must return before the lock below. If it fails, the
    // watch is still registered but stays empty; Available() tells the two cases apart.
    Install();
    Hook& hook = TheHook();
    std::lock_guard<std::mutex> lock(hook.mutex);
    hook.watches.push_back(this);
}

GtkLogWatch::~GtkLogWatch()
{
    Hook& hook = TheHook();
    std::lock_guard<std::mutex> lock(hook.mutex);
    // Removes just this watch, so watches may end in any order. Once the lock is released Write
    // can no longer reach it.
    hook.watches.erase(std::remove(hook.watches.begin(), hook.watches.end(), this), hook.watches.end());
}

bool GtkLogWatch::Available() { return Install(); }

// Shared by all watches and kept after they end; an empty function switches it off.
void GtkLogWatch::SetDiagnostic(Diagnostic diagnostic) { TheHook().diagnostic = std::move(diagnostic); }

std::size_t GtkLogWatch::Criticals() const
{
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const GtkLogEntry& e) { return e.critical; }));
}

// Write passes on only criticals and warnings, so whatever is not critical is a warning.
std::size_t GtkLogWatch::Warnings() const { return entries_.size() - Criticals(); }

std::vector<GtkLogEntry> GtkLogWatch::Matching(std::string_view text) const
{
    std::vector<GtkLogEntry> found;
    for (const GtkLogEntry& entry : entries_)
        if (entry.message.find(text) != std::string::npos)
            found.push_back(entry);
    return found;
}

std::vector<GtkLogEntry> GtkLogWatch::CallsOnDestroyedWidgets() const
{
    std::vector<GtkLogEntry> found;
    // The opening quote ties the match to the start of the failed expression, and the open end
    // lets any argument name pass.
    for (const GtkLogEntry& entry : entries_)
        if (ContainsAny(entry.message, {"'GTK_IS_WIDGET", "'GDK_IS_WINDOW", "'GTK_IS_WINDOW"}))
            found.push_back(entry);
    return found;
}

std::vector<GtkLogEntry> GtkLogWatch::SizingMessages() const
{
    std::vector<GtkLogEntry> found;
    // The search is case-sensitive, so both spellings of the allocation word are listed.
    for (const GtkLogEntry& entry : entries_)
        if (ContainsAny(entry.message, {"size >= 0", "Negative content", "allocate", "Allocating"}))
            found.push_back(entry);
    return found;
}

std::string GtkLogWatch::Summary() const
{
    // The level is not part of the key: a critical and a warning with the same text share a line.
    std::map<std::string, std::size_t> counts;
    for (const GtkLogEntry& entry : entries_)
        ++counts[entry.domain + ": " + entry.message];
    std::vector<std::pair<std::string, std::size_t>> lines(counts.begin(), counts.end());
    // The map yields its texts in alphabetical order and the stable sort keeps that among equal
    // counts, so the same messages always give the same summary.
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string summary;
    for (const auto& [text, count] : lines)
        summary += std::to_string(count) + " x " + text + "\n";
    return summary;
}

}  // namespace testgui
