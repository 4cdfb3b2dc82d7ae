/*
 * Moves an experiment's settings and its gels' normalization factors between memory and the stored
 * info rows. Rows form a small tree: a written row's id serves as the parent of its nested rows,
 * and nested rows are read back before their parent. One class fills its own fields from these
 * rows and then has the experiment rebuild its work-flow; the other keeps nothing itself and puts
 * the factors straight on the gels. Writers replace a key by deleting it and writing it anew,
 * either under an operation the caller passes or under a change begun here.
 */
#include "core/experiment/ExperimentAttributes.h"

#include "core/database/DatabaseManager.h"
#include "core/gel/DescriptionAnnotation.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/experiment/GelGroup.h"
#include "core/journal/OperationScope.h"
#include "core/journal/StoredChange.h"
#include "core/base/SaturatingCast.h"

ExperimentAttributes::ExperimentAttributes(Experiment& experiment) : experiment_(experiment), record_(experiment) {}

// Touches memory only. Load clears just the step id and the puzzle, so any other field without a
// stored row keeps its old value unless it is reset here first.
void ExperimentAttributes::Reset()
{
    mfaNormFactor_ = 1.0f;
    annotation_.clear();
    gelsPath_.clear();
    mfaMode_ = false;
    mfaModeStored_ = false;
    puzzle_ = PuzzleInfo();
    storedStepId_ = 0;
}

void ExperimentAttributes::Load()
{
    storedStepId_ = 0;
    for (const ObjectInfoRow& row : record_.ReadValues(std::nullopt, 1, 0)) {
        // MFA_MODE counts by its presence: neither the number nor the text of its row is looked
        // at.
        if (row.infoType == "ANNOT")
            annotation_ = row.text;
        else if (row.infoType == "GELS_PATH")
            gelsPath_ = row.text;
        else if (row.infoType == "STEP_COMPLETED")
            storedStepId_ = SaturateTo<int>(row.number);
        else if (row.infoType == "MFA_MODE")
            mfaMode_ = mfaModeStored_ = true;
        else if (row.infoType == "NORM_FACTOR_EXP_MFA")
            mfaNormFactor_ = SaturateToFloat(row.number);
    }

    puzzle_ = PuzzleInfo();
    for (const ObjectInfoRow& row : record_.ReadValues("PUZZLE_FRAC_ID", 1, -1)) {
        // An empty label goes in with each id, so both lists keep the same length and index.
        puzzle_.fractionIds.push_back(row.text);
        puzzle_.fractionLabels.emplace_back();
    }
    // Nested values come before their parent: a gradient's info row is read
    // just before the gradient's own row.
    std::string info;
    for (const ObjectInfoRow& row : record_.ReadValues("PUZZLE_GRAD_ID", 2, -1)) {
        if (row.infoType == "PUZZLE_GRAD_INFO") {
            info = row.text;
        } else if (row.infoType == "PUZZLE_GRAD_ID") {
            puzzle_.gradientIds.push_back(row.text);
            puzzle_.gradientInfos.push_back(info);
            // Cleared so that a gradient without an info row gets an empty text, not its
            // predecessor's. Rows info "a", id 1, id 2 give the infos "a" and "".
            info.clear();
        }
    }

    MigrateAnnotation();
    // Must follow the row loop: the list of steps depends on the MFA mode read there.
    experiment_.SelectWorkflowSteps(storedStepId_);
}

void ExperimentAttributes::MigrateAnnotation()
{
    if (annotation_.empty())
        return;
    // The null change name passed below keeps ReplaceText from beginning a change of its own, so
    // the emptied ANNOT value is written only under the operation the move hands over. Memory is
    // cleared only once the move has succeeded.
    const OldAnnotation old{DescriptionAnnotationSink::kExperiment, experiment_.DatabaseId(),
                            experiment_.DatabaseId(), experiment_.Name(), annotation_};
    // Not moved: the old value stays, and the next load moves it.
    if (MoveOldAnnotation(record_.Database(), "EXP_ANNOT_UPDATE", old, experiment_.IsReadOnly(),
                          [this](int operation) { return ReplaceText(operation, nullptr, "ANNOT", std::string()); }))
        annotation_.clear();
}

// Operation 5 writes under 5 and leaves the commit to the caller; a negative one fails. Operation
// 0 begins and commits its own change when changeName is given, and fails when it is null.
bool ExperimentAttributes::ReplaceText(int operation, const char* changeName, const char* key,
                                       const std::string& text)
{
    const auto write = [&](int under) {
        return record_.DeleteKey(under, 0, key) && record_.WriteValue(under, 0, key, 0, false, &text) > 0;
    };
    if (operation != 0 || changeName == nullptr)
        // Under the caller's operation, which commits (or takes back) it all.
        return operation >= 1 && write(operation);
    StoredChange change(record_.Database(), changeName, record_.GetExperimentId());
    return change.Begun() && write(change.Operation()) && change.Commit();
}

bool ExperimentAttributes::SaveAnnotation(int operation)
{
    return ReplaceText(operation, "MODIFY_EXPER_ANNOT", "ANNOT", annotation_);
}

bool ExperimentAttributes::SaveGelsPath(int operation)
{
    return ReplaceText(operation, "SET_GELS_PATH", "GELS_PATH", gelsPath_);
}

// The mode is switched in memory first and stays on even if nothing is written; mfaModeStored_
// turns true only after both the delete and the write succeeded.
void ExperimentAttributes::SetMfaMode(int operation)
{
    mfaMode_ = true;
    experiment_.SelectWorkflowSteps(-1);
    // Operation 0 is what a history view answers: nothing may be written.
    if (operation < 1)
        return;
    const std::string empty;
    // A refusal is reported and fails the operation around it.
    if (record_.DeleteKey(operation, 0, "MFA_MODE") && record_.WriteValue(operation, 0, "MFA_MODE", 0, false, &empty) > 0)
        mfaModeStored_ = true;
}

// Needs only the id, not an open Experiment. As in Load, any MFA_MODE row means yes, whatever its
// value.
bool ExperimentAttributes::HasMfaMode(DatabaseManager& db, int experimentId)
{
    ObjectInfoQuery query;
    query.experiment = experimentId;
    query.objectType = "EXPERIMENT";
    query.objectId = 0;
    query.infoType = "MFA_MODE";
    query.parent = 0;
    return !ObjectInfoStore(db).ReadObjectInfo(query).empty();
}

// The leading :: is needed: inside the class the plain name finds this one-argument member and
// hides the free function.
void ExperimentAttributes::SaveStepCompleted(int operation)
{
    ::SaveStepCompleted(experiment_, operation);
}

// Writes one PUZZLE_INFO row, the fraction and gradient ids beneath it, and each info beneath its
// gradient, the nesting Load reads back. The first failed write ends the lambda with false, so
// Commit is reached only with the whole tree written.
bool ExperimentAttributes::SavePuzzleInfo()
{
    StoredChange change(record_.Database(), "SET_PUZZLE_INFO", record_.GetExperimentId());
    const int operation = change.Operation();
    const std::string empty;
    const auto write = [&] {
        if (!change.Begun() || !record_.DeleteKey(operation, 0, "PUZZLE_INFO"))
            return false;
        const int node = record_.WriteValue(operation, 0, "PUZZLE_INFO", 0, false, &empty);
        if (node < 1)
            return false;
        for (const std::string& id : puzzle_.fractionIds)
            if (record_.WriteValue(operation, node, "PUZZLE_FRAC_ID", 0, false, &id) < 1)
                return false;
        for (std::size_t i = 0; i < puzzle_.gradientIds.size(); ++i) {
            const int gradient =
                record_.WriteValue(operation, node, "PUZZLE_GRAD_ID", 0, false, &puzzle_.gradientIds[i]);
            if (gradient < 1)
                return false;
            // Fewer infos than gradients is allowed; the rest are stored as empty texts.
            const std::string& info = i < puzzle_.gradientInfos.size() ? puzzle_.gradientInfos[i] : empty;
            if (record_.WriteValue(operation, gradient, "PUZZLE_GRAD_INFO", 0, false, &info) < 1)
                return false;
        }
        return true;
    };
    return write() && change.Commit();
}

// ---- ExperimentInfoLoader ---------------------------------------------------

ExperimentInfoLoader::ExperimentInfoLoader(Experiment& experiment) : experiment_(experiment), record_(experiment) {}

bool ExperimentInfoLoader::DoLoad()
{
    // Neither id nor factor starts afresh between entries: an entry without
    // one of them takes the previous entry's.
    int groupId = 0;
    int gelId = 0;
    double factor = 1.0;
    // The NORM_FACTOR_EXP_GEL row closes an entry and applies what was gathered. After group 3,
    // gel 7, factor 1.5, an entry holding only gel 8 gives gel 8 of group 3 the factor 1.5 too.
    for (const ObjectInfoRow& row : record_.ReadValues("NORM_FACTOR_EXP_GEL", 2, -1)) {
        if (row.infoType == "GRP_ID") {
            groupId = SaturateTo<int>(row.number);
        } else if (row.infoType == "GEL_ID") {
            gelId = SaturateTo<int>(row.number);
        } else if (row.infoType == "FACTOR") {
            factor = row.number;
        } else if (row.infoType == "NORM_FACTOR_EXP_GEL") {
            Gel* gel = experiment_.FindGel(groupId, gelId);
            // Entries whose gel is not found are skipped without failing the load, and a factor of
            // 0 leaves the gel's present one.
            if (gel != nullptr && factor != 0)
                gel->SetNormFactor(SaturateToFloat(factor));
        }
    }
    return true;
}

// The factors live on the gels, which can outlast the unload. DoLoad sets only gels that have an
// entry, so the others must be back at 1 beforehand.
void ExperimentInfoLoader::DoUnload()
{
    for (int g = 0; g < experiment_.GetCount(); ++g) {
        GelGroup* group = experiment_.Item(g);
        for (int i = 0; i < group->GetCount(); ++i)
            group->Item(i)->SetNormFactor(1.0f);
    }
}

bool ExperimentInfoLoader::SaveGelNormFactors(int operation)
{
    // With no operation to write under, nothing is stored and this still counts as success.
    if (operation < 1)
        return true;
    bool stored = record_.DeleteKey(operation, 0, "NORM_FACTOR_EXP_GEL");
    const std::string empty;
    for (int g = 0; g < experiment_.GetCount(); ++g) {
        GelGroup* group = experiment_.Item(g);
        for (int i = 0; i < group->GetCount(); ++i) {
            const Gel* gel = group->Item(i);
            // A factor of exactly 1 gets no entry; with the old entries deleted above, its absence
            // stands for 1 at the next load.
            if (gel->NormFactor() == 1.0f)
                continue;
            // The entry's id becomes the parent of the three values, so it must be at least 1. A
            // failure is remembered while the loop goes on to the next gel.
            const int entry = record_.WriteValue(operation, 0, "NORM_FACTOR_EXP_GEL", 0, false, &empty);
            if (entry < 1) {
                stored = false;
                continue;
            }
            // The write stands before "&& stored" so that it still runs after an earlier failure;
            // swapped, the short circuit would skip it.
            stored = record_.WriteValue(operation, entry, "GRP_ID", group->Id(), true, nullptr) >= 0 && stored;
            stored = record_.WriteValue(operation, entry, "GEL_ID", gel->DatabaseId(), true, nullptr) >= 0 && stored;
            stored = record_.WriteValue(operation, entry, "FACTOR", gel->NormFactor(), false, nullptr) >= 0 && stored;
        }
    }
    return stored;
}
