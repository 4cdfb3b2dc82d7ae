#pragma once

class CoreServices;
class DatabaseManager;
class Experiment;
class Gel;
class MatchMatrix;
class PairMatch;

// MatchContext: what a pair match and the match matrix need of the
// experiment whose gels they match. The experiment implements it; the match
// topic lies below the experiment and never includes it.
class MatchContext {
public:
    // The services of the core that owns the experiment.
    virtual CoreServices* MatchCore() const = 0;
    virtual MatchMatrix& ContextMatchMatrix() = 0;
    // The experiment's open database, or null.
    virtual DatabaseManager* MatchDatabase() const = 0;
    // Loads the groups and their gels; false when they could not be had.
    virtual bool EnsureMatchGelsLoaded() = 0;
    // The experiment's database id and whether it holds the gels of others.
    virtual int MatchExperimentId() const = 0;
    virtual bool MatchesGelsOfOthers() const = 0;
    // The gel stored under the source experiment and gel id, or null.
    virtual Gel* FindMatchGel(int sourceExperimentId, int gelId) = 0;
    // The experiment's window (when there is one) is told.
    virtual void TellMatchChanged(PairMatch& match) = 0;
    virtual void TellMatchesReset() = 0;

protected:
    ~MatchContext() = default;
};

// How the match topic finds the context of the experiment a match keeps: the
// experiment installs the conversion when its first object is made.
using MatchContextOfExperiment = MatchContext* (*)(Experiment* experiment);
void InstallMatchContextOf(MatchContextOfExperiment conversion);
// The experiment's context, or null (no experiment).
MatchContext* MatchContextOf(Experiment* experiment);
