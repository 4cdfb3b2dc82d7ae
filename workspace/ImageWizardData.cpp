/*
 * Holds the wizard's state without any window: it loads and saves settings per profile in a
 * ConfigStore, finds image files and works out which file goes to which group. Folder, type and
 * depth are stored as they are set, while relations and the IPS group wait for their save calls.
 * The data runs from SearchFiles through the check marks to ComputeResults, which also needs the
 * relations and IPS flags, and SortResults then reorders the outcome. Group indexes are positions
 * in the experiment's groupNames, with -1 for no group.
 */
#include "workspace/ImageWizardData.h"

#include "core/base/ConfigStore.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <regex>

namespace {

// Entries of this group are the profile names; their values are empty. The settings themselves lie
// outside it, under keys that Key builds.
constexpr const char* kProfilesGroup = "MFAWIZARD_PROFILES";
constexpr const char* kCurrentProfileKey = "IMGWIZ_DEFAULT_PROFILE";
constexpr const char* kDefaultProfile = "Default";
constexpr const char* kImageFolderKey = "IMGWIZ_IMAGEFOLDER";
constexpr const char* kImageTypeKey = "IMGWIZ_IMAGETYPE";
constexpr const char* kDepthKey = "IMGWIZ_RECURSION_DEPTH";
constexpr const char* kGelIdPatternKey = "IMGWIZ_GELIDPATTERN";
constexpr const char* kRelationCountKey = "IMGWIZ_GRPPATTERNRELCOUNT";
constexpr const char* kRelationKey = "IMGWIZ_GRPPATTERNRELATION";
constexpr const char* kIpsGroupKey = "IMGWIZ_MFAIPSGROUP";
// "gel" and the digits that follow, if there are some: in "Exp_Gel07_Cy3.tif" it finds "Gel07", as
// Compile ignores case.
constexpr const char* kDefaultGelIdPattern = "gel[[:digit:]]*";
// The last index of WizardFileTypes, whose nine entries run from 0 to 8. It has to change with
// that table, because stored and chosen types are limited by it before they index it.
constexpr int kLastImageType = 8;

// Changes A to Z only and leaves the bytes of other UTF-8 characters alone, so "Ä" and "ä" stay
// different.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && Lower(a) == Lower(b);
}

// -1, 0 or 1 comparing without regard to ASCII case.
int CompareNoCase(std::string_view a, std::string_view b)
{
    const std::string la = Lower(a);
    const std::string lb = Lower(b);
    return la < lb ? -1 : (lb < la ? 1 : 0);
}

// The file's name without its folders.
std::string_view FileName(std::string_view path)
{
    // Accepts both kinds of slash: "/data/a/gel1.tif" gives "gel1.tif". The result points into the
    // given path and is valid no longer than that string.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Puts a backslash before the characters that EncodeRelation uses as marks, so that a pattern such
// as "A{2}" is not cut at its brace.
void AppendEscaped(std::string& out, std::string_view text)
{
    for (const char c : text) {
        if (c == '\\' || c == '{' || c == '~')
            out += '\\';
        out += c;
    }
}

// A case-insensitive POSIX extended expression; none when it does not
// compile (such a pattern is skipped).
std::optional<std::regex> Compile(const std::string& pattern)
{
    try {
        return std::regex(pattern, std::regex::extended | std::regex::icase);
    } catch (const std::regex_error&) {
        return std::nullopt;
    }
}

}  // namespace

// The position in this table is what a profile stores as its image type, so inserting or
// reordering entries would change the meaning of saved settings. The table is built once, and
// references to it stay valid.
const std::vector<WizardFileType>& WizardFileTypes()
{
    static const std::vector<WizardFileType> types = {
        {"1sc", "Marvello Lumbrant file"},     {"gsc", "Marvello Plodrane file"},
        {"tif", "Linear image file"},          {"jpg", "Linear image file"},
        {"png", "Linear image file"},          {"inf", "FLA-series scanner file"},
        {"pcb", "FLA-series scanner file"},    {"tsr", "Typhoon-series scanner file"},
        {"gel", "Typhoon-series scanner file"},
    };
    return types;
}

// The pattern, a brace, the group and a tilde for an IPS group: pattern "^A{2}", group "Ctrl" and
// ips true give "^A\{2}{Ctrl~".
std::string EncodeRelation(const std::string& pattern, const std::string& group, bool ips)
{
    std::string text;
    AppendEscaped(text, pattern);
    text += '{';
    AppendEscaped(text, group);
    if (ips)
        text += '~';
    return text;
}

// Reverses EncodeRelation. The first brace without a backslash ends the pattern, later ones belong
// to the group, and a plain tilde counts as the IPS mark in the group part only. Text without a
// brace is all pattern, with an empty group.
DecodedRelation DecodeRelation(std::string_view text)
{
    DecodedRelation relation;
    bool inGroup = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // The escaped character is taken as it is. A backslash at the very end has nothing to
        // escape and is kept.
        if (c == '\\' && i + 1 < text.size()) {
            c = text[++i];
        } else if (c == '{' && !inGroup) {
            inGroup = true;
            continue;
        } else if (c == '~' && inGroup) {
            relation.ips = true;
            continue;
        }
        (inGroup ? relation.group : relation.pattern) += c;
    }
    return relation;
}

ImageWizardData::ImageWizardData(WizardExperiment experiment, ConfigStore& config)
    : experiment_(std::move(experiment)), config_(config)
{
    LoadSettings();
}

// Adds the profile in braces: the folder of profile "Default" is stored under
// "IMGWIZ_IMAGEFOLDER{Default}". Relations append their number after the closing brace.
std::string ImageWizardData::Key(const char* key) const
{
    return std::string(key) + "{" + profile_ + "}";
}

std::string ImageWizardData::GetCurrentProfile() const
{
    return config_.ReadString(kCurrentProfileKey, kDefaultProfile);
}

// A slash separates group and entry in the path that AddProfile builds, so a name containing one
// would not be an entry of the profiles group.
bool ImageWizardData::IsValidProfileName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos;
}

// Switches the name only. The settings in memory stay and later saves put them under the new name;
// call LoadSettings to get the profile's own.
bool ImageWizardData::SetCurrentProfile(const std::string& name)
{
    if (!IsValidProfileName(name))
        return false;
    config_.WriteString(kCurrentProfileKey, name);
    profile_ = name;
    return true;
}

std::vector<std::string> ImageWizardData::ListProfiles()
{
    std::vector<std::string> profiles;
    for (std::string& name : config_.ListGroupEntries(kProfilesGroup))
        if (!EqualNoCase(name, "(default)"))
            profiles.push_back(std::move(name));
    // An empty list creates the "Default" profile in the store, so the result has at least one
    // name.
    if (profiles.empty()) {
        AddProfile(kDefaultProfile);
        profiles.emplace_back(kDefaultProfile);
    }
    return profiles;
}

bool ImageWizardData::AddProfile(const std::string& name)
{
    return IsValidProfileName(name) && config_.WriteString(std::string(kProfilesGroup) + "/" + name, "");
}

void ImageWizardData::RemoveProfile(const std::string& name)
{
    // The profile's own keys stay: a profile added again later finds them.
    config_.Delete(std::string(kProfilesGroup) + "/" + name);
}

// Replaces the whole state in memory with the current profile's. The profile's name is read first
// because Key uses it. Missing values get defaults: the first group as IPS group, the home folder,
// unlimited depth and type 0.
void ImageWizardData::LoadSettings()
{
    relations_.clear();
    ipsFlags_.clear();
    profile_ = GetCurrentProfile();
    const std::vector<std::string>& groups = experiment_.groupNames;

    ipsGroupName_ = config_.ReadString(Key(kIpsGroupKey), groups.empty() ? std::string() : groups.front());
    imageFolder_ = config_.ReadString(Key(kImageFolderKey), "");
    if (imageFolder_.empty()) {
        const char* home = std::getenv("HOME");
        imageFolder_ = home != nullptr && *home != '\0' ? home : "./";
    }
    depth_ = static_cast<int>(config_.ReadLong(Key(kDepthKey), -1));
    finder_.SetDepth(depth_);
    const long type = config_.ReadLong(Key(kImageTypeKey), 0);
    // Limited while still a long, before the cast: -3 becomes 0 and 40 becomes 8.
    imageType_ = type < 0 ? 0 : static_cast<int>(std::min<long>(type, kLastImageType));
    gelIdPattern_ = config_.ReadString(Key(kGelIdPatternKey), kDefaultGelIdPattern);
    const long count = config_.ReadLong(Key(kRelationCountKey), 0);

    // A profile without relations starts with three patterns, paired with the groups by position.
    // With two groups "Cy5" gets an empty name, and the relation has no effect until a group is
    // chosen.
    if (count <= 0) {
        const char* const defaults[] = {"Cy2", "Cy3", "Cy5"};
        for (std::size_t g = 0; g < 3; ++g)
            relations_[defaults[g]] = g < groups.size() ? groups[g] : std::string();
        return;
    }
    const int groupCount = static_cast<int>(groups.size());
    std::optional<int> firstGroup;
    // The count comes from the settings file and may say anything (9e18
    // kept the wizard from ever opening); the relations end at the first
    // number that has none, as a save writes them from 0 without a gap.
    for (long a = 0; a < count; ++a) {
        const std::string key = Key(kRelationKey) + std::to_string(a);
        if (!config_.Has(key))
            break;
        const DecodedRelation relation = DecodeRelation(config_.ReadString(key, ""));
        // For a name that is no longer a group, the relation's number decides: with four groups,
        // relation 1 takes group 1 and relation 6 takes group 3.
        int index = GroupIndexOf(relation.group);
        if (index < 0) {
            if (groupCount == 0)
                continue;
            // A group renamed or gone: the group at the relation's place,
            // or the last one.
            index = a < groupCount ? static_cast<int>(a) : groupCount - 1;
        }
        relations_[relation.pattern] = groups[static_cast<std::size_t>(index)];
        ipsFlags_[index] = relation.ips;
        if (a == 0)
            firstGroup = index;
    }
    // The group of relation 0 counts as an IPS group whatever its saved mark says. This is done
    // after the loop, because a later relation with the same group overwrites the flag.
    if (firstGroup)
        ipsFlags_[*firstGroup] = true;
}

void ImageWizardData::SetImageFolder(const std::string& folder)
{
    imageFolder_ = folder;
    config_.WriteString(Key(kImageFolderKey), folder);
}

void ImageWizardData::SetImageType(int index)
{
    imageType_ = std::clamp(index, 0, kLastImageType);
    config_.WriteLong(Key(kImageTypeKey), imageType_);
}

void ImageWizardData::SetRecursionDepth(int depth)
{
    depth_ = depth;
    finder_.SetDepth(depth);
    config_.WriteLong(Key(kDepthKey), depth);
}

// Numbers the relations from 0 and stores their count. Going from five to three leaves keys 3 and
// 4 in the store, but the count keeps LoadSettings from reading them.
void ImageWizardData::SaveRelations()
{
    config_.WriteLong(Key(kRelationCountKey), static_cast<long>(relations_.size()));
    config_.WriteString(Key(kGelIdPatternKey), gelIdPattern_);
    long number = 0;
    for (const auto& [pattern, group] : relations_)
        config_.WriteString(Key(kRelationKey) + std::to_string(number++),
                            EncodeRelation(pattern, group, IsIpsGroup(GroupIndexOf(group))));
}

void ImageWizardData::SaveIpsGroup()
{
    config_.WriteString(Key(kIpsGroupKey), ipsGroupName_);
}

// Ignores ASCII case and returns the first match, so of two names differing in case alone the
// earlier group is meant.
int ImageWizardData::GroupIndexOf(const std::string& name) const
{
    const std::vector<std::string>& groups = experiment_.groupNames;
    for (std::size_t g = 0; g < groups.size(); ++g)
        if (EqualNoCase(groups[g], name))
            return static_cast<int>(g);
    return -1;
}

// A group without an entry is no IPS group.
bool ImageWizardData::IsIpsGroup(int groupIndex) const
{
    const auto flag = ipsFlags_.find(groupIndex);
    return flag != ipsFlags_.end() && flag->second;
}

// Files are listed in the order found. The first of a name starts checked and later ones
// unchecked: with "a/gel1.tif" and "b/GEL1.tif" only the first is checked.
void ImageWizardData::SearchFiles()
{
    files_.clear();
    nameIndex_.clear();
    const std::string& extension = WizardFileTypes()[static_cast<std::size_t>(imageType_)].extension;
    std::string folder = imageFolder_;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    finder_.SetDepth(depth_);
    finder_.Start(folder + "*." + extension);
    for (const std::string& path : finder_.Found()) {
        // Holds positions in files_, so both are cleared and filled together.
        std::vector<std::size_t>& sameName = nameIndex_[Lower(FileName(path))];
        files_.push_back({sameName.empty(), path});
        sameName.push_back(files_.size() - 1);
    }
}

void ImageWizardData::SetChecked(std::size_t i, bool checked)
{
    if (i < files_.size())
        files_[i].checked = checked;
}

// Sets file i and unchecks other files of the same name. If i is one of the selected files, the
// rest of the selection takes the same state; a click outside the selection leaves it alone.
void ImageWizardData::CheckFile(std::size_t i, bool checked, const std::vector<std::size_t>& selection)
{
    if (i >= files_.size())
        return;
    const auto uncheckNamesakes = [this](std::size_t of) {
        for (const std::size_t other : nameIndex_[Lower(FileName(files_[of].path))])
            if (other != of)
                files_[other].checked = false;
    };
    files_[i].checked = checked;
    uncheckNamesakes(i);
    if (std::find(selection.begin(), selection.end(), i) == selection.end())
        return;
    for (const std::size_t other : selection) {
        if (other == i || other >= files_.size())
            continue;
        if (checked && !files_[other].checked) {
            // Of selected files that share a name only the first keeps its
            // check: skip one whose namesake came earlier in the selection.
            const std::string name = Lower(FileName(files_[other].path));
            // Sees the checks this loop has just set: with two selected "x.tif" files, both
            // unchecked, the first gets its check and the second then finds it and is skipped.
            const bool earlier = std::any_of(selection.begin(), selection.end(), [&](std::size_t s) {
                return s < files_.size() && s != other && files_[s].checked &&
                       Lower(FileName(files_[s].path)) == name;
            });
            if (earlier)
                continue;
        }
        files_[other].checked = checked;
    }
}

// Returns a lasting empty string for an index outside the groups, so the reference stays valid for
// SortResults, which keeps it in a pair.
const std::string& ImageWizardData::GroupNameOf(const ImageWizardEntry& entry) const
{
    static const std::string none;
    const std::vector<std::string>& groups = experiment_.groupNames;
    return entry.groupIndex >= 0 && entry.groupIndex < static_cast<int>(groups.size())
               ? groups[static_cast<std::size_t>(entry.groupIndex)]
               : none;
}

// Builds the entries from the checked files, numbers their gels and puts them in loading order. A
// file that matches no rule is left out.
void ImageWizardData::ComputeResults()
{
    results_.clear();
    const std::optional<std::regex> gelId = experiment_.mfa ? Compile(gelIdPattern_) : std::nullopt;
    // Each pattern compiled once, in byte order of the pattern texts; those
    // that do not compile or name no group of the experiment are left out.
    struct Rule {
        std::regex pattern;
        int groupIndex;
    };
    std::vector<Rule> rules;
    for (const auto& [pattern, group] : relations_) {
        const int index = GroupIndexOf(group);
        std::optional<std::regex> compiled = Compile(pattern);
        if (index >= 0 && compiled)
            rules.push_back({std::move(*compiled), index});
    }
    std::smatch match;
    for (const WizardFile& file : files_) {
        if (!file.checked)
            continue;
        const std::string name(FileName(file.path));
        // The first matching rule wins, and a pattern may match anywhere in the file name: with
        // rules "Cy2" and "Cy3", "cy3_cy2.tif" goes to the group of "Cy2".
        const auto rule = std::find_if(rules.begin(), rules.end(),
                                       [&](const Rule& r) { return std::regex_search(name, r.pattern); });
        if (rule == rules.end())
            continue;
        ImageWizardEntry entry;
        entry.file = file.path;
        // The matched part of the name is the gel id, so files that share it belong to one gel.
        // Without MFA, or without a match, the full path serves as the id.
        entry.gelId = gelId && std::regex_search(name, match, *gelId) ? match.str(0) : file.path;
        entry.groupIndex = rule->groupIndex;
        results_.push_back(std::move(entry));
    }
    if (results_.empty())
        return;
    // Brings equal gel ids together, which the numbering below needs, as it compares neighbours
    // only.
    std::stable_sort(results_.begin(), results_.end(), [this](const ImageWizardEntry& a, const ImageWizardEntry& b) {
        const int byId = CompareNoCase(a.gelId, b.gelId);
        return byId != 0 ? byId < 0 : CompareNoCase(GroupNameOf(a), GroupNameOf(b)) < 0;
    });
    // Numbers continue after the experiment's largest, starting from at least 1: with 4 as the
    // largest, the ids gel1, gel1, gel2 get 5, 5, 6.
    int mfaIndex = std::max(experiment_.largestMfaIndex + 1, 1);
    for (std::size_t i = 0; i < results_.size(); ++i) {
        if (i > 0 && CompareNoCase(results_[i].gelId, results_[i - 1].gelId) != 0)
            ++mfaIndex;
        results_[i].mfaIndex = mfaIndex;
        results_[i].ips = IsIpsGroup(results_[i].groupIndex);
    }
    // IPS groups come first, then the others, by group index. The sort is stable, so within a
    // group the order by gel id remains.
    std::stable_sort(results_.begin(), results_.end(), [](const ImageWizardEntry& a, const ImageWizardEntry& b) {
        if (a.ips != b.ips)
            return a.ips;
        return a.groupIndex < b.groupIndex;
    });
}

// Changes the order only; the MFA numbers stay as computed. A column outside 0 to 2 sorts by the
// last valid one again.
void ImageWizardData::SortResults(int column)
{
    if (column >= 0 && column <= 2)
        sortColumn_ = column;
    // The clicked column is the first key. The group name breaks ties for file and gel id, and the
    // gel id breaks them for the group. The pair holds references, so no strings are copied for a
    // comparison.
    const auto key = [this](const ImageWizardEntry& e) -> std::pair<const std::string&, const std::string&> {
        switch (sortColumn_) {
        case 0:
            return {e.file, GroupNameOf(e)};
        case 1:
            return {e.gelId, GroupNameOf(e)};
        default:
            return {GroupNameOf(e), e.gelId};
        }
    };
    std::stable_sort(results_.begin(), results_.end(), [&](const ImageWizardEntry& a, const ImageWizardEntry& b) {
        const auto ka = key(a);
        const auto kb = key(b);
        const int first = CompareNoCase(ka.first, kb.first);
        return first != 0 ? first < 0 : CompareNoCase(ka.second, kb.second) < 0;
    });
}
