#include "tests/core/database/ServerEngineFixture.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <ostream>
#include <type_traits>

namespace servertest {
namespace {

class OutputParameterConnection final : public odbc::Connection {
public:
    OutputParameterConnection(std::unique_ptr<odbc::Connection> inner, OutputParameterDriver& driver)
        : inner_(std::move(inner)), driver_(driver)
    {
    }

    bool Open(const std::string& connectionString) override { return inner_->Open(connectionString); }
    void Close() override { inner_->Close(); }
    bool IsOpen() const override { return inner_->IsOpen(); }
    bool Commit() override { return inner_->Commit(); }
    bool Rollback() override { return inner_->Rollback(); }
    void ResetStatement() override
    {
        outputs_.clear();
        inner_->ResetStatement();
    }
    odbc::Status ExecDirect(const std::string& sql) override { return inner_->ExecDirect(sql); }
    odbc::Status Prepare(const std::string& sql) override { return inner_->Prepare(sql); }
    odbc::Status BindParameter(int number, const odbc::Parameter& parameter) override
    {
        if (parameter.direction != odbc::Direction::Input && parameter.cType == odbc::CType::Int32)
            outputs_[number] = static_cast<std::int32_t*>(parameter.buffer);
        return inner_->BindParameter(number, parameter);
    }
    odbc::Status SetParamsetSize(std::size_t rows) override { return inner_->SetParamsetSize(rows); }
    odbc::Status Execute() override
    {
        const odbc::Status s = inner_->Execute();
        if (!odbc::Succeeded(s))
            return s;
        for (auto& [number, buffer] : outputs_) {
            (void)number;
            *buffer = driver_.outputs.empty() ? 0 : driver_.outputs.front();
            if (!driver_.outputs.empty())
                driver_.outputs.pop_front();
        }
        return s;
    }
    odbc::Status Fetch() override { return inner_->Fetch(); }
    odbc::Status FetchBlock(const std::vector<odbc::BlockColumn>& columns, std::size_t rows,
                            std::size_t& fetched) override
    {
        return inner_->FetchBlock(columns, rows, fetched);
    }
    odbc::Status GetInt(int column, std::int64_t& value, bool& isNull) override
    {
        return inner_->GetInt(column, value, isNull);
    }
    odbc::Status GetDouble(int column, double& value, bool& isNull) override
    {
        return inner_->GetDouble(column, value, isNull);
    }
    odbc::Status GetText(int column, std::string& value, bool& isNull) override
    {
        return inner_->GetText(column, value, isNull);
    }
    odbc::Status GetBinary(int column, std::vector<std::uint8_t>& value, bool& isNull) override
    {
        return inner_->GetBinary(column, value, isNull);
    }
    std::int64_t RowCount() override { return inner_->RowCount(); }
    bool TableExists(const std::string& name) override { return inner_->TableExists(name); }
    void CollectErrors() override { inner_->CollectErrors(); }
    odbc::ErrorList& Errors() override { return inner_->Errors(); }

private:
    std::unique_ptr<odbc::Connection> inner_;
    OutputParameterDriver& driver_;
    std::map<int, std::int32_t*> outputs_;
};

}  // namespace

std::unique_ptr<odbc::Connection> OutputParameterDriver::NewConnection()
{
    return std::make_unique<OutputParameterConnection>(inner_.NewConnection(), *this);
}

bool Step::operator==(const Step& other) const
{
    if (sql != other.sql || params.size() != other.params.size())
        return false;
    for (std::size_t i = 0; i < params.size(); ++i) {
        const fakeodbc::Cell& a = params[i];
        const fakeodbc::Cell& b = other.params[i];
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
