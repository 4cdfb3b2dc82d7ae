#pragma once

#include <string>
#include <vector>

// MetadataValue: one value of a key's default list or of an annotation: a
// text with a comment and a URL suffix. For a default value `state` means
// selected by default (a text key's single default is selected); annotation
// values keep it false and it is never stored for them.
struct MetadataValue {
    std::string text;
    std::string comment;
    std::string urlSuffix;
    bool state = false;

    const std::string& GetText() const { return text; }
    const std::string& GetComment() const { return comment; }
    const std::string& GetUrlSuffix() const { return urlSuffix; }
    void SetText(const std::string& value) { text = value; }
    void Assign(std::string newText, std::string newComment, std::string newSuffix, bool newState)
    {
        text = std::move(newText);
        comment = std::move(newComment);
        urlSuffix = std::move(newSuffix);
        state = newState;
    }
    // Whether text, comment and suffix are byte for byte those of `other`.
    bool SameTexts(const MetadataValue& other) const
    {
        return text == other.text && comment == other.comment && urlSuffix == other.urlSuffix;
    }

    // Orders by text trimmed at both ends and in lower case.
    static bool LessByText(const MetadataValue& a, const MetadataValue& b);
};

using MetadataValueList = std::vector<MetadataValue>;

// Removes every value whose text, comment and URL suffix are all blank.
void RemoveBlankValues(MetadataValueList& values);
// Whether the two lists hold the same non-blank values, in any order, with
// texts, comments and suffixes equal under the loose comparison of names.
bool SameValueLists(const MetadataValueList& a, const MetadataValueList& b);
