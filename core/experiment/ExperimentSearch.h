#pragma once

#include "core/database/QueryRows.h"
#include "core/database/SqlParam.h"

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class DatabaseManager;
class SearchScreen;

// What a full search found in one experiment.
struct SearchHit {
    // Matching rows that belong to the experiment.
    int hitCount = 0;
    // Matched texts by category ("Description/Annotation",
    // "Filepath-Information", "Experiment-Key: Operator", ...), each list in
    // the order found.
    std::map<std::string, std::vector<std::string>> textsByCategory;
};

// Experiment id to what was found there.
using SearchHitTable = std::unordered_map<int, SearchHit>;

// What the search needs of the metadata layer, which lives above the core:
// for the key of an annotation value, the entities (0 to 6) whose key maps
// hold it, with the key's name.
class MetadataKeyIndex {
public:
    virtual ~MetadataKeyIndex() = default;
    virtual std::vector<std::pair<int, std::string>> EntitiesOfKey(int keyId) = 0;
};

// The display name of a metadata entity number 0 to 6 ("Other", "Folder",
// "Experiment", "Gel Group", "Gel", "Superspot", "Spot"); "Other" beyond.
const char* MetadataEntityName(int entity);

// The category under which a matched text of `infoType` is filed when it is
// not a metadata annotation value.
std::string SearchCategoryOf(const std::string& infoType);

// What SearchExperiments fills.
struct ExperimentSearchResult {
    std::vector<int> ids;
    std::vector<std::string> names;
    std::vector<int> folderIds;  // 0: top level
    SearchHitTable hits;
    // What the full search could not take, for the user (a text of too many
    // or too long words, SearchTextRefusal); empty when it ran.
    std::string refusal;
};

// ExperimentSearch: finds experiments by a text, lists a folder's
// experiments, and finds an experiment by its exact name.
//
// Modes, chosen in this order:
// - listing: no text, or a text that is empty or blank or holds, between
//   blanks, a single character that is neither an ASCII letter nor a digit
//   ("*", "%", "_"): every experiment of the folder, in the order they were
//   filed;
// - exact name: the experiments of the folder whose name is the text, byte
//   for byte on every engine;
// - full search: every experiment, in any folder, with a current text value
//   (name, annotations, paths, metadata values, and annotations of its
//   superspots) that holds a term of the text (see SearchTerms.h): as a
//   whole word through LIKE patterns, or, on an engine that searches by
//   regular expression (MySQL), at the start of a word through one RLIKE
//   expression per term; sorted by hit count, highest first, ties in the order found.
//   Values of TECH_NOTES do not count. A text beyond what the search takes
//   (SearchTextRefusal: more than kMostSearchTerms words, or a word of more
//   than kLongestSearchTerm characters) runs no statement; the result then
//   says why (`refusal`) instead of showing a database error.
// Folder ids: 0 the top level, negative any folder (listing and exact name).
// Every pattern reaches SQL as a bound parameter (LIKE with '\' as escape);
// nothing the user types changes a statement. A failure is reported and ends
// the search with what was gathered.
//
// On the engines that allow it (DatabaseManager::ScreensSearchValues: SQLite
// and MySQL) the full search reads the text values without a pattern and
// screens them in the program (SearchScreen.h); the engine then matches only
// the values that some term may match, each against that term's condition
// alone. Matching every value against every term took the engines seconds
// at the limit (100 words of 500 characters over 1,000 annotations of 4,000
// characters: SQLite 3 s, MariaDB 17 s), with the window frozen meanwhile.
// What is found stays what the engine's patterns find.
class ExperimentSearch {
public:
    explicit ExperimentSearch(DatabaseManager& db) : db_(db) {}

    ExperimentSearchResult Search(const std::string* text, int folderId, bool exactName,
                                  MetadataKeyIndex* keys = nullptr);

    // Whether the text asks for the listing of a folder.
    static bool IsListingText(const std::string* text);

    // The condition on "i2.value_str" for the text's terms, with its
    // parameters appended (one per LIKE pattern, or one expression per
    // term); a text without terms matches nothing.
    std::string BuildSearchCondition(const std::string& text, SqlParams& params) const;

private:
    // A matching row's value and what it credits.
    struct FoundValue {
        std::string value;
        int experiment = 0;
        std::string infoType;
        int definition = 0;  // the annotation definition of a metadata value
    };
    // The condition on "i2.value_str" of one term (its nine LIKE patterns
    // in one group, or its RLIKE expression), with its parameters appended.
    std::string TermCondition(const std::string& term, SqlParams& params) const;
    void ListFolder(const std::string* exactName, int folderId, ExperimentSearchResult& result);
    void FullSearch(const std::string& text, MetadataKeyIndex* keys, ExperimentSearchResult& result);
    // Columns 1 and 2 of every row, as a map.
    [[nodiscard]] QueryOutcome ReadIntPairs(const std::string& sql, std::unordered_map<int, int>& pairs);
    // Runs `sql` (columns: value, experiment, folder or superspot, info
    // type, annotation definition, row id; no pattern), keeps the values
    // that the screen lets through, asks the engine which of them a term
    // matches, and credits those in the order they came.
    [[nodiscard]]
    QueryOutcome ScreenedValues(const std::string& sql, const std::vector<std::string>& terms, SearchScreen& screen,
                                const std::function<void(const FoundValue&)>& credit);

    DatabaseManager& db_;
};
