/*
 * Exports one object's annotations: a local ObjectAnnotations is filled from the database, then
 * its table is walked and each row written under its key's name and prefix from the registry. The
 * string form runs the same writer into a string stream.
 */
#include "model/metadata/MetadataXml.h"

#include "core/helpers/XmlText.h"
#include "model/metadata/MetadataRegistry.h"
#include "model/metadata/ObjectAnnotations.h"

#include <sstream>

std::ostream& WriteMetadataXml(std::ostream& out, int objectId, int experimentId, int entity)
{
    MetadataRegistry& registry = GetMetadataRegistry();
    ObjectAnnotations annotations(objectId, experimentId, entity);
    // The first Get reads the whole object; later ones only look up their row. Without a stored
    // key nothing is read.
    for (const auto& [keyId, key] : registry.KeysOfEntity(entity)) {
        if (key.IsStored())
            annotations.Get(keyId);
    }
    const MetadataValueTable& table = annotations.Table();
    if (table.IsEmpty())
        return out;
    bool opened = false;
    for (const auto& [keyId, index] : table.Index()) {
        // Row 0 is the empty template, so a key pointing there has no values.
        if (index <= 0)
            continue;
        const MetadataAnnotation& row = table.Rows()[static_cast<std::size_t>(index)];
        const MetadataKey* key = registry.FindById(entity, keyId);
        if (!row.present || key == nullptr)
            continue;
        // Opened by the first row that passes, so that skipped rows alone leave no empty element.
        if (!opened) {
            out << "<Metadata>\r\n";
            opened = true;
        }
        out << "<key name='" << XmlEscape(key->GetName()) << "' prefix='" << XmlEscape(key->GetUrlPrefix())
            << "' >\r\n";
        for (const MetadataValue& value : row.values) {
            out << "<annot>\r\n<value>";
            StreamWriteMultilineText(out, value.text) << "</value>\r\n<comment>";
            StreamWriteMultilineText(out, value.comment) << "</comment>\r\n<suffix>";
            StreamWriteMultilineText(out, value.urlSuffix) << "</suffix>\r\n</annot>\r\n";
        }
        out << "</key>\r\n";
    }
    if (opened)
        out << "</Metadata>\r\n";
    return out;
}

std::string MetadataXmlText(int objectId, int experimentId, int entity)
{
    std::ostringstream out(std::ios::binary);
    WriteMetadataXml(out, objectId, experimentId, entity);
    return out.str();
}
