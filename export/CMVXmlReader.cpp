/*
 * Turns the events of an expat parser into nodes below a target node. The constructor registers C
 * handlers that receive the reader as user data and forward to its On... methods. Those share
 * stack_, whose bottom entry is the target and whose top is the innermost open element. A callback
 * that refuses the document notes the reason in refusal_ and stops the parser; Parse then throws
 * once expat has returned.
 */
#include "export/CMVXmlReader.h"

#include "export/CMVXmlNode.h"
#include "scanfile/CMVException.h"

#include <expat.h>

#include <limits>

namespace {

XML_Parser ParserOf(void* parser)
{
    return static_cast<XML_Parser>(parser);
}

CMVXmlReader& ReaderOf(void* userData)
{
    return *static_cast<CMVXmlReader*>(userData);
}

void XMLCALL StartElement(void* userData, const XML_Char* name, const XML_Char** attributes)
{
    ReaderOf(userData).OnStartElement(name, attributes);
}

void XMLCALL EndElement(void* userData, const XML_Char*)
{
    ReaderOf(userData).OnEndElement();
}

// The data has no terminating zero, so the length must travel with it.
void XMLCALL CharacterData(void* userData, const XML_Char* data, int length)
{
    ReaderOf(userData).OnCharacterData(data, length);
}

void XMLCALL StartDoctype(void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    ReaderOf(userData).OnDoctype();
}

bool IsXmlWhiteSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

void CMVXmlReader::ParserDeleter::operator()(void* parser) const
{
    XML_ParserFree(ParserOf(parser));
}

CMVXmlReader::CMVXmlReader(CMVXmlNode& target) : parser_(XML_ParserCreate(nullptr))
{
    if (!parser_)
        throw CMVException("Invalid XML reply: out of memory");
    XML_Parser parser = ParserOf(parser_.get());
    // expat keeps this address, so the reader must stay where it is for as long as the parser
    // lives.
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, StartElement, EndElement);
    XML_SetCharacterDataHandler(parser, CharacterData);
    XML_SetStartDoctypeDeclHandler(parser, StartDoctype);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    // The target is never popped, so stack_.back() is valid in every callback.
    stack_.push_back(Open{&target, {}, false});
}

CMVXmlReader::~CMVXmlReader() = default;

void CMVXmlReader::Parse(const char* bytes, std::size_t length, bool final)
{
    XML_Parser parser = ParserOf(parser_.get());
    // expat takes an int length: feed a larger reply in pieces.
    constexpr std::size_t kPiece = std::numeric_limits<int>::max() / 2;
    bool ok = true;
    // The body runs at least once, so an empty final piece still reaches expat, which reports the
    // missing element.
    do {
        const std::size_t n = length < kPiece ? length : kPiece;
        // Only the piece that takes the rest is final. With a 32-bit int, 1500000000 bytes go as
        // 1073741823 and then 426258177.
        const bool last = final && n == length;
        ok = XML_Parse(parser, bytes, static_cast<int>(n), last ? 1 : 0) == XML_STATUS_OK;
        bytes += n;
        length -= n;
    } while (ok && length > 0);
    if (ok)
        return;
    // Checked first, since expat itself would only report that parsing was aborted.
    if (!refusal_.empty())
        throw CMVException("Invalid XML reply: " + refusal_);
    const XML_Error error = XML_GetErrorCode(parser);
    // What follows a complete top element does not change it.
    if (error == XML_ERROR_JUNK_AFTER_DOC_ELEMENT && topElementsClosed_ > 0 && stack_.size() == 1)
        return;
    throw CMVException(std::string("Invalid XML reply: ") + XML_ErrorString(error));
}

void CMVXmlReader::OnStartElement(const char* name, const char** attributes)
{
    // The size includes the target: with 256 elements open it is 257, so the 257th level is
    // refused.
    if (static_cast<int>(stack_.size()) > kMaxDepth) {
        refusal_ = "elements nested too deeply";
        XML_StopParser(ParserOf(parser_.get()), XML_FALSE);
        return;
    }
    // Never reuses a node, so repeated elements of one name stay separate.
    CMVXmlNode* node = stack_.back().node->AddChild(name, false);
    // expat passes names and values in turn, ended by a null pointer.
    for (const char** a = attributes; a[0] != nullptr && a[1] != nullptr; a += 2)
        node->AddAttribute(a[0], a[1]);
    stack_.push_back(Open{node, {}, false});
}

void CMVXmlReader::OnEndElement()
{
    if (stack_.size() <= 1)
        return;
    Open top = std::move(stack_.back());
    stack_.pop_back();
    // Line feeds and blanks between child elements are thus dropped, while blanks around real text
    // are kept.
    if (top.hasContent)
        top.node->SetText(UnescapeXmlText(top.buffer));
    // Back at the target alone, so a top-level element has just closed; Parse needs this to accept
    // trailing bytes.
    if (stack_.size() == 1)
        ++topElementsClosed_;
}

void CMVXmlReader::OnCharacterData(const char* data, int length)
{
    // expat may deliver one text in several calls, so the bytes are collected until the element
    // ends. Text before and after a child element is joined.
    Open& top = stack_.back();
    for (int i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        top.buffer += static_cast<char>(c);
        if (c >= 0x80 || !IsXmlWhiteSpace(c))
            top.hasContent = true;
    }
}

void CMVXmlReader::OnDoctype()
{
    // Called when the declaration begins, before the definitions inside it are read.
    refusal_ = "document type declarations are not accepted";
    XML_StopParser(ParserOf(parser_.get()), XML_FALSE);
}
