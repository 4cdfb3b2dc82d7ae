#pragma once

#include <ostream>
#include <string>

// Writes the object's stored annotations as one Metadata element, every
// text escaped as numeric character references:
//   <Metadata>
//   <key name='...' prefix='...' >
//   <annot>
//   <value>...</value>
//   <comment>...</comment>
//   <suffix>...</suffix>
//   </annot>
//   </key>
//   </Metadata>
// each line ended by "\r\n", keys in ascending id, values in stored order,
// the three texts as multi-line texts (line breaks as "<br/>"). Nothing is
// written for an object without annotation values. The annotations are
// read afresh, not from the cache.
std::ostream& WriteMetadataXml(std::ostream& out, int objectId, int experimentId, int entity);
// The same as a text.
std::string MetadataXmlText(int objectId, int experimentId, int entity);
