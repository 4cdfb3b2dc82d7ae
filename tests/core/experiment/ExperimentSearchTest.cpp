// The experiment search on both engines: whole words, quotes, wildcards and
// backslashes typed by the user, the listing and exact-name modes, the hit
// table with its categories, superspot annotations and what never counts.
#include "core/experiment/ExperimentSearch.h"
#include "core/experiment/ExperimentStore.h"
#include "core/experiment/Folders.h"
#include "core/experiment/SearchTerms.h"
#include "tests/core/experiment/ExperimentTestFixture.h"

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>

namespace {

using Strings = std::vector<std::string>;
using Keys = std::set<std::string>;

class ExperimentSearchTest : public ExperimentFixture {
protected:
    void SetUp() override
    {
        ExperimentFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const struct {
            const char* key;
            const char* name;
            const char* annotation;
        } experiments[] = {
            {"bob", "Bob's gel", ""},
            {"ratio", "Ratio", "50% ratio"},
            {"ab", "a_b", ""},
            {"irish", "Irish", "O'Brien"},
            {"paren", "(", ""},
            {"slash", "Slash", "a\\"},
            {"decoy", "Decoy", "Bobs gels 500 ratios axb OBrien (( ab\nline a"},
        };
        for (const auto& e : experiments) {
            Experiment& experiment = Create(e.name);
            if (e.annotation[0] != '\0')
                experiment.SetAnnotation(e.annotation);
            ids_[e.key] = experiment.DatabaseId();
            keyOf_[experiment.DatabaseId()] = e.key;
        }
    }

    std::set<std::string> Found(const std::string& text)
    {
        const ExperimentSearchResult result = ExperimentSearch(Db()).Search(&text, 0, false);
        std::set<std::string> keys;
        for (const int id : result.ids)
            keys.insert(keyOf_.count(id) ? keyOf_[id] : std::to_string(id));
        return keys;
    }

    // Hits per experiment, as the search counts them.
    std::map<int, int> Hits(const std::string& text)
    {
        const ExperimentSearchResult result = ExperimentSearch(Db()).Search(&text, 0, false);
        std::map<int, int> hits;
        for (const int id : result.ids)
            hits[id] = result.hits.at(id).hitCount;
        return hits;
    }

    // The reference: the engine's own condition for the whole text (all
    // nine LIKE patterns, or the RLIKE expression, of every term) over
    // every current text value of the experiments, matching rows per
    // experiment. The search must find exactly these.
    std::map<int, int> EngineFinds(const std::string& text)
    {
        SqlParams params;
        const std::string condition = ExperimentSearch(Db()).BuildSearchCondition(text, params);
        std::map<int, int> hits;
        for (const std::string& id :
             Column("SELECT i2.exper_id FROM tqt_object_info i2 WHERE i2.valid_to IS NULL AND i2.value_int IS NULL"
                    " AND i2.exper_id IS NOT NULL AND i2.info_type <> 'TECH_NOTES' AND (" +
                        condition + ")",
                    params))
            ++hits[std::stoi(id)];
        return hits;
    }

    // An experiment under `key` whose annotation is `annotation`.
    void Plant(const std::string& key, const std::string& name, const std::string& annotation)
    {
        Experiment& experiment = Create(name);
        experiment.SetAnnotation(annotation);
        ids_[key] = experiment.DatabaseId();
        keyOf_[experiment.DatabaseId()] = key;
    }

    Keys KeysOf(const std::map<int, int>& hits)
    {
        Keys keys;
        for (const auto& [id, count] : hits)
            keys.insert(keyOf_.count(id) ? keyOf_[id] : std::to_string(id));
        return keys;
    }

    std::map<std::string, int> ids_;
    std::map<int, std::string> keyOf_;
};

// What a text finds: through LIKE patterns (whole words), and on an engine
// that searches by regular expression (MySQL), where the terms need only
// start a word, when that differs.
struct FoundRow {
    const char* name;
    std::string text;
    Keys found;
    std::optional<Keys> foundByRegex = std::nullopt;
};

const Keys kAllSeven = {"bob", "ratio", "ab", "irish", "paren", "slash", "decoy"};

TEST_P(ExperimentSearchTest, EachValueIsFoundByTheWordsThatItHolds)
{
    const FoundRow rows[] = {
        {"apostrophe", "Bob's", {"bob"}},
        {"second word", "gel", {"bob"}, Keys{"bob", "decoy"}},
        {"phrase", "\"Bob's gel\"", {"bob"}},
        {"percent is a wildcard", "50%", {"ratio", "decoy"}},
        {"no part of a word", "50", {}, Keys{"ratio", "decoy"}},
        {"word after a blank", "ratio", {"ratio"}, Keys{"ratio", "decoy"}},
        {"underscore is a wildcard", "a_b", {"ab", "decoy"}},
        {"apostrophe in a name", "O'Brien", {"irish"}},
        {"a lone parenthesis lists the folder", "(", kAllSeven},
        {"parentheses are ordinary characters", "((", {"decoy"}},
        {"a backslash is never searched for", "a\\\\", {"decoy"}, Keys{"ab", "slash", "decoy"}},
        {"trailing backslash", "a\\", {"decoy"}, Keys{"ab", "slash", "decoy"}},
        {"word after a line feed", "line", {"decoy"}},
        {"word before a line feed", "ab", {"decoy"}},
        {"two words find either", "Bob's O'Brien", {"bob", "irish"}},
        {"substring pattern", "%atio%", {"ratio", "decoy"}},
        {"percent alone lists the folder", "%", kAllSeven},
        {"underscore alone lists the folder", "_", kAllSeven},
        {"unclosed quote searches its words", "\"Bob's", {"bob"}},
        {"a quote alone lists the folder", "\"", kAllSeven},
        {"nothing inside the quotes", "\"\"", {}},
        {"SQL in the text", "'; DROP TABLE tqt_object_info; --", {}},
    };
    for (const FoundRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Found(row.text), Db().RegexSearch() ? row.foundByRegex.value_or(row.found) : row.found);
    }
    EXPECT_TRUE(ui_.errors.empty()) << ui_.errors.front().details;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE info_type = 'NAME' AND valid_to IS NULL"), 7);
}

TEST_P(ExperimentSearchTest, TheManagerPatternSearchesWithTheWildcardsOfItsBox)
{
    for (const char* name : {"gel07", "a%b", "axb", "\xC3\x9C" "bersicht 2"}) {
        const int id = Create(name).DatabaseId();
        ids_[name] = id;
        keyOf_[id] = name;
    }
    const FoundRow rows[] = {
        {"star after a prefix", "gel*", {"gel07", "bob", "decoy"}},
        {"question marks", "gel??", {"gel07"}, Keys{"gel07", "decoy"}},
        {"typed percent is a wildcard too", "a%b", {"a%b", "axb", "ab", "decoy"}},
        {"UTF-8 letters", "\xC3\x9C" "bers*", {"\xC3\x9C" "bersicht 2"}},
        {"a word without wildcards stays whole", "gel0", {}, Keys{"gel07"}},
    };
    for (const FoundRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Found(ManagerSearchPattern(row.text)),
                  Db().RegexSearch() ? row.foundByRegex.value_or(row.found) : row.found);
    }
    for (const char* typed : {" ** ", "?", " % "}) {
        SCOPED_TRACE(typed);
        const std::string pattern = ManagerSearchPattern(typed);
        EXPECT_TRUE(ExperimentSearch::IsListingText(&pattern)) << "a lone wildcard lists the folder";
    }
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_P(ExperimentSearchTest, AnEmptyTextOrTheWildcardListsTheFolder)
{
    const Keys all = {"bob", "ratio", "ab", "irish", "paren", "slash", "decoy"};
    for (const std::string text : {"", "   ", "*", " * "}) {
        SCOPED_TRACE("[" + text + "]");
        EXPECT_EQ(Found(text), all);
    }
    const ExperimentSearchResult none = ExperimentSearch(Db()).Search(nullptr, 0, false);
    EXPECT_EQ(none.ids.size(), 7u);
    EXPECT_EQ(none.names.front(), "Bob's gel");
    EXPECT_EQ(none.folderIds.front(), 0);
    // Listing an empty folder.
    const int folder = FolderStore(Db()).CreateFolder("Empty", 0);
    EXPECT_TRUE(ExperimentSearch(Db()).Search(nullptr, folder, false).ids.empty());
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_P(ExperimentSearchTest, ExactNamesNeverMatchAnotherExperiment)
{
    for (const auto& [text, key] : std::map<std::string, std::string>{
             {"a_b", "ab"}, {"(", "paren"}, {"Bob's gel", "bob"}}) {
        SCOPED_TRACE(text);
        const ExperimentSearchResult result = ExperimentSearch(Db()).Search(&text, -1, true);
        ASSERT_EQ(result.ids.size(), 1u);
        EXPECT_EQ(keyOf_[result.ids[0]], key);
    }
    for (const std::string text : {"-", "exp_1", "a%", "a_", "Bob's", "*", ""}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(ExperimentSearch(Db()).Search(&text, -1, true).ids.empty());
    }
}

TEST_P(ExperimentSearchTest, HitsAreCountedAndFiledByCategoryMostHitsFirst)
{
    Experiment& busy = Create("busy");
    busy.SetAnnotation("busy");
    const int op = Begin("TEST", busy.DatabaseId());
    const std::string path = "/data/my busy gel.tif";
    const std::string note = "busy";
    Store().InsertObjectInfo(op, 0, busy.DatabaseId(), "GEL", 1, "FILEPATH", 0, &path, false);
    // Technical notes never count.
    Store().InsertObjectInfo(op, 0, busy.DatabaseId(), "GEL", 1, "TECH_NOTES", 0, &note, false);
    Store().InsertObjectInfo(op, 0, ids_["bob"], "GEL", 1, "TECH_NOTES", 0, &note, false);
    EXPECT_TRUE(Db().Commit());

    const std::string text = "busy Bob's";
    const ExperimentSearchResult result = ExperimentSearch(Db()).Search(&text, 0, false);
    ASSERT_EQ(result.ids, (std::vector<int>{busy.DatabaseId(), ids_["bob"]}));
    EXPECT_EQ(result.names, (Strings{"busy", "Bob's gel"}));
    EXPECT_EQ(result.folderIds, (std::vector<int>{0, 0}));
    const SearchHit& hit = result.hits.at(busy.DatabaseId());
    EXPECT_EQ(hit.hitCount, 3);
    EXPECT_EQ(hit.textsByCategory.at("NAME"), Strings{"busy"});
    EXPECT_EQ(hit.textsByCategory.at("Description/Annotation"), Strings{"busy"});
    EXPECT_EQ(hit.textsByCategory.at("Filepath-Information"), Strings{"/data/my busy gel.tif"});
    EXPECT_EQ(result.hits.at(ids_["bob"]).hitCount, 1);
}

TEST_P(ExperimentSearchTest, SuperspotAnnotationsAndMetadataValuesCreditTheirExperiment)
{
    const int folder = FolderStore(Db()).CreateFolder("F", 0);
    Experiment& holder = Create("Holder", folder);
    const int op = Begin("TEST", holder.DatabaseId());
    int superspot = 0;
    ASSERT_TRUE(Db().InsertReturningId("superspots", "valid_from", "?", {SqlParam::Int(op)}, superspot));
    ASSERT_TRUE(Db().ExecuteBound(
        "INSERT INTO tqt_superspot_sets (valid_from,exper_id,ss_set_id,id,ss_id) VALUES (?,?,1,1,?)",
        {SqlParam::Int(op), SqlParam::Int(holder.DatabaseId()), SqlParam::Int(superspot)}));
    const std::string spotNote = "phosphorylated";
    Store().InsertObjectInfo(op, 0, 0, "SUPERSPOT", superspot, "ANNOT", 0, &spotNote, false);

    // A metadata annotation: a definition below its key, the value below
    // the definition.
    const int key = Store().InsertObjectInfo(op, 0, 0, "MD_KEY", 9, "MDK_ENTITY", 2, nullptr, true);
    const std::string empty;
    const int definition =
        Store().InsertObjectInfo(op, key, holder.DatabaseId(), "EXPERIMENT", 0, "MD_VALUE_DEF", 0, &empty, false);
    const std::string organism = "Zebrafish";
    Store().InsertObjectInfo(op, definition, holder.DatabaseId(), "EXPERIMENT", 0, "MD_VALUE_NAME", 0, &organism,
                             false);
    EXPECT_TRUE(Db().Commit());

    std::string text = "phosphorylated";
    ExperimentSearchResult result = ExperimentSearch(Db()).Search(&text, 0, false);
    ASSERT_EQ(result.ids, std::vector<int>{holder.DatabaseId()});
    EXPECT_EQ(result.folderIds, std::vector<int>{folder});
    EXPECT_EQ(result.hits.at(holder.DatabaseId()).textsByCategory.at("Description/Annotation"),
              Strings{"phosphorylated"});

    class Keys : public MetadataKeyIndex {
    public:
        explicit Keys(int known) : known_(known) {}
        std::vector<std::pair<int, std::string>> EntitiesOfKey(int keyId) override
        {
            if (keyId == known_)
                return {{2, "Organism"}, {4, "Organism"}};
            return {};
        }
        int known_;
    };
    text = "zebrafish";
    Keys known(key);
    result = ExperimentSearch(Db()).Search(&text, 0, false, &known);
    ASSERT_EQ(result.ids.size(), 1u);
    const auto& categories = result.hits.at(holder.DatabaseId()).textsByCategory;
    EXPECT_EQ(categories.at("Experiment-Key: Organism"), Strings{"Zebrafish"});
    EXPECT_EQ(categories.at("Gel-Key: Organism"), Strings{"Zebrafish"});
    Keys unknown(-5);
    result = ExperimentSearch(Db()).Search(&text, 0, false, &unknown);
    EXPECT_EQ(result.hits.at(holder.DatabaseId()).textsByCategory.at("Meta-Annotations"), Strings{"Zebrafish"});
    result = ExperimentSearch(Db()).Search(&text, 0, false);
    EXPECT_EQ(result.hits.at(holder.DatabaseId()).textsByCategory.at("MD_VALUE_NAME"), Strings{"Zebrafish"});
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_P(ExperimentSearchTest, ADeletedExperimentIsNoLongerFoundButTheHistoryStillFindsIt)
{
    const int id = ids_["irish"];
    Experiment* open = nullptr;
    for (int i = 0; i < core_.Experiments().GetCount(); ++i)
        if (core_.Experiments().Item(i)->DatabaseId() == id)
            open = core_.Experiments().Item(i);
    core_.Experiments().Remove(open, true);
    ExperimentStore(Db()).DeleteExperiment(id);
    EXPECT_EQ(Found("O'Brien"), Keys{});
    const int deletion = std::stoi(OperationsOfType("DELETE_EXPERIMENT").at(0));
    Db().SetHistoryOperation(deletion);
    EXPECT_EQ(Found("O'Brien"), Keys{"irish"});
    Db().SetHistoryOperation(0);
}

// Texts up to what the search takes run on the engine, whatever their
// words hold (four-byte characters, a wildcard between every letter);
// SQLite failed at 112 words and at a word of 100,000 bytes, MariaDB at the
// long word, each with a database error. A longer text runs no statement:
// the search says why, and the next search works.
TEST_P(ExperimentSearchTest, TextsUpToTheLimitRunAndLongerOnesAreRefusedByTheSearchItself)
{
    // Word i: "w" and its number, then four-byte characters up to the
    // longest length; every third word instead "%a%a...", a part per letter.
    std::vector<std::string> words;
    for (std::size_t i = 0; i <= kMostSearchTerms; ++i) {
        std::string word;
        if (i % 3 == 2) {
            while (word.size() + 2 <= kLongestSearchTerm)
                word += "%a";
        } else {
            word = "w" + std::to_string(i);
            for (std::size_t n = word.size(); n < kLongestSearchTerm; ++n)
                word += "\xF0\x9F\x98\x80";
        }
        words.push_back(word);
    }
    Experiment& target = Create("Target");
    target.SetAnnotation(words[0]);
    const auto text = [&words](std::size_t count) {
        std::string joined;
        for (std::size_t i = 0; i < count; ++i)
            joined += (i > 0 ? " " : "") + words[i];
        return joined;
    };
    const std::string refusal = SearchTextRefusal(text(kMostSearchTerms + 1));
    ASSERT_FALSE(refusal.empty());
    const struct {
        const char* name;
        std::string text;
        bool refused;
    } rows[] = {
        {"12 words short of the limit", text(kMostSearchTerms - 12), false},
        {"the limit", text(kMostSearchTerms), false},
        {"one word past the limit", text(kMostSearchTerms + 1), true},
        {"one word of 100 kB", std::string(100000, 'a'), true},
        {"500 words", [] {
             std::string many;
             for (int i = 0; i < 500; ++i)
                 many += "gel ";
             return many;
         }(), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ExperimentSearchResult result = ExperimentSearch(Db()).Search(&row.text, 0, false);
        EXPECT_EQ(result.refusal, row.refused ? refusal : "");
        EXPECT_EQ(result.ids, row.refused ? std::vector<int>{} : std::vector<int>{target.DatabaseId()});
        EXPECT_TRUE(ui_.errors.empty()) << ui_.errors.front().details;
    }
    EXPECT_EQ(Found("Bob's"), Keys{"bob"}) << "the next search runs";
}

// On MariaDB the stars of "*a*a*a*a*a*b*" each became ".*" inside a repeated
// group: over 200 values of 4000 characters the server worked for tens of
// seconds, stopped each value at its match limit and counted it as no hit,
// a value that holds the pattern too. Every engine now finds exactly the
// values that hold it.
TEST_P(ExperimentSearchTest, StarsOverLongValuesFindEveryHoldingValueAndDropNone)
{
    std::string spread;
    for (int i = 0; i < 1995; ++i)
        spread += "a ";
    Experiment& crowd = Create("Crowd");
    Experiment& late = Create("Late");
    const int op = Begin("TEST", crowd.DatabaseId());
    // "b" before every "a": these never hold the pattern.
    const std::string without = "b " + spread;
    for (int gel = 1; gel <= 200; ++gel)
        Store().InsertObjectInfo(op, 0, crowd.DatabaseId(), "GEL", gel, "FILEPATH", 0, &without, false);
    // Holds it at its start, and then thousands of places where a search
    // that tries each way of placing the stars fails.
    const std::string holding = "a a a a a b " + spread.substr(0, 3980);
    Store().InsertObjectInfo(op, 0, late.DatabaseId(), "GEL", 1, "FILEPATH", 0, &holding, false);
    EXPECT_TRUE(Db().Commit());
    keyOf_[crowd.DatabaseId()] = "crowd";
    keyOf_[late.DatabaseId()] = "late";

    EXPECT_EQ(Found(ManagerSearchPattern("*a*a*a*a*a*b*")), Keys{"late"});
    EXPECT_EQ(Found(ManagerSearchPattern("b*a*a*a*a*a*a*a")), (Keys{"crowd", "late"}))
        << "a word start, then the rest anywhere after it";
    EXPECT_TRUE(ui_.errors.empty()) << ui_.errors.front().details;
}

// Values that the engine matches although they look different from the
// term (case beyond ASCII, the Kelvin sign, punctuation and tabs before a
// word start) or that stand at the far end of a long value: the search
// passes over a value only where the engine's patterns cannot match it, so
// it finds what the engine's own condition finds, on both engines.
TEST_P(ExperimentSearchTest, ValuesThatLookDifferentAreFoundWhereTheEngineFindsThem)
{
    std::string lorem;
    while (lorem.size() < 3990)
        lorem += "lorem ipsum\n";
    lorem.resize(3990);
    const std::string kelvinSign = "\xE2\x84\xAA";
    Plant("umlaut", "Overview", "\xC3\x9C" "bersicht der Gele");
    Plant("kelvin", "Assay", kelvinSign + "inase assay");
    Plant("bracket", "Bracket", "(ratio) 1:2");
    Plant("tab", "Tab", "x\tphospho");
    Plant("prefix", "Prefix", "phosphorylated");
    Plant("far", "Far", lorem + " needle");
    Plant("line", "Line", "first line\nmarker");
    Plant("accent", "Accent", "gr\xC3\xBCn");
    std::string limit;
    for (std::size_t i = 1; i < kMostSearchTerms; ++i)
        limit += std::string(kLongestSearchTerm, static_cast<char>('a' + i % 26)) + " ";
    limit += "needle";

    const FoundRow rows[] = {
        {"a letter beyond ASCII in another case", "\xC3\xBC" "bersicht", {}, Keys{"umlaut"}},
        {"the Kelvin sign for a k", "kinase", {}, Keys{"kelvin"}},
        {"after a parenthesis", "ratio", {"ratio"}, Keys{"ratio", "decoy", "bracket"}},
        {"after a tab, and a word start", "phospho", {}, Keys{"tab", "prefix"}},
        {"at the end of 4,000 characters", "needle", {"far"}},
        {"after a line feed", "marker", {"line"}},
        {"'_' over a letter of two bytes", "gr_n", {"accent"}},
        {"a framed term anywhere", "%atio%", {"ratio", "decoy", "bracket"}},
        {"the last of 100 words of 500 characters", limit, {"far"}},
    };
    for (const FoundRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::map<int, int> hits = Hits(row.text);
        EXPECT_EQ(KeysOf(hits), Db().RegexSearch() ? row.foundByRegex.value_or(row.found) : row.found);
        EXPECT_EQ(hits, EngineFinds(row.text));
    }
    EXPECT_TRUE(ui_.errors.empty()) << ui_.errors.front().details;
}

// Seeded texts over seeded values from a small alphabet that mixes cases,
// letters beyond ASCII, the Kelvin sign, blanks, line feeds, tabs and
// punctuation: each search finds the experiments, and counts the rows,
// that the engine's own condition finds.
TEST_P(ExperimentSearchTest, GeneratedTextsFindWhatTheEnginesConditionFinds)
{
    const std::vector<std::string> valuePieces = {"a", "b", "k", "K", "\xE2\x84\xAA", "\xC3\xA9", "\xC3\x89",
                                                  "ab", " ", " ", "\n", "\t", "-", "(", "_", "x"};
    const std::vector<std::string> termPieces = {"a", "b", "k", "K", "\xE2\x84\xAA", "\xC3\xA9", "\xC3\x89",
                                                 "ab", "-", "x", "%", "_"};
    std::mt19937 random(101);
    const auto pick = [&random](const std::vector<std::string>& pieces, int from, int to) {
        std::string text;
        for (int n = std::uniform_int_distribution<int>(from, to)(random); n > 0; --n)
            text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
        return text;
    };
    for (int v = 0; v < 40; ++v)
        Plant("v" + std::to_string(v), "generated " + std::to_string(v), pick(valuePieces, 1, 14));
    int searched = 0;
    for (int t = 0; t < 60; ++t) {
        std::string text = pick(termPieces, 1, 4);
        for (int more = std::uniform_int_distribution<int>(0, 2)(random); more > 0; --more)
            text += " " + pick(termPieces, 1, 4);
        if (ExperimentSearch::IsListingText(&text))
            continue;
        SCOPED_TRACE(text);
        EXPECT_EQ(Hits(text), EngineFinds(text));
        ++searched;
    }
    EXPECT_GT(searched, 50);
    EXPECT_TRUE(ui_.errors.empty()) << ui_.errors.front().details;
}

// Regression: a search at the limit (100 words of 500 characters) matched
// every value against every term, 900 LIKE patterns per value on SQLite:
// over 1,000 annotations of 4,000 characters the manager's window froze for
// 3 to 12 seconds (MariaDB 17). The search is now screened first; over long
// values it still finds exactly what the engine's condition finds, for each
// shape of text that froze it.
TEST_P(ExperimentSearchTest, AtTheLimitOverLongValuesTheSearchFindsWhatTheEnginesConditionFinds)
{
    std::mt19937 random(7);
    const auto letters = [&random](std::size_t count) {
        std::string word;
        while (word.size() < count)
            word += static_cast<char>(std::uniform_int_distribution<int>('a', 'z')(random));
        return word;
    };
    const auto longValue = [&](const std::string& planted) {
        std::string value;
        for (int w = 1; value.size() + planted.size() < 3980; ++w)
            value += letters(std::uniform_int_distribution<std::size_t>(2, 10)(random)) + (w % 12 == 0 ? "\n" : " ");
        return value + planted;
    };
    const std::string wanted = letters(kLongestSearchTerm);
    std::string stars;
    std::string starsTyped;
    for (std::size_t i = 0; i + 2 < kLongestSearchTerm; i += 2) {
        stars += "a ";
        starsTyped += "a*";
    }
    Plant("word", "Word", longValue(wanted));
    Plant("inside", "Inside", longValue("x" + wanted));
    Plant("stars", "Stars", longValue(stars + "ab"));
    for (int plain = 0; plain < 6; ++plain)
        Plant("plain" + std::to_string(plain), "Plain " + std::to_string(plain), longValue(""));

    const auto limitText = [&](const std::string& last) {
        std::string text;
        for (std::size_t i = 1; i < kMostSearchTerms; ++i)
            text += letters(kLongestSearchTerm) + " ";
        return text + last;
    };
    const struct {
        const char* name;
        std::string text;
        std::optional<Keys> found;  // none: many values, as the engine finds them
    } rows[] = {
        {"100 words of 500 letters", limitText(wanted), Keys{"word"}},
        {"100 x a*a*...ab", ManagerSearchPattern(limitText(starsTyped + "ab")), Keys{"stars"}},
        {"100 x ???...b", ManagerSearchPattern(limitText(std::string(kLongestSearchTerm - 1, '?') + "b")), {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(SearchTextRefusal(row.text).empty()) << "a text at the limit";
        const std::map<int, int> hits = Hits(row.text);
        EXPECT_EQ(hits, EngineFinds(row.text));
        if (row.found)
            EXPECT_EQ(KeysOf(hits), *row.found);
        else
            EXPECT_FALSE(hits.empty()) << "long values hold a word that ends in b 500 characters on";
    }
    EXPECT_TRUE(ui_.errors.empty()) << ui_.errors.front().details;
}

TQ_INSTANTIATE_ENGINES(ExperimentSearchTest);

}  // namespace
