/*
 * Helpers for testing database engines against a scripted fake instead of a real server. A wrapped
 * connection passes calls on and, after a successful execution of a prepared statement, fills the
 * bound integer outputs from a queue that the driver owns, so its connections draw on the same
 * values. What the fake recorded is turned into comparable, printable steps, from a mark onward or
 * in full. The remaining helpers read files back, compare text with golden files and gather the
 * recorded texts into one string to search.
 */
#include "tests/core/database/ServerEngineFixture.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <ostream>
#include <type_traits>

namespace servertest {
namespace {

// Holds the driver by reference, so the driver must outlive the connections it hands out.
class OutputParameterConnection final : public fakeodbc::ForwardingConnection {
public:
    OutputParameterConnection(std::unique_ptr<odbc::Connection> inner, OutputParameterDriver& driver)
        : ForwardingConnection(std::move(inner)), driver_(driver)
    {
    }

    void ResetStatement() override
    {
        // The buffers belong to whoever bound them; pointers kept past a reset could be written
        // through after the buffers are gone.
        outputs_.clear();
        ForwardingConnection::ResetStatement();
    }
    odbc::Status BindParameter(int number, const odbc::Parameter& parameter) override
    {
        if (parameter.direction != odbc::Direction::Input && parameter.cType == odbc::CType::Int32)
            outputs_[number] = static_cast<std::int32_t*>(parameter.buffer);
        return ForwardingConnection::BindParameter(number, parameter);
    }
    odbc::Status Execute() override
    {
        const odbc::Status s = ForwardingConnection::Execute();
        if (!odbc::Succeeded(s))
            return s;
        // The map is walked by ascending parameter number, whatever the binding order: with
        // outputs 1 and 3 bound and 7, 9 queued, 1 gets 7 and 3 gets 9. Another Execute without a
        // reset would then write 0 to both.
        for (auto& [number, buffer] : outputs_) {
            (void)number;
            *buffer = driver_.outputs.empty() ? 0 : driver_.outputs.front();
            if (!driver_.outputs.empty())
                driver_.outputs.pop_front();
        }
        return s;
    }

private:
    OutputParameterDriver& driver_;
    std::map<int, std::int32_t*> outputs_;
};

}  // namespace

std::unique_ptr<odbc::Connection> OutputParameterDriver::NewConnection()
{
    return std::make_unique<OutputParameterConnection>(Inner().NewConnection(), *this);
}

bool Step::operator==(const Step& other) const
{
    if (sql != other.sql || params.size() != other.params.size())
        return false;
    for (std::size_t i = 0; i < params.size(); ++i) {
        const fakeodbc::Cell& a = params[i];
        const fakeodbc::Cell& b = other.params[i];
        // Different types do not match, so integer 1 is not equal to double 1.0. The check also
        // keeps std::get below from throwing.
        if (a.index() != b.index())
            return false;
        const bool same = std::visit(
            [&b](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, fakeodbc::Null>)
                    return true;
                else
                    return value == std::get<T>(b);
            },
            a);
        if (!same)
            return false;
    }
    return true;
}

std::vector<Step> Steps(const fakeodbc::Script& script, std::size_t from)
{
    std::vector<Step> steps;
    for (std::size_t i = from; i < script.executions.size(); ++i)
        steps.push_back({script.executions[i].sql, script.executions[i].params});
    return steps;
}

// GoogleTest finds this overload through the namespace of Step and uses it in failure messages,
// for example "SELECT ?" [5 'a' NULL ].
void PrintTo(const Step& step, std::ostream* os)
{
    *os << "\"" << step.sql << "\" [";
    for (const fakeodbc::Cell& c : step.params) {
        if (const auto* i = std::get_if<std::int64_t>(&c))
            *os << *i;
        else if (const auto* d = std::get_if<double>(&c))
            *os << *d;
        else if (const auto* s = std::get_if<std::string>(&c))
            *os << "'" << *s << "'";
        else
            *os << "NULL";
        *os << " ";
    }
    *os << "]";
}

std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ExpectGolden(const std::string& actual, const std::string& name)
{
    const std::filesystem::path golden = std::filesystem::path(TQ_SOURCE_DIR) / "tests/core/database/golden" / name;
    if (std::getenv("TQ_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(golden, std::ios::binary) << actual;
        return;
    }
    // A failed ASSERT returns from this helper alone; the calling test goes on.
    ASSERT_TRUE(std::filesystem::exists(golden)) << golden;
    EXPECT_EQ(actual, ReadFile(golden)) << "differs from " << golden;
}

std::vector<std::string> ServerEngineTest::StatementsSinceMark()
{
    std::vector<std::string> out;
    for (const Step& s : StepsSinceMark())
        out.push_back(s.sql);
    return out;
}

std::string ServerEngineTest::EverythingShown()
{
    std::string all;
    for (const fakeodbc::Execution& e : Script().executions)
        all += e.sql + "\n";
    for (const auto& dialog : ui_.errors)
        all += dialog.message + "\n" + dialog.details + "\n";
    const std::string log = config_.ReadString("DB LOGFILE", "");
    if (!log.empty())
        all += ReadFile(log);
    return all;
}

}  // namespace servertest
