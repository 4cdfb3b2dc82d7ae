#pragma once

#include "core/helpers/FileFinder.h"

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class ConfigStore;
class Experiment;

// What the image loading wizard needs of the experiment its gels are for.
struct WizardExperiment {
    std::vector<std::string> groupNames;  // in display order
    bool mfa = false;
    // The largest MFA index of the experiment's gels; 0 when none has one.
    int largestMfaIndex = 0;
};

// Reads the groups and MFA state of an experiment for the wizard (in
// ImageLoadingWizard.cpp: the data itself needs no model).
WizardExperiment DescribeForWizard(Experiment& experiment);

// One image file the wizard will load: its path relative to the image folder,
// its gel id, the MFA set it joins, its group and whether that group holds
// IPS images.
struct ImageWizardEntry {
    std::string file;
    std::string gelId;
    int mfaIndex = 0;
    int groupIndex = 0;  // always a group of the experiment
    bool ips = false;
};

// A found image file and whether it is to be loaded.
struct WizardFile {
    bool checked = true;
    std::string path;  // relative to the image folder, folders joined by '/'
};

// The file types the wizard searches, in list order: the extension and the
// description shown in its choice.
struct WizardFileType {
    const char* extension;
    const char* description;
};
const std::vector<WizardFileType>& WizardFileTypes();

// A group-pattern relation as the settings store keeps it: the pattern and
// the group name with '\', '{' and '~' escaped by a backslash, joined by
// "{", and "~" at the end for an IPS group ("Cy2{Standard~").
std::string EncodeRelation(const std::string& pattern, const std::string& group, bool ips);
struct DecodedRelation {
    std::string pattern;
    std::string group;
    bool ips = false;
};
DecodedRelation DecodeRelation(std::string_view text);

// ImageWizardData: the image loading wizard without its windows. It keeps the
// wizard's settings in named profiles of the settings store, finds the image
// files under a folder, holds the group patterns (regular expressions on the
// file name, each mapped to a group) and computes which file goes to which
// group with which gel id and MFA set.
//
// Profiles: their names are the entries of the group "MFAWIZARD_PROFILES";
// "IMGWIZ_DEFAULT_PROFILE" names the current one; each setting of a profile
// is a root key "<KEY>{<profile>}" (relations: "<KEY>{<profile>}<n>"). A
// profile name with "/" is refused: the settings file would read it as a
// subgroup. Patterns are POSIX extended regular expressions matched without
// regard to case; one that does not compile is skipped.
class ImageWizardData {
public:
    ImageWizardData(WizardExperiment experiment, ConfigStore& config);

    // ---- Profiles
    std::string GetCurrentProfile() const;
    // False, changing nothing, for a name with "/".
    bool SetCurrentProfile(const std::string& name);
    // The profiles in the store's order, without "(default)"; a store
    // without any gets "Default".
    std::vector<std::string> ListProfiles();
    bool AddProfile(const std::string& name);
    void RemoveProfile(const std::string& name);
    static bool IsValidProfileName(const std::string& name);

    // Reads the current profile's settings (relations mapped onto the
    // experiment's groups). The stored count of relations is read up to the
    // first relation number that is missing.
    void LoadSettings();
    void SetImageFolder(const std::string& folder);
    void SetImageType(int index);
    void SetRecursionDepth(int depth);
    void SetGelIdPattern(const std::string& pattern) { gelIdPattern_ = pattern; }
    // Writes the relations and the gel-id pattern to the profile.
    void SaveRelations();
    void SaveIpsGroup();

    const std::string& ImageFolder() const { return imageFolder_; }
    int ImageType() const { return imageType_; }
    int RecursionDepth() const { return depth_; }
    const std::string& GelIdPattern() const { return gelIdPattern_; }
    const std::string& IpsGroupName() const { return ipsGroupName_; }
    const WizardExperiment& GetExperiment() const { return experiment_; }

    // ---- Files
    // Searches the image folder for files of the image type (to the depth)
    // and lists them; of files that share a name (without folders, any case)
    // only the first found is checked.
    void SearchFiles();
    const std::vector<WizardFile>& Files() const { return files_; }
    // Checks or unchecks file i as a click in the list does: other files of
    // the same name are unchecked; when i is among `selection`, the other
    // selected files take the same state (of those sharing a name only the
    // first keeps a check).
    void CheckFile(std::size_t i, bool checked, const std::vector<std::size_t>& selection = {});
    void SetChecked(std::size_t i, bool checked);

    // ---- Relations
    const std::map<std::string, std::string>& Relations() const { return relations_; }
    void ClearRelations() { relations_.clear(); }
    void SetRelation(const std::string& pattern, const std::string& group) { relations_[pattern] = group; }
    // The IPS flag of a group index.
    bool IsIpsGroup(int groupIndex) const;
    void SetIpsGroup(int groupIndex, bool ips) { ipsFlags_[groupIndex] = ips; }
    void ClearIpsFlags() { ipsFlags_.clear(); }
    // The index of the first group named so (any case); -1 when none.
    int GroupIndexOf(const std::string& name) const;

    // ---- Results
    // The checked files that a pattern matches, with gel ids, MFA sets and
    // groups, IPS groups first.
    void ComputeResults();
    // Sorts by a page-3 column: 0 file, 1 gel id, 2 group name; another value
    // keeps the last key (at first the group name).
    void SortResults(int column);
    const std::vector<ImageWizardEntry>& Results() const { return results_; }
    const std::string& GroupNameOf(const ImageWizardEntry& entry) const;

private:
    std::string Key(const char* key) const;

    WizardExperiment experiment_;
    ConfigStore& config_;
    std::string profile_;
    std::string imageFolder_;
    int imageType_ = 0;
    int depth_ = -1;
    FileFinder finder_;
    std::vector<WizardFile> files_;
    std::map<std::string, std::vector<std::size_t>> nameIndex_;
    std::map<std::string, std::string> relations_;
    std::string gelIdPattern_;
    std::map<int, bool> ipsFlags_;
    std::string ipsGroupName_;
    std::vector<ImageWizardEntry> results_;
    int sortColumn_ = 2;
};
