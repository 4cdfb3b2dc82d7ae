#include "core/experiment/ExperimentSearch.h"

#include "core/database/DatabaseManager.h"
#include "core/database/QueryRows.h"
#include "core/experiment/SearchScreen.h"
#include "core/experiment/SearchTerms.h"

#include <algorithm>
#include <set>

namespace {

// The index hints of the statements that join the object info with itself:
// i1 holds the folder rows, i2 the other rows.
struct Hints {
    std::string select;
    std::string i1;
    std::string i2;
};

Hints HintsOf(const DatabaseManager& db)
{
    return {db.IndexHintAfterSelect("tqti_object_info6", "i1") + db.IndexHintAfterSelect("tqti_object_info1", "i2"),
            db.IndexHintAfterTable("tqti_object_info6", "i1"), db.IndexHintAfterTable("tqti_object_info1", "i2")};
}

// The annotation values of metadata, filed under their key.
bool IsMetadataValue(const std::string& infoType)
{
    return infoType == "MD_VALUE_NAME" || infoType == "MD_VALUE_SUFFIX" || infoType == "MD_VALUE_COMMENT";
}

// Rows asked about in one statement: their ids are bound parameters, and
// SQLite took at most 999 of those before 3.32.
constexpr std::size_t kRowsPerQuestion = 500;

}  // namespace

const char* MetadataEntityName(int entity)
{
    static const char* const kNames[] = {"Other", "Folder", "Experiment", "Gel Group", "Gel", "Superspot", "Spot"};
    return entity >= 0 && entity < 7 ? kNames[entity] : kNames[0];
}

std::string SearchCategoryOf(const std::string& infoType)
{
    if (infoType == "ANNOT" || infoType == "DESC")
        return "Description/Annotation";
    if (infoType == "FILEPATH" || infoType == "GELS_PATH" || infoType == "ORIG_FILE_PATH")
        return "Filepath-Information";
    return infoType;
}

bool ExperimentSearch::IsListingText(const std::string* text)
{
    if (text == nullptr)
        return true;
    const std::size_t first = text->find_first_not_of(' ');
    if (first == std::string::npos)
        return true;
    if (text->find_last_not_of(' ') != first)
        return false;
    // One character: a letter or a digit is a word to search for; anything
    // else (the wildcards above all) asks for the folder.
    const char c = (*text)[first];
    return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
}

std::string ExperimentSearch::TermCondition(const std::string& term, SqlParams& params) const
{
    if (db_.RegexSearch()) {
        params.push_back(SqlParam::Text(TermRegex(term)));
        return " ( i2.value_str RLIKE ? )";
    }
    // No term holds a backslash (the parser takes each as an escape), so the
    // patterns need no escape character; naming one keeps every engine's
    // LIKE alike (MySQL's has '\\' by default).
    const std::string escape = " ESCAPE " + db_.QuoteString("\\");
    std::string group;
    for (const std::string& p : TermLikePatterns(term)) {
        if (!group.empty())
            group += " OR ";
        group += " ( i2.value_str LIKE ?" + escape + " )";
        params.push_back(SqlParam::Text(p));
    }
    return " (" + group + " )";
}

std::string ExperimentSearch::BuildSearchCondition(const std::string& text, SqlParams& params) const
{
    // One group per term, the groups one after another: the expression
    // grows one level deeper per term (SQLite takes 1000 levels), not by
    // each of its patterns.
    const std::vector<std::string> terms = ParseSearchTerms(text).terms;
    if (terms.empty())
        return "1 = 0";
    std::string condition;
    for (const std::string& term : terms) {
        if (!condition.empty())
            condition += " OR ";
        condition += TermCondition(term, params);
    }
    return condition;
}

ExperimentSearchResult ExperimentSearch::Search(const std::string* text, int folderId, bool exactName,
                                                MetadataKeyIndex* keys)
{
    ExperimentSearchResult result;
    if (exactName && text != nullptr)
        ListFolder(text, folderId, result);
    else if (IsListingText(text))
        ListFolder(nullptr, folderId, result);
    else if (std::string refusal = SearchTextRefusal(*text); !refusal.empty())
        result.refusal = std::move(refusal);  // no statement runs
    else
        FullSearch(*text, keys, result);
    return result;
}

void ExperimentSearch::ListFolder(const std::string* exactName, int folderId, ExperimentSearchResult& result)
{
    const Hints hints = HintsOf(db_);
    std::string sql = "SELECT " + hints.select + "i2.value_str,i2.exper_id,i1.value_int   FROM tqt_object_info i1" +
                      hints.i1 + "      ,tqt_object_info i2" + hints.i2 +
                      "  WHERE i1.object_type = 'EXPERIMENT' AND i1.object_id IS NULL AND i1.info_type = 'FOLDER_ID'"
                      "    AND i2.object_type = 'EXPERIMENT' AND i2.object_id IS NULL AND i2.info_type = 'NAME'"
                      "    AND i2.exper_id = i1.exper_id" +
                      db_.VersionFilter("i1.") + db_.VersionFilter("i2.");
    SqlParams params;
    if (folderId > 0) {
        sql += " AND i1.value_int = ?";
        params.push_back(SqlParam::Int(folderId));
    } else if (folderId == 0) {
        sql += " AND i1.value_int IS NULL";
    }
    if (exactName != nullptr) {
        // Narrows the rows; the byte comparison below decides, so that every
        // engine follows the same case and blank rules.
        if (exactName->empty()) {
            sql += " AND i2.value_str IS NULL";
        } else {
            sql += " AND i2.value_str = ?";
            params.push_back(SqlParam::Text(*exactName));
        }
    }
    sql += " ORDER BY i1.id" + db_.QueryOptionSuffix(false);
    std::string name;
    int id = 0;
    int folder = 0;
    const QueryOutcome outcome = ForEachRow(db_, sql, params, [&] {
        if (!ReadTextOrEmpty(db_, 1, name) || !ReadIntOrZero(db_, 2, id) || !ReadIntOrZero(db_, 3, folder))
            return false;
        if (exactName != nullptr && name != *exactName)
            return true;
        result.ids.push_back(id);
        result.names.push_back(name);
        result.folderIds.push_back(folder);
        return true;
    });
    if (outcome != QueryOutcome::Done) {
        db_.ReportError("", true);
        return;
    }
    (void)db_.Commit();  // ends the reading transaction; a refusal was reported
}

QueryOutcome ExperimentSearch::ReadIntPairs(const std::string& sql, std::unordered_map<int, int>& pairs)
{
    int key = 0;
    int value = 0;
    return ForEachRow(db_, sql, {}, [&] {
        if (!ReadIntOrZero(db_, 1, key) || !ReadIntOrZero(db_, 2, value))
            return false;
        pairs[key] = value;
        return true;
    });
}

void ExperimentSearch::FullSearch(const std::string& text, MetadataKeyIndex* keys, ExperimentSearchResult& result)
{
    // Small tables first: names, folders and (for metadata) the key of each
    // annotation definition.
    std::unordered_map<int, std::string> names;
    std::unordered_map<int, int> folders;
    std::unordered_map<int, int> keyOfDefinition;
    int id = 0;
    std::string readName;
    QueryOutcome outcome = ForEachRow(
        db_,
        "SELECT exper_id, value_str FROM tqt_object_info WHERE object_type = 'EXPERIMENT' AND info_type = 'NAME'"
        " AND object_id IS NULL AND exper_id IS NOT NULL" +
            db_.VersionFilter(""),
        {}, [&] {
            if (!ReadIntOrZero(db_, 1, id) || !ReadTextOrEmpty(db_, 2, readName))
                return false;
            names[id] = readName;
            return true;
        });
    if (outcome == QueryOutcome::Done)
        outcome = ReadIntPairs("SELECT exper_id, value_int FROM tqt_object_info WHERE object_type = 'EXPERIMENT'"
                               " AND info_type = 'FOLDER_ID' AND object_id IS NULL AND exper_id IS NOT NULL" +
                                   db_.VersionFilter(""),
                               folders);
    if (outcome == QueryOutcome::Done && keys != nullptr)
        outcome = ReadIntPairs("SELECT id,object_info_id FROM tqt_object_info WHERE info_type = 'MD_VALUE_DEF'" +
                                   db_.VersionFilter(""),
                               keyOfDefinition);

    // Each matching row credits its experiment.
    const auto credit = [&](const FoundValue& found) {
        if (found.infoType == "TECH_NOTES")
            return;
        auto [at, isNew] = result.hits.try_emplace(found.experiment);
        if (isNew)
            result.ids.push_back(found.experiment);
        SearchHit& hit = at->second;
        ++hit.hitCount;
        if (keys == nullptr || !IsMetadataValue(found.infoType)) {
            hit.textsByCategory[SearchCategoryOf(found.infoType)].push_back(found.value);
            return;
        }
        const auto key = keyOfDefinition.find(found.definition);
        const std::vector<std::pair<int, std::string>> entities =
            key != keyOfDefinition.end() ? keys->EntitiesOfKey(key->second) : std::vector<std::pair<int, std::string>>();
        if (entities.empty())
            hit.textsByCategory["Meta-Annotations"].push_back(found.value);
        for (const auto& [entity, keyName] : entities)
            hit.textsByCategory[std::string(MetadataEntityName(entity)) + "-Key: " + keyName].push_back(found.value);
    };
    // The rows: text values of experiments filed in a folder or at the top
    // level, then superspot annotations, which credit every experiment whose
    // current superspot set holds the superspot. Columns: value, experiment,
    // folder or superspot, info type, annotation definition, row id.
    const Hints hints = HintsOf(db_);
    const std::string experimentColumns =
        "SELECT " + hints.select + "i2.value_str,i2.exper_id,i1.value_int,i2.info_type,i2.object_info_id";
    const std::string experimentRows =
        "   FROM tqt_object_info i1" + hints.i1 + "      ,tqt_object_info i2" + hints.i2 +
        "  WHERE i1.object_type = 'EXPERIMENT' AND i1.object_id IS NULL AND i1.info_type = 'FOLDER_ID'"
        "    AND i2.exper_id = i1.exper_id " +
        db_.VersionFilter("i1.") + db_.VersionFilter("i2.") + " AND i2.value_int IS NULL ";
    const std::string superspotColumns = "SELECT i2.value_str,i1.exper_id,i2.object_id,i2.info_type,i2.object_info_id";
    const std::string superspotRows = "   FROM tqt_object_info i2      ,tqt_superspot_sets i1"
                                      "   WHERE i2.object_type = 'SUPERSPOT'     AND i2.object_id = i1.ss_id " +
                                      db_.VersionFilter("i2.") + db_.VersionFilter("i1.") +
                                      " AND i2.value_int IS NULL ";
    if (db_.ScreensSearchValues()) {
        const std::vector<std::string> terms = ParseSearchTerms(text).terms;
        SearchScreen screen(terms, db_.RegexSearch() ? SearchScreen::Words::Starts : SearchScreen::Words::Whole);
        if (outcome == QueryOutcome::Done && !terms.empty())
            outcome = ScreenedValues(experimentColumns + ",i2.id" + experimentRows +
                                         " AND i2.value_str IS NOT NULL  ORDER BY i1.id" +
                                         db_.QueryOptionSuffix(false),
                                     terms, screen, credit);
        if (outcome == QueryOutcome::Done && !terms.empty())
            outcome = ScreenedValues(superspotColumns + ",i2.id" + superspotRows + " AND i2.value_str IS NOT NULL ",
                                     terms, screen, credit);
    } else {
        SqlParams patterns;
        const std::string condition = " AND ( " + BuildSearchCondition(text, patterns) + " ) ";
        FoundValue found;
        const auto readAndCredit = [&] {
            if (!ReadTextOrEmpty(db_, 1, found.value) || !ReadIntOrZero(db_, 2, found.experiment) ||
                !ReadTextOrEmpty(db_, 4, found.infoType) || !ReadIntOrZero(db_, 5, found.definition))
                return false;
            credit(found);
            return true;
        };
        if (outcome == QueryOutcome::Done)
            outcome = ForEachRow(db_,
                                 experimentColumns + experimentRows + condition + " ORDER BY i1.id" +
                                     db_.QueryOptionSuffix(false),
                                 patterns, readAndCredit);
        if (outcome == QueryOutcome::Done)
            outcome = ForEachRow(db_, superspotColumns + superspotRows + condition, patterns, readAndCredit);
    }
    if (outcome != QueryOutcome::Done)
        db_.ReportError("", true);

    std::stable_sort(result.ids.begin(), result.ids.end(),
                     [&](int a, int b) { return result.hits[a].hitCount > result.hits[b].hitCount; });
    for (const int experimentId : result.ids) {
        const auto name = names.find(experimentId);
        result.names.push_back(name != names.end() ? name->second : std::string());
        const auto folder = folders.find(experimentId);
        result.folderIds.push_back(folder != folders.end() ? folder->second : 0);
    }
    if (outcome == QueryOutcome::Done)
        (void)db_.Commit();  // ends the reading transaction; a refusal was reported
}

QueryOutcome ExperimentSearch::ScreenedValues(const std::string& sql, const std::vector<std::string>& terms,
                                              SearchScreen& screen,
                                              const std::function<void(const FoundValue&)>& credit)
{
    // A value that some term may match, with those terms, until the engine
    // has said whether one of them does.
    struct Waiting {
        FoundValue found;
        int rowId = 0;
        std::vector<std::size_t> terms;  // in term order
        std::size_t next = 0;            // the first of them not yet come to
        bool matched = false;
    };
    std::vector<Waiting> waiting;
    Waiting row;
    QueryOutcome outcome = ForEachRow(db_, sql, {}, [&] {
        if (!ReadTextOrEmpty(db_, 1, row.found.value) || !ReadIntOrZero(db_, 2, row.found.experiment) ||
            !ReadTextOrEmpty(db_, 4, row.found.infoType) || !ReadIntOrZero(db_, 5, row.found.definition) ||
            !ReadIntOrZero(db_, 6, row.rowId))
            return false;
        if (row.found.infoType == "TECH_NOTES")
            return true;  // never counts
        screen.TermsThatMayMatch(row.found.value, row.terms);
        if (!row.terms.empty())
            waiting.push_back(row);
        return true;
    });
    // The engine decides, term by term: one statement for the rows that may
    // hold the term and did not hold an earlier one (a few hundred at a
    // time), with that term's condition alone.
    for (std::size_t t = 0; outcome == QueryOutcome::Done && t < terms.size(); ++t) {
        std::vector<std::size_t> rows;
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            Waiting& w = waiting[i];
            if (w.next < w.terms.size() && w.terms[w.next] == t) {
                ++w.next;
                if (!w.matched)
                    rows.push_back(i);
            }
        }
        for (std::size_t first = 0; outcome == QueryOutcome::Done && first < rows.size(); first += kRowsPerQuestion) {
            const std::size_t end = std::min(rows.size(), first + kRowsPerQuestion);
            // A superspot's annotation comes once per experiment that holds
            // the superspot: one row id, several rows.
            std::set<int> ids;
            for (std::size_t r = first; r < end; ++r)
                ids.insert(waiting[rows[r]].rowId);
            SqlParams params;
            std::string list;
            for (const int rowId : ids) {
                list += list.empty() ? "?" : ",?";
                params.push_back(SqlParam::Int(rowId));
            }
            const std::string condition = TermCondition(terms[t], params);
            std::set<int> matchedIds;
            int matchedId = 0;
            const std::string sql = "SELECT i2.id FROM tqt_object_info i2 WHERE i2.id IN (" + list + ") AND" + condition;
            outcome = ForEachRow(db_, sql, params, [&] {
                if (!ReadIntOrZero(db_, 1, matchedId))
                    return false;
                matchedIds.insert(matchedId);
                return true;
            });
            for (std::size_t r = first; outcome == QueryOutcome::Done && r < end; ++r)
                waiting[rows[r]].matched = matchedIds.count(waiting[rows[r]].rowId) > 0;
        }
    }
    if (outcome != QueryOutcome::Done)
        return outcome;
    for (const Waiting& w : waiting)
        if (w.matched)
            credit(w.found);
    return outcome;
}
