#pragma once

#include <filesystem>
#include <string>
#include <vector>

// One operation whose take-back the database refused: its journal id, the
// experiment it worked on (0 for none) and its type name, by which a later
// run recognises it before it takes it back.
struct PendingTakeBack {
    int operation = 0;
    int experimentId = 0;
    std::string typeName;
    bool operator==(const PendingTakeBack&) const = default;
};

// PendingTakeBackRecord: the operations of one database whose take-back is
// still to be done, kept in a small file of the program's settings folder,
// so that a run that ends while its database refuses every write (a full
// disk) leaves them to the next start, which takes them back before
// anything else. The settings folder is used because the database's own
// disk may be the full one.
//
// One file a database, named after a CRC of the database's identity
// ("takeback-<8 hex digits>.txt"); its first line is the identity itself,
// which a read compares, then one line an operation: "<operation>\t<experiment>\t<type name>".
// The file is replaced whole (OutputFile) and removed when no operation is
// left. Without a folder (SetFolder with an empty path: tests, a program
// whose settings folder is unknown) nothing is kept beyond the process.
class PendingTakeBackRecord {
public:
    // The process-wide folder of the records; empty keeps none.
    static void SetFolder(std::filesystem::path folder);
    static std::filesystem::path Folder();

    explicit PendingTakeBackRecord(std::string identity);

    // The operations recorded for this database, in the order written; empty
    // when there is no record, it belongs to another database, or a line is
    // not of the form written (a damaged record is read as far as it is
    // whole).
    std::vector<PendingTakeBack> Read() const;
    // Replaces the record with `operations` (removes it when empty). False
    // with the reason in `error` when it could not be written.
    [[nodiscard]] bool Write(const std::vector<PendingTakeBack>& operations, std::string& error) const;

    // The record's file; empty without a folder.
    std::filesystem::path FilePath() const;

private:
    std::string identity_;
};
