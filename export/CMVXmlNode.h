#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

// The XML object model of the identification-server messages. Texts are
// byte strings kept as they travel (the messages declare UTF-8, and the
// program's texts are UTF-8): names and values are stored unescaped, and
// the writer escapes them.

// One attribute of a node.
class CMVXmlAttribute {
public:
    CMVXmlAttribute(std::string name, std::string value) : name_(std::move(name)), value_(std::move(value)) {}
    std::string GetName() const { return name_; }
    std::string GetValue() const { return value_; }

private:
    std::string name_;
    std::string value_;
};

// One element: a name, a text (empty when the element has none), owned
// children in document order and attributes in the order they were added
// (duplicate names are not checked). Name comparisons of the look-ups ignore
// ASCII letter case.
class CMVXmlNode {
public:
    explicit CMVXmlNode(std::string name);
    virtual ~CMVXmlNode();
    CMVXmlNode(const CMVXmlNode&) = delete;
    CMVXmlNode& operator=(const CMVXmlNode&) = delete;

    // With `reuse`, the first direct child of that name when there is one;
    // otherwise a new last child of that name.
    CMVXmlNode* AddChild(const std::string& name, bool reuse = false);
    // Attaches a node as the last child and takes it over.
    CMVXmlNode* AppendChild(std::unique_ptr<CMVXmlNode> node);
    void AddAttribute(const std::string& name, const std::string& value);
    // The integer formatted with `format` ("%d" when none) as an attribute.
    void AddIntAttribute(const std::string& name, int value, const char* format = nullptr);
    void SetText(const std::string& text) { text_ = text; }
    void SetInt(int value);
    // The number formatted with `format` ("%lf" when none), always with a
    // full stop as decimal mark.
    void SetDouble(double value, const char* format = nullptr);

    std::string GetName() const { return name_; }
    std::string GetText() const { return text_; }
    CMVXmlNode* GetParent() const { return parent_; }
    const std::vector<std::unique_ptr<CMVXmlNode>>& Children() const { return children_; }
    const std::vector<CMVXmlAttribute>& Attributes() const { return attributes_; }

    // The first direct child of that name, or null.
    CMVXmlNode* FindChild(const std::string& name) const;
    // This node when its name matches, else the first direct child that
    // does, else depth first through the children in order; null when none.
    const CMVXmlNode* FindNode(const std::string& name) const;
    // Appends every direct child of that name, in order.
    void FindChildren(const std::string& name, std::vector<const CMVXmlNode*>& list) const;
    // The value of the first attribute of that name, else the empty text.
    std::string GetAttribute(const std::string& name) const;
    // The text of FindNode(name), else the empty text.
    std::string GetChildText(const std::string& name) const;
    // False when FindNode finds nothing, else its text by ParseXmlBool.
    bool GetChildBool(const std::string& name) const;

    // Writes the node and its subtree: no indentation, a line feed after
    // every element; see the file's .cpp for the exact form.
    virtual void Write(std::ostream& out) const;

private:
    std::string name_;
    std::string text_;
    CMVXmlNode* parent_ = nullptr;
    std::vector<std::unique_ptr<CMVXmlNode>> children_;
    std::vector<CMVXmlAttribute> attributes_;
};

// A whole message: the node "document_root", never written itself, whose
// children are the message's top-level elements.
class CMVXmlDocument : public CMVXmlNode {
public:
    CMVXmlDocument() : CMVXmlNode("document_root") {}

    // The XML declaration and a line feed, then each top-level element.
    void Write(std::ostream& out) const override;
    // The exact bytes of Write.
    std::string ToBytes() const;
    // Reads a complete message into the document; throws CMVException with
    // "Invalid XML reply: " and the parser's text when the bytes are not one
    // well-formed document (see CMVXmlReader).
    void Parse(const char* bytes, std::size_t length);
};

// True for texts whose first byte (top bit cleared) is a letter whose upper
// case is 'Y' or 'T', or is '1'; false for anything else and the empty text.
bool ParseXmlBool(const std::string& text);
// When the text holds '&' or '<': '&', '<' and '>' become entities;
// otherwise the text is unchanged.
std::string EscapeXmlText(const std::string& text);
// Attribute values also get '"' as "&quot;", and with it every '&', '<' and
// '>' as entities, so that any value stays inside its quotes.
std::string EscapeXmlAttribute(const std::string& value);
// When the text holds '&': "&amp;", "&lt;" and "&gt;" become their
// characters (a text that expat decoded once more); any other '&' stays.
std::string UnescapeXmlText(const std::string& text);
