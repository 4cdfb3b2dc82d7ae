/*
 * Lowers the search text once, compiles it, and tests it against the texts and comments of the
 * superspot annotations held in the cache. The search uses one matcher per call, walks the cache
 * through a callback that collects hits, and sorts them at the end. Both sides of a comparison are
 * lowered, which makes matching independent of case.
 */
#include "model/metadata/AnnotationSearch.h"

#include "model/metadata/MetadataEntity.h"
#include "model/metadata/ObjectAnnotations.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Lowered(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

AnnotationTextMatcher::AnnotationTextMatcher(std::string_view search) : lowered_(Lowered(search))
{
    compiled_ = regcomp(&regex_, lowered_.c_str(), REG_EXTENDED | REG_NOSUB) == 0;
}

AnnotationTextMatcher::~AnnotationTextMatcher()
{
    // regfree may only be given an expression that regcomp accepted.
    if (compiled_)
        regfree(&regex_);
}

bool AnnotationTextMatcher::Matches(std::string_view text) const
{
    if (!compiled_)
        return Lowered(text).find(lowered_) != std::string::npos;
    // Trimming lets anchors work: "^gel$" matches " Gel ".
    const std::string subject = LooseForm(text);
    return regexec(&regex_, subject.c_str(), 0, nullptr, 0) == 0;
}

std::vector<AnnotationSearchHit> SearchSuperSpotAnnotations(std::string_view search,
                                                            const std::set<int32_t>& superSpotIds)
{
    const AnnotationTextMatcher matcher(search);
    std::vector<AnnotationSearchHit> hits;
    ForEachCachedAnnotations([&](const ObjectAnnotations& object) {
        if (object.Entity() != kEntitySuperSpot || object.Table().IsEmpty() ||
            superSpotIds.count(object.ObjectId()) == 0)
            return;
        for (const MetadataAnnotation& row : object.Table().Rows()) {
            // Skips the template in row 0 and the rows freed by Remove.
            if (!row.present)
                continue;
            for (const MetadataValue& value : row.values) {
                if (matcher.Matches(value.GetText()))
                    hits.push_back({value.GetText(), object.ObjectId()});
                if (matcher.Matches(value.GetComment()))
                    hits.push_back({value.GetComment(), object.ObjectId()});
            }
        }
    });
    // The sort must be stable: the comparison sees only the id, so equal ids rely on it to keep a
    // text ahead of its comment.
    std::stable_sort(hits.begin(), hits.end(), [](const AnnotationSearchHit& a, const AnnotationSearchHit& b) {
        return a.superSpotId < b.superSpotId;
    });
    return hits;
}
