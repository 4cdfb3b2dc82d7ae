#pragma once

#include <optional>
#include <string>
#include <string_view>

// The default document properties of a printer as the CUPS client keeps
// them in its "lpoptions" files (the system's, then the user's): one line
// per printer, "Default NAME options..." or "Dest NAME options...", options
// written "key=value" with optional quotes.
struct PrinterDefaults {
    std::optional<int> copies;
    std::optional<bool> landscape;
    std::optional<bool> collate;
    std::optional<bool> colour;
    // 2 long edge ("vertical"), 1 short edge ("horizontal"), 0 one-sided.
    std::optional<int> duplex;
    // -1 high, -2 medium, -3 low, -4 draft, or dots per inch.
    std::optional<int> quality;
    // A standard paper by its wxPaperSize id, or a size in millimetres.
    std::optional<int> paperId;
    std::optional<int> paperWidthMm;
    std::optional<int> paperHeightMm;

    friend bool operator==(const PrinterDefaults&, const PrinterDefaults&) = default;
};

// The printer named by the last "Default" line, if any.
std::optional<std::string> DefaultPrinterInLpOptions(std::string_view text);

// The options of `printer` (case-insensitive; instances "NAME/x" are other
// printers); nullopt when no line names it. Later lines override earlier
// ones, so the user's file can follow the system's.
std::optional<PrinterDefaults> PrinterDefaultsInLpOptions(std::string_view text, std::string_view printer);

// Reads one option into `defaults` (unknown options are ignored).
void ApplyPrinterOption(PrinterDefaults& defaults, std::string_view key, std::string_view value);
