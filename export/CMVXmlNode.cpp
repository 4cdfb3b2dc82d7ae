/*
 * Keeps a message as a tree of named nodes, searches it and turns it into bytes and back. A node
 * owns its children, and AppendChild is where a child is tied to its parent. Names and texts are
 * held unescaped: Write escapes texts and attribute values on the way out, while
 * CMVXmlDocument::Parse lets a CMVXmlReader build the nodes through AddChild, AddAttribute and
 * SetText. Look-ups by name go through SameName, and the getters that return text give an empty
 * one when nothing matches.
 */
#include "export/CMVXmlNode.h"

#include "export/CMVXmlReader.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <sstream>

namespace {

// Changes ASCII letters only, whatever the locale, so the bytes of multi-byte UTF-8 characters
// compare exactly.
char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(const std::string& a, const std::string& b)
{
    // Equal sizes also keep b[i] in range in the loop below.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

// printf-style formatting of one number, with a full stop as decimal mark
// whatever the process's locale (the window toolkit may set one from the
// environment): messages are read by other programs.
template <typename T>
std::string Format(const char* format, T value)
{
    // The largest double under "%lf" takes 309 digits, a mark and 6 decimals, 316 characters, so
    // it fits. A wider caller format is cut to 511 characters.
    char buffer[512];
    const int n = std::snprintf(buffer, sizeof buffer, format, value);
    // snprintf returns the length the whole text would have had, which can exceed the buffer;
    // hence the clamp that follows.
    if (n < 0)
        return {};
    std::string text(buffer, static_cast<std::size_t>(n) < sizeof buffer ? static_cast<std::size_t>(n)
                                                                        : sizeof buffer - 1);
    // With a decimal mark of ',' the number 3.5 arrives here as "3,500000" and leaves as
    // "3.500000".
    const char* point = std::localeconv()->decimal_point;
    if (point != nullptr && point[0] != '\0' && point[0] != '.' && point[1] == '\0')
        std::replace(text.begin(), text.end(), point[0], '.');
    return text;
}

void ReplaceEntity(std::string& text, const std::string& entity, char c)
{
    std::size_t at = 0;
    while ((at = text.find(entity, at)) != std::string::npos) {
        text.replace(at, entity.size(), 1, c);
        // Steps over the character just put in, so that a new '&' does not start another match:
        // "&amp;amp;" becomes "&amp;" and stays so.
        ++at;
    }
}

}  // namespace

CMVXmlNode::CMVXmlNode(std::string name) : name_(std::move(name)) {}

// Children are destroyed through their unique_ptr, one level of calls for each level of the tree;
// kMaxDepth bounds this for received documents.
CMVXmlNode::~CMVXmlNode() = default;

CMVXmlNode* CMVXmlNode::AddChild(const std::string& name, bool reuse)
{
    if (reuse) {
        // The match ignores case, so the node returned may spell its name differently from the
        // argument.
        if (CMVXmlNode* found = FindChild(name))
            return found;
    }
    return AppendChild(std::make_unique<CMVXmlNode>(name));
}

CMVXmlNode* CMVXmlNode::AppendChild(std::unique_ptr<CMVXmlNode> node)
{
    // Set before the move, which leaves `node` empty. The node must not be null.
    node->parent_ = this;
    children_.push_back(std::move(node));
    // The pointer stays valid when children_ grows, because the vector moves the unique_ptrs and
    // not the nodes. The reader's stack relies on this.
    return children_.back().get();
}

void CMVXmlNode::AddAttribute(const std::string& name, const std::string& value)
{
    attributes_.emplace_back(name, value);
}

// The format goes straight to snprintf and must take exactly one int.
void CMVXmlNode::AddIntAttribute(const std::string& name, int value, const char* format)
{
    AddAttribute(name, Format(format ? format : "%d", value));
}

void CMVXmlNode::SetInt(int value)
{
    text_ = Format("%d", value);
}

void CMVXmlNode::SetDouble(double value, const char* format)
{
    text_ = Format(format ? format : "%lf", value);
}

// A const method can hand out a mutable child because the constness of a unique_ptr does not reach
// its target; AddChild uses this for `reuse`.
CMVXmlNode* CMVXmlNode::FindChild(const std::string& name) const
{
    for (const auto& child : children_) {
        if (SameName(child->name_, name))
            return child.get();
    }
    return nullptr;
}

const CMVXmlNode* CMVXmlNode::FindNode(const std::string& name) const
{
    // An explicit stack: a received document may nest as deep as the reader
    // allows, and a search must not grow the call stack with it.
    if (SameName(name_, name))
        return this;
    if (const CMVXmlNode* direct = FindChild(name))
        return direct;
    // Children are pushed last to first, so that the first is popped first. If b holds c, c holds
    // x, and b's next sibling d also holds x, the x under c is found: b's whole subtree is
    // searched before d.
    std::vector<const CMVXmlNode*> pending;
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        pending.push_back(it->get());
    while (!pending.empty()) {
        const CMVXmlNode* node = pending.back();
        pending.pop_back();
        if (SameName(node->name_, name))
            return node;
        if (const CMVXmlNode* direct = node->FindChild(name))
            return direct;
        for (auto it = node->children_.rbegin(); it != node->children_.rend(); ++it)
            pending.push_back(it->get());
    }
    return nullptr;
}

void CMVXmlNode::FindChildren(const std::string& name, std::vector<const CMVXmlNode*>& list) const
{
    for (const auto& child : children_) {
        if (SameName(child->name_, name))
            list.push_back(child.get());
    }
}

std::string CMVXmlNode::GetAttribute(const std::string& name) const
{
    for (const CMVXmlAttribute& attribute : attributes_) {
        if (SameName(attribute.GetName(), name))
            return attribute.GetValue();
    }
    return {};
}

// The search starts at this node, so asking for its own name gives its own text. A missing node
// and a node without text look the same to the caller.
std::string CMVXmlNode::GetChildText(const std::string& name) const
{
    const CMVXmlNode* node = FindNode(name);
    return node ? node->text_ : std::string();
}

bool CMVXmlNode::GetChildBool(const std::string& name) const
{
    const CMVXmlNode* node = FindNode(name);
    return node && ParseXmlBool(node->text_);
}

void CMVXmlNode::Write(std::ostream& out) const
{
    // Iterative, like FindNode: each entry is a node and whether its
    // children have been written.
    std::vector<std::pair<const CMVXmlNode*, bool>> pending{{this, false}};
    while (!pending.empty()) {
        // A copy, not a reference: pop_back and the later pushes would leave a reference dangling.
        auto [node, closing] = pending.back();
        pending.pop_back();
        if (closing) {
            out << "</" << node->name_ << ">\n";
            continue;
        }
        out << '<' << node->name_;
        for (const CMVXmlAttribute& attribute : node->attributes_)
            out << ' ' << attribute.GetName() << "=\"" << EscapeXmlAttribute(attribute.GetValue()) << '"';
        if (node->children_.empty() && node->text_.empty()) {
            out << "/>\n";
            continue;
        }
        out << '>';
        // An element's text is written whole before its first child, as the node does not record
        // where between the children it stood.
        if (!node->text_.empty())
            out << EscapeXmlText(node->text_);
        if (node->children_.empty()) {
            out << "</" << node->name_ << ">\n";
            continue;
        }
        out << '\n';
        // The closing entry goes below the children on the stack, so it comes up only after the
        // last of their subtrees is written.
        pending.emplace_back(node, true);
        for (auto it = node->children_.rbegin(); it != node->children_.rend(); ++it)
            pending.emplace_back(it->get(), false);
    }
}

void CMVXmlDocument::Write(std::ostream& out) const
{
    out << "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n";
    for (const auto& child : Children())
        child->Write(out);
}

std::string CMVXmlDocument::ToBytes() const
{
    std::ostringstream out;
    Write(out);
    return out.str();
}

// Nothing is cleared first: new elements follow those already held, and elements built before an
// exception stay in the document.
void CMVXmlDocument::Parse(const char* bytes, std::size_t length)
{
    CMVXmlReader reader(*this);
    reader.Parse(bytes, length, true);
}

bool ParseXmlBool(const std::string& text)
{
    if (text.empty())
        return false;
    // Clearing the top bit makes a byte such as 0xF9 count as 0x79, 'y', and so as true.
    const char c = static_cast<char>(static_cast<unsigned char>(text[0]) & 0x7F);
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (letter) {
        const char upper = c >= 'a' ? static_cast<char>(c - 'a' + 'A') : c;
        return upper == 'Y' || upper == 'T';
    }
    // Only the first byte decides: "10" is true and "01" is false.
    return c == '1';
}

std::string EscapeXmlText(const std::string& text)
{
    // A '>' alone does not trigger escaping: "a>b" stays as it is, but in "a>b&c" both characters
    // become entities.
    if (text.find_first_of("&<") == std::string::npos)
        return text;
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string EscapeXmlAttribute(const std::string& value)
{
    std::string out;
    out.reserve(value.size() + 16);
    for (char c : value) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string UnescapeXmlText(const std::string& text)
{
    if (text.find('&') == std::string::npos)
        return text;
    std::string out = text;
    // "&amp;" last: an entity that its replacement forms is not decoded a
    // second time ("&amp;lt;" gives "&lt;").
    ReplaceEntity(out, "&lt;", '<');
    ReplaceEntity(out, "&gt;", '>');
    ReplaceEntity(out, "&amp;", '&');
    return out;
}
