#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <regex.h>

// AnnotationTextMatcher: whether an annotation text matches what the user
// typed. The search text is lowered (ASCII) and compiled as a POSIX extended
// regular expression that may match anywhere; a text matches when, trimmed
// at both ends and lowered, the expression finds a match in it. A search
// text that does not compile (an unbalanced "(", say) falls back to a plain
// test: the lowered, untrimmed text contains the lowered search text.
//
// POSIX regexec rather than std::regex: libstdc++'s matcher recurses once
// per character and overflows the stack on long annotation texts.
class AnnotationTextMatcher {
public:
    explicit AnnotationTextMatcher(std::string_view search);
    ~AnnotationTextMatcher();

    AnnotationTextMatcher(const AnnotationTextMatcher&) = delete;
    AnnotationTextMatcher& operator=(const AnnotationTextMatcher&) = delete;

    bool IsRegularExpression() const { return compiled_; }
    bool Matches(std::string_view text) const;

private:
    std::string lowered_;
    regex_t regex_{};
    bool compiled_ = false;
};

// One text of a superspot annotation that matched: the value's text or its
// comment, unchanged, and the superspot's id.
struct AnnotationSearchHit {
    std::string text;
    int32_t superSpotId = 0;
};

// Tests every present value of every cached superspot annotation whose
// object id is one of `superSpotIds`, its text and then its comment; each
// match is one hit. The hits come ascending by superspot id; hits of one
// superspot keep the cache's order (text before its comment).
std::vector<AnnotationSearchHit> SearchSuperSpotAnnotations(std::string_view search,
                                                            const std::set<int32_t>& superSpotIds);
