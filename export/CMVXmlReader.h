#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class CMVXmlNode;

// Builds elements from message bytes with the expat parser: each element
// becomes a child of the node on top of its stack, with its attributes in
// the reported order; an element's text is kept (through UnescapeXmlText)
// only when it holds a byte that is not ASCII white space.
//
// A reply comes from outside, so the reader refuses what a document of the
// protocol never holds: a document type declaration (and with it every
// entity definition) and elements nested deeper than kMaxDepth. Those and
// any malformed or incomplete document throw CMVException "Invalid XML
// reply: " + the parser's text, instead of keeping half a reply as if it
// were whole. Bytes after the top element are ignored.
class CMVXmlReader {
public:
    static constexpr int kMaxDepth = 256;

    explicit CMVXmlReader(CMVXmlNode& target);
    ~CMVXmlReader();
    CMVXmlReader(const CMVXmlReader&) = delete;
    CMVXmlReader& operator=(const CMVXmlReader&) = delete;

    // Hands the bytes to the parser; `final` marks the last piece.
    void Parse(const char* bytes, std::size_t length, bool final);

    // Parser callbacks (public for the C handlers only).
    void OnStartElement(const char* name, const char** attributes);
    void OnEndElement();
    void OnCharacterData(const char* data, int length);
    void OnDoctype();

private:
    struct Open {
        CMVXmlNode* node;
        std::string buffer;
        bool hasContent = false;
    };

    struct ParserDeleter {
        void operator()(void* parser) const;
    };

    std::unique_ptr<void, ParserDeleter> parser_;
    std::vector<Open> stack_;
    int topElementsClosed_ = 0;
    // Why the reader stopped the parser itself, empty when it did not.
    std::string refusal_;
};
