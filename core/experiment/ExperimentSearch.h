#pragma once

#include "core/database/QueryRows.h"
#include "core/database/SqlParam.h"

#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class DatabaseManager;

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
};

// How the text of a full search is read: the terms of ParseSearchTerms
// (quotes, backslashes, "%...%" substrings), or the experiment manager's
// pattern with its "*" and "?" wildcards (ManagerSearchPattern).
enum class SearchSyntax { Terms, Wildcards };

// ExperimentSearch: finds experiments by a text, lists a folder's
// experiments, and finds an experiment by its exact name.
//
// Modes, chosen in this order:
// - listing: no text, or a text that is empty, blank or the single wildcard
//   "*": every experiment of the folder, in the order they were filed;
// - exact name: the experiments of the folder whose name is the text, byte
//   for byte on every engine;
// - full search: every experiment, in any folder, with a current text value
//   (name, annotations, paths, metadata values, and annotations of its
//   superspots) that holds a term of the text as a whole word (see
//   SearchTerms.h); sorted by hit count, highest first, ties in the order
//   found. Values of TECH_NOTES do not count.
// Folder ids: 0 the top level, negative any folder (listing and exact name).
// Every word reaches SQL as a bound LIKE pattern with '\' as escape, on
// every engine; nothing the user types changes a statement. A failure is
// reported and ends the search with what was gathered.
class ExperimentSearch {
public:
    explicit ExperimentSearch(DatabaseManager& db) : db_(db) {}

    ExperimentSearchResult Search(const std::string* text, int folderId, bool exactName,
                                  MetadataKeyIndex* keys = nullptr, SearchSyntax syntax = SearchSyntax::Terms);

    // Whether the text asks for the listing of a folder.
    static bool IsListingText(const std::string* text);

    // The condition on "i2.value_str" for the text's patterns, with one
    // parameter per pattern appended; a text without terms matches nothing.
    std::string BuildSearchCondition(const std::string& text, SqlParams& params,
                                     SearchSyntax syntax = SearchSyntax::Terms) const;

private:
    void ListFolder(const std::string* exactName, int folderId, ExperimentSearchResult& result);
    void FullSearch(const std::string& text, MetadataKeyIndex* keys, SearchSyntax syntax,
                    ExperimentSearchResult& result);
    // Columns 1 and 2 of every row, as a map.
    QueryOutcome ReadIntPairs(const std::string& sql, std::unordered_map<int, int>& pairs);

    DatabaseManager& db_;
};
