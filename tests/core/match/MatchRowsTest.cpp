// Stored pair matches on both engines: match rows, vectors, mesh nodes and
// the MATCH info, their loading, ending, copying and the one-transaction
// save.
#include "core/gel/Gel.h"
#include "core/match/MatchRows.h"
#include "core/match/TransformMesh.h"
#include "tests/core/experiment/ExperimentTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace {

using Strings = std::vector<std::string>;

// Gives each test an experiment with two gels and a running PAIR_MATCH operation, whose id the
// writers put into the rows they store. The tests are parameterized and run once for each engine
// named by the instantiation at the end.
class MatchRowsTest : public ExperimentFixture {
protected:
    void SetUp() override
    {
        ExperimentFixture::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        experiment_ = &Create("matches");
        GelGroup& group = GroupWithGels(*experiment_, 2);
        gel0_ = group.Item(0);
        gel1_ = group.Item(1);
        op_ = Begin("PAIR_MATCH", experiment_->DatabaseId());
    }

    // Each call makes a new store on the same database, so what a test reads back comes from the
    // tables and not from something an earlier store object remembered.
    MatchRowStore Rows() { return MatchRowStore(Db()); }

    // Inserts the bare match row between the two gels. LoadMatches does not return such a match
    // until its four info values are stored.
    int NewMatch()
    {
        const int id = Rows().InsertMatch(op_, gel0_->GetExperimentId(), gel0_->DatabaseId(),
                                          gel1_->GetExperimentId(), gel1_->DatabaseId());
        // EXPECT and not ASSERT, because a fatal assertion cannot return from a function that
        // gives a value.
        EXPECT_GT(id, 0) << Db().ErrorDetails();
        return id;
    }

    std::vector<StoredMatch> Loaded()
    {
        std::vector<StoredMatch> matches;
        EXPECT_TRUE(Rows().LoadMatches(experiment_->DatabaseId(), false, matches));
        return matches;
    }

    std::vector<StoredVector> Vectors(int matchId)
    {
        std::vector<StoredVector> vectors;
        EXPECT_TRUE(Rows().LoadVectors(matchId, vectors));
        return vectors;
    }

    // Current rows of a match's table.
    int CurrentRows(const std::string& table, int matchId)
    {
        // Ending a row fills valid_to and keeps the row, so NULL marks the current ones. The table
        // name is joined into the text because SQL takes no bound parameter in that place.
        return Count("SELECT COUNT(*) FROM " + table + " WHERE valid_to IS NULL AND match_id = ?",
                     {SqlParam::Int(matchId)});
    }

    // Node values are whole numbers plus at most a quarter, which single precision holds exactly,
    // so meshes can be compared with EXPECT_EQ after a round trip. Example: Mesh(3, 4, 5.0) has
    // {25.25, 15, 20, 10} at row 1, column 2.
    static TransformMesh Mesh(int rows, int columns, double offset)
    {
        TransformMesh mesh;
        mesh.Allocate(rows, columns, columns + 2);  // a wider stride than stored
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                mesh.At(r, c) = {c * 10.0 + offset + 0.25, r * 10.0 + offset, c * 10.0, r * 10.0};
        return mesh;
    }

    // These pointers are borrowed: SetUp fills them from what the fixture helpers return, and
    // nothing in this class deletes them.
    Experiment* experiment_ = nullptr;
    Gel* gel0_ = nullptr;
    Gel* gel1_ = nullptr;
    // SetUp replaces the 0 with a real operation id; the writers treat 0 as no operation and would
    // store nothing.
    int op_ = 0;
};

TEST_P(MatchRowsTest, VectorKindsAreStoredAsLettersAndReadBack)
{
    const int id = NewMatch();
    // Kinds 1, 0 and 2 are stored as P, S and H. Kind 5 has no letter of its own, is stored as S
    // and therefore reads back as 0.
    const std::vector<StoredVector> vectors{{1, 2, 1}, {3, 4, 0}, {5, 6, 2}, {7, 8, 5}};
    ASSERT_TRUE(Rows().InsertVectors(op_, id, vectors));
    EXPECT_EQ(Column("SELECT vec_type FROM tqt_vectors WHERE match_id = ? ORDER BY spot0_id", {SqlParam::Int(id)}),
              (Strings{"P", "S", "H", "S"}));
    const std::vector<StoredVector> back = Vectors(id);
    ASSERT_EQ(back.size(), 4u);
    const uint8_t kinds[] = {1, 0, 2, 0};
    // Both spot ids rise together here, so ordering by either one gives the order of insertion and
    // the vectors can be compared by position.
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].spot0Id, vectors[i].spot0Id);
        EXPECT_EQ(back[i].spot1Id, vectors[i].spot1Id);
        EXPECT_EQ(back[i].kind, kinds[i]);
    }
}

TEST_P(MatchRowsTest, EveryStoredLetterReadsBackAsTheKindItsLetterNames)
{
    // Rows as any writer may have left them, a letter no kind uses among
    // them; the kind read must be the one KindOfLetter gives.
    const int id = NewMatch();
    const char letters[] = {'P', 'H', 'S', 'X'};
    for (std::size_t i = 0; i < std::size(letters); ++i) {
        // Written with plain SQL because a letter such as X cannot come out of InsertVectors.
        ASSERT_TRUE(Db().ExecuteBound(
            "INSERT INTO tqt_vectors (valid_from,match_id,spot0_id,spot1_id,vec_type) VALUES (?,?,?,?,?)",
            {SqlParam::Int(op_), SqlParam::Int(id), SqlParam::Int(static_cast<int>(i) + 1), SqlParam::Int(9),
             SqlParam::Text(std::string(1, letters[i]))}))
            << Db().ErrorDetails();
    }
    std::vector<StoredVector> back = Vectors(id);
    ASSERT_EQ(back.size(), std::size(letters));
    // All rows share the second spot 9, so the load order may differ between engines; sorting by
    // the first spot lines them up with the letters again.
    std::sort(back.begin(), back.end(),
              [](const StoredVector& a, const StoredVector& b) { return a.spot0Id < b.spot0Id; });
    for (std::size_t i = 0; i < back.size(); ++i) {
        SCOPED_TRACE(letters[i]);
        EXPECT_EQ(back[i].kind, MatchRowStore::KindOfLetter(letters[i]));
    }
}

TEST_P(MatchRowsTest, ManyVectorsCrossEveryBatchBoundaryIntact)
{
    const int id = NewMatch();
    // 2,003 rows: full batches of every engine's shape and a short tail.
    std::vector<StoredVector> vectors;
    // The second spot falls from 4999 to 2997 while the first rises, so a read in order of the
    // second spot comes back reversed. That is why the result is sorted before it is compared.
    for (int i = 1; i <= 2003; ++i)
        vectors.push_back({i, 5000 - i, static_cast<uint8_t>(i % 3)});
    ASSERT_TRUE(Rows().InsertVectors(op_, id, vectors));
    std::vector<StoredVector> back = Vectors(id);
    ASSERT_EQ(back.size(), vectors.size());
    std::sort(back.begin(), back.end(), [](const auto& a, const auto& b) { return a.spot0Id < b.spot0Id; });
    for (std::size_t i = 0; i < back.size(); ++i) {
        // Stops at the first difference, since one lost or shifted row would otherwise report
        // thousands of failures.
        ASSERT_EQ(back[i].spot0Id, vectors[i].spot0Id);
        ASSERT_EQ(back[i].spot1Id, vectors[i].spot1Id);
        ASSERT_EQ(back[i].kind, vectors[i].kind);
    }
}

// Vector rows as any writer may have laid them out; LoadVectors must give
// every current row of the match once, in the order the index on (match_id,
// spot1_id) holds them: by the second spot's id and, among equal ids, in the
// order the rows were stored (SQLite; other engines may order otherwise, so
// there only the rows are compared). SQLite reads a compact run of row ids
// in one statement and falls back to reading row by row where that cannot
// give the same rows.
TEST_P(MatchRowsTest, VectorsReadBackInIndexOrderWhateverLiesAmongThem)
{
    struct Row {
        bool own;       // of the match read, else of another match
        bool current;   // else ended by a later operation
        int spot0;
        int spot1;
        std::string letter;
    };
    struct Case {
        const char* name;
        std::vector<Row> rows;
        bool oneStatement;  // SQLite reads the rows as one list
    };
    // 37 and 23 share no factor, so the second spots run through all of 1 to 23 in scrambled order
    // (1, 15, 6, ...). With 60 rows each value occurs two or three times, which gives the ties.
    std::vector<Row> shuffled;
    for (int i = 0; i < 60; ++i)
        shuffled.push_back({true, true, i + 1, (i * 37) % 23 + 1, std::string(1, "PSHX"[i % 4])});
    // Own rows with i divisible by 5 are ended, and one row of another match follows each own row
    // with i divisible by 4. Of the 75 rows only 48 may be read back.
    std::vector<Row> mixed;
    for (int i = 0; i < 60; ++i) {
        mixed.push_back({true, i % 5 != 0, i + 1, (i * 11) % 7 + 1, i % 3 == 0 ? "P" : "S"});
        if (i % 4 == 0)
            mixed.push_back({false, true, i + 1, i % 7 + 1, "H"});
    }
    // Two own rows, then 1,500 rows of another match, then a last own row: three wanted rows in a
    // run of 1,503, too thin for the single statement.
    std::vector<Row> sparse{{true, true, 1, 5, "P"}, {true, true, 2, 3, "S"}};
    for (int i = 0; i < 1500; ++i)
        sparse.push_back({false, true, i + 1, i + 1, "S"});
    // Ties with the earlier row on second spot 3 but is stored long after it, so the expected
    // order of first spots is 2, 3, 1.
    sparse.push_back({true, true, 3, 3, "H"});
    // 536870911 and -536870912 are the largest and smallest values of a signed 30-bit number. The
    // second spots go out to 2147483647 and its negative, and negative ids must sort before 0.
    const std::vector<Row> extreme{{true, true, 536870911, 2147483647, "P"}, {true, true, -536870912, -2147483647, "H"},
                                   {true, true, 0, 0, ""}, {true, true, 7, -1, "X"}};
    // 536870912 is one more than the largest first spot of the case above. A single such row is
    // enough to send the whole match to the row-by-row read.
    const std::vector<Row> outside{{true, true, 1, 4, "P"}, {true, true, 536870912, 4, "S"}, {true, true, 3, 2, "H"}};
    const Case cases[] = {
        {"shuffled second spots, ties and every letter", shuffled, true},
        {"other matches' and ended rows inside the run", mixed, true},
        {"a sparse run", sparse, false},
        {"ids at the ends of the packed form, an empty and an unknown letter", extreme, true},
        {"a first spot beyond the packed form", outside, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows of earlier cases stay in the table, so each case takes two new matches of its own
        // and cannot read them.
        const int id = NewMatch();
        const int other = NewMatch();
        const int later = Begin("PAIR_MATCH", experiment_->DatabaseId());
        std::vector<StoredVector> expected;
        for (const Row& row : c.rows) {
            // Plain SQL again, because the cases need ended rows and letters that InsertVectors
            // does not write.
            ASSERT_TRUE(Db().ExecuteBound(
                "INSERT INTO tqt_vectors (valid_from,valid_to,match_id,spot0_id,spot1_id,vec_type) VALUES (?,?,?,?,?,?)",
                {SqlParam::Int(op_), row.current ? SqlParam::Null() : SqlParam::Int(later),
                 SqlParam::Int(row.own ? id : other), SqlParam::Int(row.spot0), SqlParam::Int(row.spot1),
                 SqlParam::Text(row.letter)}))
                << Db().ErrorDetails();
            // An empty letter is expected to read as S. Ended rows and rows of the other match are
            // left out of the expected list.
            if (row.own && row.current)
                expected.push_back({row.spot0, row.spot1, MatchRowStore::KindOfLetter(row.letter.empty() ? 'S' : row.letter[0])});
        }
        // A stable sort keeps rows with equal second spots in the order they were stored, just as
        // the index does.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const StoredVector& a, const StoredVector& b) { return a.spot1Id < b.spot1Id; });
        std::vector<StoredVector> back = Vectors(id);
        if (IsSqlite()) {
            // Tells which way the rows were read: group_concat appears only in the single
            // statement. It has to be asked right after Vectors(id), before another query becomes
            // the last statement.
            EXPECT_EQ(Db().LastStatement().find("group_concat") != std::string::npos, c.oneStatement);
        } else {
            // No case uses a first spot twice among its current own rows, so ordering by both
            // spots is unambiguous and the two lists can be compared by position.
            const auto bySpots = [](const StoredVector& a, const StoredVector& b) {
                return std::tie(a.spot1Id, a.spot0Id) < std::tie(b.spot1Id, b.spot0Id);
            };
            std::sort(back.begin(), back.end(), bySpots);
            std::sort(expected.begin(), expected.end(), bySpots);
        }
        ASSERT_EQ(back.size(), expected.size());
        for (std::size_t i = 0; i < back.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(back[i].spot0Id, expected[i].spot0Id);
            EXPECT_EQ(back[i].spot1Id, expected[i].spot1Id);
            EXPECT_EQ(back[i].kind, expected[i].kind);
        }
    }
}

TEST_P(MatchRowsTest, AThreeByFourMeshWritesTwelveRowsAndReadsBackWithStrideFour)
{
    const int id = NewMatch();
    // The mesh in memory has stride 6 for its 4 columns. Twelve stored rows, not eighteen, show
    // that the padding is left out.
    const TransformMesh forward = Mesh(3, 4, 5.0);
    const TransformMesh inverse = Mesh(2, 2, -5.0);
    ASSERT_TRUE(Rows().InsertMeshCoords(op_, id, forward, false));
    ASSERT_TRUE(Rows().InsertMeshCoords(op_, id, inverse, true));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_mesh_coords WHERE inverse = 0 AND match_id = ?", {SqlParam::Int(id)}),
              12);
    // Row and column ids count from 0, so three rows and four columns end at 2 and 3.
    EXPECT_EQ(Column("SELECT MAX(row_id) FROM tqt_mesh_coords WHERE inverse = 0"), Strings{"2"});
    EXPECT_EQ(Column("SELECT MAX(col_id) FROM tqt_mesh_coords WHERE inverse = 0"), Strings{"3"});
    TransformMesh f, i;
    ASSERT_TRUE(Rows().LoadMeshCoords(id, f, i));
    EXPECT_EQ(f.rows, 3);
    EXPECT_EQ(f.columns, 4);
    EXPECT_EQ(f.stride, 4);
    EXPECT_EQ(i.rows, 2);
    EXPECT_EQ(i.columns, 2);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(f.At(r, c).mappedX, forward.At(r, c).mappedX);
            EXPECT_EQ(f.At(r, c).mappedY, forward.At(r, c).mappedY);
            EXPECT_EQ(f.At(r, c).gridX, forward.At(r, c).gridX);
            EXPECT_EQ(f.At(r, c).gridY, forward.At(r, c).gridY);
        }
    }
    // The inverse node at (1, 1) has mappedX 5.25 and the forward one 15.25, so two meshes mixed
    // up under the same match id would show here.
    EXPECT_EQ(i.At(1, 1).mappedX, inverse.At(1, 1).mappedX);
}

TEST_P(MatchRowsTest, MeshCoordinatesAreNarrowedToSinglePrecision)
{
    const int id = NewMatch();
    TransformMesh mesh;
    mesh.Allocate(1, 1, 1);
    // None of these four values has an exact binary form, so the rounding to single precision is
    // visible after loading.
    mesh.At(0, 0) = {1.0 / 3.0, 2.0 / 3.0, 0.1, 0.2};
    ASSERT_TRUE(Rows().InsertMeshCoords(op_, id, mesh, false));
    TransformMesh f, i;
    ASSERT_TRUE(Rows().LoadMeshCoords(id, f, i));
    ASSERT_EQ(f.rows, 1);
    // The value was rounded to float when stored and widened again on loading, so it equals the
    // float quotient exactly and not the double 1.0 / 3.0.
    EXPECT_EQ(f.At(0, 0).mappedX, static_cast<double>(1.0f / 3.0f));
    EXPECT_EQ(f.At(0, 0).gridY, static_cast<double>(0.2f));
    // A match without inverse nodes still loads with success; that mesh is simply empty.
    EXPECT_TRUE(i.IsEmpty());
}

TEST_P(MatchRowsTest, AMeshWithMissingNodesIsLoadedEmpty)
{
    const int id = NewMatch();
    ASSERT_TRUE(Rows().InsertMeshCoords(op_, id, Mesh(3, 4, 0), false));
    // Damage: the middle node goes, and a stray node claims a huge mesh.
    ASSERT_TRUE(Db().ExecuteBound("DELETE FROM tqt_mesh_coords WHERE row_id = 1 AND col_id = 1", {}));
    TransformMesh f, i;
    // Eleven nodes are left while the highest ids still claim 3 x 4. Incomplete nodes are not an
    // error for the caller: the load succeeds and gives an empty mesh.
    ASSERT_TRUE(Rows().LoadMeshCoords(id, f, i));
    EXPECT_TRUE(f.IsEmpty());
    // Ids of 30000 claim 30001 x 30001 nodes, about 900 million, with one row present. The load
    // has to give an empty mesh instead of one of that size.
    ASSERT_TRUE(Db().ExecuteBound("INSERT INTO tqt_mesh_coords (valid_from,match_id,row_id,col_id,x0,y0,x1,y1,inverse)"
                                  " VALUES (?,?,30000,30000,0,0,0,0,1)",
                                  {SqlParam::Int(op_), SqlParam::Int(id)}));
    ASSERT_TRUE(Rows().LoadMeshCoords(id, f, i));
    EXPECT_TRUE(i.IsEmpty());
}

TEST_P(MatchRowsTest, MatchInfoMakesAMatchPresentOnlyWithAllFourValues)
{
    const int id = NewMatch();
    EXPECT_TRUE(Loaded().empty());
    // The values are the primary, secondary and hand counts and the valid flag; -1 means not
    // given, so no hand count is written here.
    ASSERT_TRUE(Rows().StoreMatchInfo(op_, id, {5, 7, -1, 1}));
    EXPECT_TRUE(Loaded().empty()) << "three of four info rows";
    // Adds only the missing hand count. The -1 values must leave the three stored ones alone, as
    // the checks below confirm.
    ASSERT_TRUE(Rows().StoreMatchInfo(op_, id, {-1, -1, 2, -1}));
    const std::vector<StoredMatch> matches = Loaded();
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].id, id);
    EXPECT_EQ(matches[0].gel0, gel0_->DatabaseId());
    EXPECT_EQ(matches[0].gel1, gel1_->DatabaseId());
    EXPECT_EQ(matches[0].experiment0, experiment_->DatabaseId());
    EXPECT_EQ(matches[0].primaryCount, 5);
    EXPECT_EQ(matches[0].secondaryCount, 7);
    EXPECT_EQ(matches[0].handCount, 2);
    EXPECT_TRUE(matches[0].valid);
    // A new value replaces the current one.
    ASSERT_TRUE(Rows().StoreMatchInfo(op_, id, {-1, -1, -1, 0}));
    EXPECT_FALSE(Loaded().at(0).valid);
    // Still four current rows: the old valid flag was ended when the new one came, not kept beside
    // it.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'MATCH' AND valid_to IS NULL"), 4);
}

TEST_P(MatchRowsTest, StoringNoInfoValuesWritesNothingButCommits)
{
    const int id = NewMatch();
    // With no value given there is no info row to write, yet the call still commits what the
    // operation has done so far.
    ASSERT_TRUE(Rows().StoreMatchInfo(op_, id, {}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'MATCH'"), 0);
    // The commit made the match row permanent: a rollback keeps it.
    ASSERT_TRUE(Db().Rollback());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_matches WHERE id = ?", {SqlParam::Int(id)}), 1);
}

TEST_P(MatchRowsTest, InvalidatingVectorsEndsThoseOfTheGivenSpots)
{
    const int id = NewMatch();
    ASSERT_TRUE(Rows().InsertVectors(op_, id, std::vector<StoredVector>{{12, 1, 1}, {13, 1, 1}, {14, 2, 2}}));
    const int later = Begin("MULTI_MATCH", experiment_->DatabaseId());
    // -1 stands for any spot: this ends the vectors whose first spot is 12, whatever their second
    // spot is.
    ASSERT_TRUE(Rows().InvalidateVectors(later, id, 12, -1));
    EXPECT_EQ(Column("SELECT spot0_id FROM tqt_vectors WHERE valid_to IS NULL ORDER BY spot0_id"),
              (Strings{"13", "14"}));
    // Now by second spot 1. The vector from 12 has already ended, so only the one from 13 goes,
    // and 14 stays because it leads to spot 2.
    ASSERT_TRUE(Rows().InvalidateVectors(later, id, -1, 1));
    EXPECT_EQ(Column("SELECT spot0_id FROM tqt_vectors WHERE valid_to IS NULL"), Strings{"14"});
    // With both spots left open, all remaining vectors of the match end.
    ASSERT_TRUE(Rows().InvalidateVectors(later, id, -1, -1));
    EXPECT_EQ(CurrentRows("tqt_vectors", id), 0);
}

TEST_P(MatchRowsTest, InvalidatingAutomaticVectorsKeepsTheHandSetOnes)
{
    const int id = NewMatch();
    ASSERT_TRUE(Rows().InsertVectors(op_, id, std::vector<StoredVector>{{1, 1, 1}, {2, 2, 0}, {3, 3, 2}}));
    // Ends kinds 1 and 0, stored as P and S, and leaves kind 2, the hand-set H.
    ASSERT_TRUE(Rows().InvalidateAutomaticVectors(op_, id));
    const std::vector<StoredVector> left = Vectors(id);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].kind, 2);
}

TEST_P(MatchRowsTest, DeletedMatchIsNotLoadedKeepsItsRowAndSavesAgainUnderItsId)
{
    const int id = NewMatch();
    const TransformMesh mesh = Mesh(2, 3, 1);
    const std::vector<StoredVector> vectors{{1, 2, 1}, {2, 3, 0}};
    // The braces hold the vectors, the forward mesh, the inverse mesh and the info values. The
    // flag before them is false for a first save and true where stored rows have to be replaced.
    ASSERT_TRUE(Rows().SaveMatch(op_, id, false, {vectors, &mesh, &mesh, {1, 1, 0, 1}}));
    ASSERT_EQ(Loaded().size(), 1u);
    const int del = Begin("REMOVE_MATCH", experiment_->DatabaseId());
    Rows().DeleteMatch(del, id);
    EXPECT_TRUE(Loaded().empty());
    EXPECT_EQ(CurrentRows("tqt_vectors", id), 0);
    EXPECT_EQ(CurrentRows("tqt_mesh_coords", id), 0);
    // Deleting ends the dependent rows but keeps the match row itself, which is what lets the save
    // below use the same id again.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_matches WHERE id = ?", {SqlParam::Int(id)}), 1);

    const int again = Begin("PAIR_MATCH", experiment_->DatabaseId());
    ASSERT_TRUE(Rows().SaveMatch(again, id, true, {vectors, &mesh, &mesh, {1, 1, 0, 1}}));
    ASSERT_EQ(Loaded().size(), 1u);
    EXPECT_EQ(Loaded()[0].id, id);
    EXPECT_EQ(CurrentRows("tqt_vectors", id), 2);
    // Two meshes of 2 x 3 nodes, all from the second save; the rows ended by the deletion do not
    // come back.
    EXPECT_EQ(CurrentRows("tqt_mesh_coords", id), 12);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_matches"), 1);
}

TEST_P(MatchRowsTest, ReplacingASavedMatchEndsItsOldRows)
{
    const int id = NewMatch();
    const TransformMesh mesh = Mesh(2, 2, 1);
    ASSERT_TRUE(Rows().SaveMatch(op_, id, false,
                                 {std::vector<StoredVector>{{1, 1, 1}, {2, 2, 1}}, &mesh, &mesh, {2, 0, 0, 1}}));
    const int second = Begin("PAIR_MATCH", experiment_->DatabaseId());
    // The null pointer means no inverse mesh. The old inverse nodes must end all the same, so 4
    // mesh rows are current afterwards and not 8.
    ASSERT_TRUE(Rows().SaveMatch(second, id, true, {std::vector<StoredVector>{{3, 3, 2}}, &mesh, nullptr, {0, 0, 1, 1}}));
    EXPECT_EQ(CurrentRows("tqt_vectors", id), 1);
    EXPECT_EQ(CurrentRows("tqt_mesh_coords", id), 4);
    EXPECT_EQ(Loaded().at(0).handCount, 1);
    // 0 is a real value and replaces the old count of 2; only -1 would have left it standing.
    EXPECT_EQ(Loaded().at(0).primaryCount, 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'MATCH' AND valid_to IS NULL"), 4);
}

// The mend: vectors, meshes and info are one transaction with the info
// last, so no crash or failure leaves a VALID match without its vectors.
TEST_P(MatchRowsTest, AFailedSaveNeverLeavesAValidMatchWithoutItsVectors)
{
    const int id = NewMatch();
    const TransformMesh mesh = Mesh(2, 2, 1);
    const std::vector<StoredVector> old{{1, 1, 1}, {2, 2, 1}, {3, 3, 1}};
    ASSERT_TRUE(Rows().SaveMatch(op_, id, false, {old, &mesh, &mesh, {3, 0, 0, 1}}));
    // Every further mesh row is refused.
    ASSERT_TRUE(Db().ExecuteSql(IsSqlite() ? "CREATE TRIGGER tq_refuse BEFORE INSERT ON tqt_mesh_coords"
                                             " BEGIN SELECT RAISE(ABORT, 'refused'); END"
                                           : "CREATE TRIGGER tq_refuse BEFORE INSERT ON tqt_mesh_coords FOR EACH ROW"
                                             " SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'"))
        << Db().ErrorDetails();
    // Committed on its own, so that the rollback further down takes back only the failed save and
    // not the trigger.
    EXPECT_TRUE(Db().Commit());
    const int second = Begin("PAIR_MATCH", experiment_->DatabaseId());
    const std::vector<StoredVector> fresh{{4, 4, 0}};
    // The vectors go in, then the first mesh row is refused, so the save stops before it reaches
    // the info and reports one error to the user.
    EXPECT_FALSE(Rows().SaveMatch(second, id, true, {fresh, &mesh, &mesh, {0, 1, 0, 1}}));
    EXPECT_EQ(ui_.errors.size(), 1u);
    // Before the rollback the half-written match has no info: not loaded.
    EXPECT_TRUE(Loaded().empty());
    // A crash never commits: the stored match is the old one, whole.
    ASSERT_TRUE(Db().Rollback());
    ASSERT_EQ(Loaded().size(), 1u);
    EXPECT_EQ(Vectors(id).size(), old.size());
    // Two meshes of 2 x 2 nodes, the rows of the first save: the rollback has also undone their
    // ending.
    EXPECT_EQ(CurrentRows("tqt_mesh_coords", id), 8);
    // Left in place, the trigger would go on refusing mesh rows for whatever uses this database
    // next.
    ASSERT_TRUE(Db().ExecuteSql("DROP TRIGGER tq_refuse"));
    EXPECT_TRUE(Db().Commit());
}

TEST_P(MatchRowsTest, WritersDoNothingWithoutAnOperation)
{
    const int id = NewMatch();
    const TransformMesh mesh = Mesh(2, 2, 1);
    // Both -1 and 0 count as no operation. The writers then return true, because having nothing to
    // record is not a failure, and the counts below show that no row was written.
    for (int operation : {-1, 0}) {
        SCOPED_TRACE(operation);
        EXPECT_TRUE(Rows().InsertVectors(operation, id, std::vector<StoredVector>{{1, 1, 1}}));
        EXPECT_TRUE(Rows().InsertMeshCoords(operation, id, mesh, false));
        EXPECT_TRUE(Rows().StoreMatchInfo(operation, id, {1, 1, 1, 1}));
        EXPECT_TRUE(Rows().SaveMatch(operation, id, true, {{}, &mesh, &mesh, {1, 1, 1, 1}}));
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_vectors"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_mesh_coords"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'MATCH'"), 0);
}

TEST_P(MatchRowsTest, CopyingAnExperimentWithoutMatchesWritesNothing)
{
    Experiment& target = Create("target");
    const int before = Count("SELECT COUNT(*) FROM tqt_matches");
    // Without a source match there is nothing to copy, which counts as success.
    EXPECT_TRUE(Rows().CopyMatches(op_, target.DatabaseId(), experiment_->DatabaseId()));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_matches"), before);
}

TEST_P(MatchRowsTest, CopiedMatchesCarryTheirInfoVectorsAndMeshes)
{
    const int id = NewMatch();
    const TransformMesh mesh = Mesh(2, 3, 1);
    ASSERT_TRUE(Rows().SaveMatch(op_, id, false,
                                 {std::vector<StoredVector>{{1, 2, 1}, {3, 4, 2}}, &mesh, &mesh, {1, 0, 1, 1}}));
    // The copy's gels carry the same ids, as an experiment copy makes them.
    Experiment& targetExperiment = Create("target");
    GelGroup& group = GroupWithGels(targetExperiment, 2);
    // A match names each gel by experiment id and gel id. The copy gets the new experiment id, so
    // its gels can be found only if the gel ids are the same in both experiments.
    ASSERT_EQ(group.Item(1)->DatabaseId(), gel1_->DatabaseId());
    const int target = targetExperiment.DatabaseId();
    ASSERT_TRUE(Rows().CopyMatches(op_, target, experiment_->DatabaseId()));
    // The copy was inserted last, so it has the highest id; the check below makes sure that it is
    // a new row and not the source match.
    const int copy = Count("SELECT MAX(id) FROM tqt_matches");
    ASSERT_NE(copy, id);
    // The copied row must name the target experiment, or it would still belong to the source.
    EXPECT_EQ(Count("SELECT exper0_id FROM tqt_matches WHERE id = ?", {SqlParam::Int(copy)}), target);
    EXPECT_EQ(Vectors(copy).size(), 2u);
    // Two meshes of 2 x 3 nodes; the source match keeps its own twelve rows under its own id.
    EXPECT_EQ(CurrentRows("tqt_mesh_coords", copy), 12);
}

// TEST_P only defines test patterns. Without this line none of the tests above would run on any
// engine.
TQ_INSTANTIATE_ENGINES(MatchRowsTest);

}  // namespace
