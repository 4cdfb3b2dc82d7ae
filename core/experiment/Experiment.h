#pragma once

#include "core/analysisset/AnalysisSetOwner.h"
#include "core/analysisset/AnalysisSets.h"
#include "core/settings/CoreSettings.h"
#include "core/experiment/ExperimentAttributes.h"
#include "core/experiment/ExperimentMultiMatch.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/GelContext.h"
#include "core/gel/GelLookupTable.h"
#include "core/base/LazyObject.h"
#include "core/match/MatchContext.h"
#include "core/match/MatchMatrix.h"
#include "core/multimatch/MultiMatchContext.h"
#include "core/base/ObjectList.h"
#include "core/journal/Workflow.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class Core;
class SpotArrayListener;
struct Spot;
class DatabaseManager;
class ExperimentView;
class Gel;
class GelGroup;

// The operations that take an experiment through its processing steps in a
// batch run. The operation manager provides them as the analysis joins the
// model; tests provide fakes.
class ProcessingOperations {
public:
    virtual ~ProcessingOperations() = default;
    [[nodiscard]] virtual bool DetectSpots(Experiment& experiment, const std::vector<Gel*>& gels) = 0;
    [[nodiscard]] virtual bool PairmatchGels(Experiment& experiment) = 0;
    [[nodiscard]] virtual bool MultimatchSpots(Experiment& experiment) = 0;
    [[nodiscard]] virtual bool NormalizeSpots(Experiment& experiment, bool standard) = 0;
};

// Experiment: one open experiment, in memory and in the database.
//
// It is the owning list of its gel groups and fills itself from the database
// on first access to that list (the groups in their stored order, then its
// attributes); an unload and reload keeps the group objects that are still
// stored, in the new order, so windows that point at them stay valid. It
// also carries the core it belongs to, its name, its database id (0 while it
// is not stored), the window that shows it (null when none), its processing
// settings, its work-flow, two gel look-up tables, and what every operation
// needs: the read-only state, whether it was built from other experiments,
// and the id of the last operation begun on it.
//
// It is deleted through its virtual destructor by the core's experiment
// list. The destructor deletes the groups first and then releases the
// experiment lock, unless the experiment was opened read-only or the
// database shows a past state.
//
// Its gels, matches and multi-matches reach it as their GelContext,
// MatchContext and MultiMatchContext.
class Experiment : public ObjectArrayList<GelGroup>,
                   public LazyObject,
                   public AnalysisSetOwner,
                   public GelContext,
                   public MatchContext,
                   public MultiMatchContext {
public:
    explicit Experiment(Core* core);
    ~Experiment() override;

    Experiment(const Experiment&) = delete;
    Experiment& operator=(const Experiment&) = delete;

    // Named apart from the global GetCore(), which a member would hide in
    // derived classes.
    Core* GetOwnerCore() const override { return core_; }
    CoreServices* OwnerServices() const override;
    // The core's database manager, or null.
    DatabaseManager* GetDatabase() const override;
    // The core's database manager when it is open, else null.
    DatabaseManager* GetOpenDatabase() const;

    // The name; it is read again from the database with every load.
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // Reads the stored name now (renamed behind the experiment, in the
    // experiment manager) and has the window show it.
    void FollowStoredName();

    int DatabaseId() const override { return databaseId_; }
    void SetDatabaseId(int id) { databaseId_ = id; }

    ExperimentView* View() const { return view_; }
    void SetView(ExperimentView* view) { view_ = view; }

    // The experiment window shows database ids in its titles.
    bool ShowIds() const { return showIds_; }
    void SetShowIds(bool show) { showIds_ = show; }

    CoreSettings& Settings() { return settings_; }
    const CoreSettings& Settings() const { return settings_; }
    Workflow& GetWorkflow() override { return workflow_; }
    const Workflow& GetWorkflow() const override { return workflow_; }
    ExperimentAttributes& Attributes() { return attributes_; }
    const ExperimentAttributes& Attributes() const { return attributes_; }
    ExperimentInfoLoader& InfoLoader() { return infoLoader_; }

    // True when the database opened the experiment write-protected or the
    // database shows a past state.
    bool IsReadOnly() const override;
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

    // The experiment's groups come from other experiments.
    bool IsBuiltFromOthers() const override { return builtFromOthers_; }
    void SetBuiltFromOthers(bool builtFromOthers) { builtFromOthers_ = builtFromOthers; }

    // An MFA experiment (multi-fluorescence: groups in triplets with an
    // internal standard). SetMfaMode changes memory only; the stored form is
    // ExperimentAttributes::SetMfaMode.
    bool IsMfaMode() const override { return attributes_.MfaMode(); }
    void SetMfaMode(bool mfaMode) { attributes_.SetMfaModeFlag(mfaMode); }
    // Hands the MFA mode to the settings.
    void SyncSettingsWithMfaMode(bool apply) { settings_.ApplyMfaMode(apply); }
    // After gels were linked into MFA triplets or left them: the experiment
    // is in MFA mode when MFA_MODE is stored or a gel is linked, as it is
    // when it is opened; a change of mode rebuilds the work-flow's steps and
    // hands the mode to the settings.
    void FollowMfaLinks();

    // The id of the last operation begun on the experiment; 0 when none.
    int CurrentOperationId() const override { return currentOperationId_; }
    void SetCurrentOperationId(int id) override { currentOperationId_ = id; }

    // An operation that could not be stored whole was taken back: what is
    // loaded shows work that is not stored. The window (ExperimentView) or
    // the batch reads the experiment again once the command is over
    // (ReloadStoredState); until then no operation begins on it.
    void NoteStoredStateChanged() override;
    bool NeedsReload() const override { return needsReload_; }
    void RemoveFilesOfOperation(int operation) override;
    // Drops everything loaded, groups and gels included (a loaded group
    // keeps its gels through an unload), so that the next use reads the
    // stored state; the window lets go of what it shows first
    // (ExperimentView::ReleaseContent) and shows it again afterwards.
    void ReloadStoredState();

    // Set while a batch run takes the experiment through all its steps.
    bool AllOperationsAllowed() const { return allOperationsAllowed_; }
    void SetAllOperationsAllowed(bool allowed) { allOperationsAllowed_ = allowed; }

    // The silent form of the operation check, for enabling commands: not
    // read-only, and either every operation is allowed or the current step
    // allows the code.
    bool IsOperationAllowed(int code) const override;

    // ---- Groups ------------------------------------------------------------

    // Makes a group and appends it. A source experiment id of 0 means this
    // experiment, a source group id of 0 the group id. A group with an id
    // gets its default colour and name (not stored): an ordinary group
    // (role below 0) "Group <id>" in the default colour of its id; an MFA
    // group "Group <triplet> IPS", "A" or "B" for the roles 0, 1 and 2.
    GelGroup* AddGroup(int groupId, int sourceExperimentId, int sourceGroupId, int mfaRole);
    // The index of the id among the source experiments, appended when new.
    int AddSourceExperiment(int experimentId);
    const std::vector<int>& SourceExperimentIds() const { return sourceExperimentIds_; }
    // Runs the CREATE_GROUP (ADD_GROUP) operation for one new own group and
    // returns it; null when the operation was refused or failed.
    GelGroup* CreateGroup();
    // Loads the experiment and then every group, last first; false as soon
    // as one load fails.
    [[nodiscard]] bool EnsureGroupsLoaded();
    // The position of the group, or -1.
    int GetGroupIndex(const GelGroup* group);
    // Searched from the last group.
    GelGroup* FindGroupBySource(int sourceExperimentId, int sourceGroupId);
    int GetGelCount();

    // ---- Gels --------------------------------------------------------------

    // The gel of a source experiment (of a group) with that id: the look-up
    // table first, then the groups from last to first; a hit is remembered.
    Gel* FindGelBySource(int sourceExperimentId, int gelId) override;
    Experiment* AsExperiment() override { return this; }
    Gel* FindGel(int groupId, int gelId);
    // Forgets a gel that is about to disappear in both look-up tables.
    void ForgetGel(const Gel& gel);
    // Removes what refers to a gel that leaves the experiment: the gel
    // leaves every superspot (superspots left empty go), the window is told,
    // and a stored gel's pair matches leave the matrix (memory only). Unless
    // `keepLists`, the gel also leaves the multi-match's gel set and, when
    // stored, both look-up tables. Nothing while the experiment is being
    // destroyed.
    void DetachGel(Gel& gel, bool keepLists);
    // Every gel with that MFA index, group by group.
    std::vector<Gel*> GetMfaGels(int mfaIndex);
    // Every pair match of the matrix whose two gels both carry that MFA
    // index.
    std::vector<PairMatch*> CollectMfaMatches(int mfaIndex);

    // ---- Spot references -----------------------------------------------------

    // A gel's spot array moved (`count` records from the freed buffer at
    // `oldBase` to `newBase`): every address that pointed into it follows,
    // the superspot entries of the gel's spots, then what the listeners
    // hold.
    void OnSpotArrayMoved(Gel& gel, uintptr_t oldBase, std::size_t count, Spot* newBase);
    // Listeners are not owned; a listener removes itself before it goes.
    void AddSpotArrayListener(SpotArrayListener* listener);
    void RemoveSpotArrayListener(SpotArrayListener* listener);

    // ---- Pair matches ----------------------------------------------------------

    // Every pair match of the experiment, loaded on first use.
    MatchMatrix& GetMatchMatrix() { return matchMatrix_; }
    // The experiment's superspots, loaded on first use.
    ExperimentMultiMatch& GetMultiMatch() { return multiMatch_; }

    // ---- Analysis sets -------------------------------------------------------

    // The experiment's analysis sets, loaded on first use.
    AnalysisSets& GetAnalysisSets() { return analysisSets_; }

    // ---- Annotation and work-flow ------------------------------------------

    // Loads the experiment, sets the annotation and stores it under its own
    // change. Refused (the user is told) in read-only mode.
    void SetAnnotation(const std::string& text);
    // Rebuilds the work-flow with the list that fits the experiment (built
    // from others, MFA or standard), keeping the three positions by step id,
    // then moves all three to `stepId` when the list holds it. The index of
    // `stepId`, or the step count when it is not in the list.
    int SelectWorkflowSteps(int stepId);
    // The batch command PROCESS: every operation allowed while the spots of
    // all gels are detected, the gels pair-matched and multi-matched and,
    // outside MFA mode, normalized; yields after each and stops on Cancel
    // and after a step that failed (its failure was reported): each step
    // builds on the one before, and a match of gels whose spots were not
    // detected would be kept as done. `mode` is not used.
    void RunRemainingSteps(int mode, ProcessingOperations& operations);

    // ---- What its gels need of it (GelContext) ---------------------------------

    CoreServices* GelCore() const override { return OwnerServices(); }
    CoreSettings& GelSettings() override { return settings_; }
    const Workflow& GelWorkflow() const override { return workflow_; }
    DatabaseManager* GelDatabase() const override { return GetOpenDatabase(); }
    bool IsGelReadOnly() const override { return IsReadOnly(); }
    bool HoldsGelsOfOthers() const override { return builtFromOthers_; }
    const std::vector<int>& GelSourceExperimentIds() const override { return sourceExperimentIds_; }
    bool AllowsGelOperation(int code) const override { return IsOperationAllowed(code); }
    void TurnOnGelMfaMode() override { SetMfaMode(true); }
    std::string GelsFolder(bool loadFirst) override;
    void SetGelsFolder(const std::string& folder, bool store) override;
    const std::string* GelGradientInfo(const std::string& gradientId) override;
    std::vector<Gel*> ContextGels(GelsWanted wanted) override;
    void ReleaseGel(Gel& gel, bool keepLists) override { DetachGel(gel, keepLists); }
    void GelSpotsMoved(Gel& gel, uintptr_t oldBase, std::size_t count, Spot* newBase) override
    {
        OnSpotArrayMoved(gel, oldBase, count, newBase);
    }

    // ---- What its matches need of it (MatchContext) -----------------------------

    CoreServices* MatchCore() const override { return OwnerServices(); }
    MatchMatrix& ContextMatchMatrix() override { return matchMatrix_; }
    DatabaseManager* MatchDatabase() const override { return GetOpenDatabase(); }
    bool EnsureMatchGelsLoaded() override { return EnsureGroupsLoaded(); }
    int MatchExperimentId() const override { return databaseId_; }
    bool MatchesGelsOfOthers() const override { return builtFromOthers_; }
    Gel* FindMatchGel(int sourceExperimentId, int gelId) override { return FindGelBySource(sourceExperimentId, gelId); }
    void TellMatchChanged(PairMatch& match) override;
    void TellMatchesReset() override;

    // ---- What its multi-matches need of it (MultiMatchContext) ------------------

    JournaledExperiment& MultiMatchJournal() override { return *this; }
    int MultiMatchGroupIndex(const GelGroup* group) override { return GetGroupIndex(group); }
    std::string MultiMatchGroupName(const GelGroup& group) const override { return group.Name(); }
    std::vector<PairMatch*> MultiMatchMfaMatches(int mfaIndex) override { return CollectMfaMatches(mfaIndex); }
    bool ShowsMultiMatchIds() const override { return showIds_; }

protected:
    void OnAccess() override;
    [[nodiscard]] bool DoLoad() override;
    void DoUnload() override;
    std::string GetLoadingText() const override;

private:
    // The stored name, when there is one, becomes the name.
    void ReadStoredName();
    // The look-up table first, then the groups from last to first whose
    // source experiment (or, without `bySource`, whose id) is `key`.
    Gel* FindGelThrough(GelLookupTable& table, int key, int gelId, bool bySource);

    Core* core_;
    int databaseId_ = 0;
    GelLookupTable gelsBySource_{1000};
    GelLookupTable gelsByGroup_{1000};
    CoreSettings settings_;
    ExperimentAttributes attributes_;
    ExperimentInfoLoader infoLoader_;
    ExperimentView* view_ = nullptr;
    std::string name_;
    bool showIds_ = false;
    bool readOnly_ = false;
    bool builtFromOthers_ = false;
    int currentOperationId_ = 0;
    bool needsReload_ = false;
    bool allOperationsAllowed_ = false;
    bool destroying_ = false;
    Workflow workflow_;
    MatchMatrix matchMatrix_{this};
    // After the matrix, whose matches it reads.
    ExperimentMultiMatch multiMatch_{this};
    AnalysisSets analysisSets_{this};
    std::vector<int> sourceExperimentIds_;
    std::vector<SpotArrayListener*> spotArrayListeners_;
};
