/*
 * Walks query results through the manager's single open statement and turns each way a walk can
 * end into a QueryOutcome. A walk opens the query, fetches until the end or a failure, and closes
 * it. The callbacks run between fetches and read the current row from the same manager, for which
 * the two column readers serve.
 */
#include "core/database/QueryRows.h"

#include "core/database/DatabaseManager.h"

QueryOutcome ForEachRow(DatabaseManager& db, const std::string& sql, const SqlParams& params,
                        const std::function<bool()>& onRow)
{
    QueryOutcome outcome = QueryOutcome::Done;
    if (!db.OpenQuery(sql, params)) {
        outcome = QueryOutcome::StatementFailed;
    } else {
        for (;;) {
            const DatabaseManager::FetchResult r = db.Fetch();
            if (r == DatabaseManager::FetchResult::End)
                break;
            // A callback's false stops the walk and counts as a failed read, so it cannot serve as
            // a normal early exit.
            if (r == DatabaseManager::FetchResult::Error || !onRow()) {
                outcome = QueryOutcome::ReadFailed;
                break;
            }
        }
    }
    // Reached after a failed open too, so the statement is closed on every returned outcome.
    db.CloseQuery();
    return outcome;
}

QueryOutcome ForEachBlock(DatabaseManager& db, const std::string& sql, const SqlParams& params,
                          const std::vector<odbc::BlockColumn>& columns, std::size_t rows,
                          const std::function<bool(std::size_t)>& onBlock)
{
    QueryOutcome outcome = QueryOutcome::Done;
    if (!db.OpenQuery(sql, params)) {
        outcome = QueryOutcome::StatementFailed;
    } else {
        for (;;) {
            std::size_t fetched = 0;
            const DatabaseManager::FetchResult r = db.FetchBlock(columns, rows, fetched);
            if (r == DatabaseManager::FetchResult::End)
                break;
            if (r == DatabaseManager::FetchResult::Error || !onBlock(fetched)) {
                outcome = QueryOutcome::ReadFailed;
                break;
            }
        }
    }
    db.CloseQuery();
    return outcome;
}

bool ReadIntOrZero(DatabaseManager& db, int column, int& value)
{
    bool isNull = false;
    int v = 0;
    if (!db.ReadInt(column, v, &isNull))
        return false;
    // Assigned only after a successful read; on failure the caller's value stays as it was.
    value = isNull ? 0 : v;
    return true;
}

bool ReadTextOrEmpty(DatabaseManager& db, int column, std::string& value)
{
    bool isNull = false;
    std::string v;
    if (!db.ReadText(column, v, &isNull))
        return false;
    value = isNull ? std::string() : std::move(v);
    return true;
}

std::string PlainDateColumn(const DatabaseManager& db, const std::string& column, bool withTime)
{
    std::string text = db.FormatDateColumn(column, withTime);
    // Searching on from at + 1 keeps the remaining sign from pairing again: "%%%%" becomes "%%",
    // not "%".
    for (std::size_t at = text.find("%%"); at != std::string::npos; at = text.find("%%", at + 1))
        text.erase(at, 1);
    return text;
}
