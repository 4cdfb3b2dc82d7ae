#pragma once

#include <string>

class Experiment;
class GelGroup;

// Gel: one gel of a group.
//
// For now the gel carries what groups and experiments need of it: its
// database id (0 until stored; numbered per experiment), its group, its
// display name, the path of its image file and its normalization factor
// (1 unless the experiment's info says otherwise). Images, spots, its
// attribute record and calibration join it with the gel work. Owned by its
// group's list, deleted through the virtual destructor.
class Gel {
public:
    Gel(GelGroup* group, int id) : group_(group), id_(id) {}
    virtual ~Gel() = default;

    Gel(const Gel&) = delete;
    Gel& operator=(const Gel&) = delete;

    int DatabaseId() const { return id_; }
    void SetDatabaseId(int id) { id_ = id; }

    GelGroup* Group() const { return group_; }
    void SetGroup(GelGroup* group) { group_ = group; }
    // The experiment of the gel's group, or null.
    Experiment* GetExperiment() const;
    // The experiment that holds the gel's rows: the source experiment of its
    // group (the owning experiment's id for an own group); 0 without a group.
    int GetExperimentId() const;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    const std::string& FilePath() const { return filePath_; }
    void SetFilePath(std::string path) { filePath_ = std::move(path); }

    float NormFactor() const { return normFactor_; }
    void SetNormFactor(float factor) { normFactor_ = factor; }

private:
    GelGroup* group_;
    int id_;
    std::string name_;
    std::string filePath_;
    float normFactor_ = 1.0f;
};
