// The two-sample tests against p-values computed independently (scipy) for
// the fixture table in reference/: reference/two_sample_reference.py reads
// two_sample_cases.txt and wrote two_sample_reference.txt.

#include "model/results/TwoSampleStatistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// From the source root rather than __FILE__, which a compiler cache may hand
// the compiler as a relative path.
std::filesystem::path ReferenceDir()
{
    // TQ_SOURCE_DIR has to be a string literal naming the source root, so the tests find the
    // tables whatever folder they are started from.
    return std::filesystem::path(TQ_SOURCE_DIR) / "tests/model/results/reference";
}

// One fixture line, "name;factor;first sample;second sample". Only the two parametric tests use
// the factor.
struct Case {
    std::string name;
    float factor = 1.0f;
    std::vector<float> first;
    std::vector<float> second;
};

// One line of the reference table. After the name, ReadExpected reads the columns in exactly this
// order, so a new field needs its place in both.
struct Expected {
    double welchT = 0.0;
    double welchP = 0.0;
    double fP = 0.0;
    double u = 0.0;
    double mannWhitneyP = 0.0;
    double parametricMannWhitneyP = 0.0;
    double parametricTP = 0.0;
    double ksD = 0.0;
    double ksP = 0.0;
};

// A separator at the end gives no empty last field: "x;2;1 2;" splits into three fields, not four,
// so ReadCases skips a case whose second sample is left out.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> fields;
    std::stringstream stream(text);
    for (std::string field; std::getline(stream, field, separator);)
        fields.push_back(field);
    return fields;
}

// Values read as the program reads samples: decimal text to float.
std::vector<float> ParseSample(const std::string& text)
{
    std::vector<float> values;
    std::istringstream stream(text);
    for (std::string word; stream >> word;)
        values.push_back(std::strtof(word.c_str(), nullptr));
    return values;
}

// A table that cannot be opened gives an empty list. The size check at the start of the test turns
// that into a failure, so a missing file cannot pass as nothing to compare.
std::vector<Case> ReadCases()
{
    std::vector<Case> cases;
    std::ifstream file(ReferenceDir() / "two_sample_cases.txt");
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> fields = Split(line, ';');
        if (fields.size() != 4)
            continue;
        cases.push_back({fields[0], std::strtof(fields[1].c_str(), nullptr), ParseSample(fields[2]),
                         ParseSample(fields[3])});
    }
    return cases;
}

std::map<std::string, Expected> ReadExpected()
{
    std::map<std::string, Expected> expected;
    std::ifstream file(ReferenceDir() / "two_sample_reference.txt");
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream stream(line);
        std::string name;
        Expected e;
        stream >> name >> e.welchT >> e.welchP >> e.fP >> e.u >> e.mannWhitneyP >> e.parametricMannWhitneyP >>
            e.parametricTP >> e.ksD >> e.ksP;
        // The stream is tested once, after all ten reads: a line with too few or unreadable
        // columns leaves it failed and is dropped. The missing entry then shows as a difference
        // between the two table sizes. A repeated name overwrites the earlier entry and shows the
        // same way.
        if (stream)
            expected[name] = e;
    }
    return expected;
}

// The allowed error scales with the expected value, so tiny p-values are held to as many digits as
// large ones: 1e-9 at p = 1e-6 allows 1e-15. An expected 0 must be met exactly, and a NaN fails
// because its comparison is false.
void ExpectRelative(double actual, double expected, double tolerance, const char* what)
{
    EXPECT_LE(std::fabs(actual - expected), tolerance * std::fabs(expected))
        << what << ": " << actual << " against " << expected;
}

TEST(TwoSampleReference, EveryTestMatchesTheIndependentlyComputedValues)
{
    const std::vector<Case> cases = ReadCases();
    const std::map<std::string, Expected> expected = ReadExpected();
    // Both size checks come before the loop and end the test, since a comparison over half-read
    // tables would say little.
    ASSERT_GE(cases.size(), 10u) << "fixture table " << (ReferenceDir() / "two_sample_cases.txt");
    ASSERT_EQ(expected.size(), cases.size()) << "reference/two_sample_reference.txt is out of date";

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto it = expected.find(c.name);
        ASSERT_NE(it, expected.end());
        const Expected& e = it->second;

        const stats::TestResult welch = stats::WelchTTest(c.first, c.second);
        ExpectRelative(welch.statistic, e.welchT, 1e-9, "Welch t");
        ExpectRelative(welch.p, e.welchP, 1e-9, "Welch p");
        ExpectRelative(stats::FTest(c.first, c.second).p, e.fP, 1e-9, "F p");
        ExpectRelative(stats::ParametricTTest(c.first, c.second, c.factor), e.parametricTP, 1e-9,
                       "parametric t p");

        const stats::MannWhitneyResult mannWhitney = stats::MannWhitneyTest(c.first, c.second);
        // The reference column is read as a double like its neighbours but holds a count to
        // compare with the integer `u`, hence the cast.
        EXPECT_EQ(mannWhitney.u, static_cast<int>(e.u));
        EXPECT_NEAR(mannWhitney.p, e.mannWhitneyP, 1e-12);
        EXPECT_NEAR(stats::ParametricMannWhitneyTest(c.first, c.second, c.factor), e.parametricMannWhitneyP, 1e-12);

        // The Kolmogorov-Smirnov test sorts the samples it is given, so it gets copies; the case
        // itself is const.
        std::vector<float> first = c.first;
        std::vector<float> second = c.second;
        const stats::TestResult ks = stats::KolmogorovSmirnovTest(first, second);
        EXPECT_NEAR(ks.statistic, e.ksD, 1e-12);
        EXPECT_NEAR(ks.p, e.ksP, 1e-9);
    }
}

// One infinite value makes the mean infinite and the variance undefined (infinity minus infinity
// is NaN). The tests must then answer -1, which no probability can be, rather than hand on a NaN.
TEST(TwoSampleReference, AValueThatIsNotFiniteGivesNoPValue)
{
    const float infinity = std::numeric_limits<float>::infinity();
    const std::vector<float> broken = {1.0f, infinity, 2.0f};
    const std::vector<float> plain = {1.5f, 2.5f, 3.5f};
    EXPECT_EQ(stats::WelchTTest(broken, plain).p, -1.0);
    EXPECT_EQ(stats::FTest(broken, plain).p, -1.0);
    EXPECT_EQ(stats::ParametricTTest(broken, plain, 2.0f), -1.0);
}

}  // namespace
