/*
 * Builds, copies and tears down working spots and manages their list of links. The constructors
 * delegate to or repeat the setup that makes the record part show the embedded outline, which code
 * taking a plain Spot relies on. The destructor detaches the spot from its links, while Serialize
 * leaves the record format to SpotDataStream.
 */
#include "core/spot/DetailedSpot.h"

#include "core/spot/SpotDataStream.h"

#include <algorithm>

DetailedSpot::DetailedSpot(Gel* owner, float x0, float y0, float r0, int32_t level, float radiusFactor) : DetailedSpot()
{
    gel = owner;
    x = x0;
    y = y0;
    r = r0;
    active = true;
    detectionLevel = level;
    outline.outlineFactor = radiusFactor;
    scaledRadius = r0 * radiusFactor;
    pixelX = TruncateToCoordinate(x0);
    pixelY = TruncateToCoordinate(y0);
}

DetailedSpot::DetailedSpot(const DetailedSpot& other) : Spot(other)
{
    // Points the record part at this object's own outline member, whose contents follow below.
    // Members not assigned in this body, such as legacyWord and listIndex, keep their defaults, so
    // a new field that copies should carry must be added here.
    ShowEmbeddedOutline(&outline);
    setMarks.clear();
    gel = nullptr;
    selected = false;
    spare = 0;
    workValue = 0;
    outline = other.outline;
    detectionLevel = other.detectionLevel;
    scaledRadius = other.scaledRadius;
    weightedX = other.weightedX;
    weightedY = other.weightedY;
    pixelX = other.pixelX;
    pixelY = other.pixelY;
    minimumGray = other.minimumGray;
    maximumGray = other.maximumGray;
    domainMinimum = other.domainMinimum;
    domainPeak = other.domainPeak;
    roughness = other.roughness;
    featureH = other.featureH;
    featureI = other.featureI;
    featureJ = other.featureJ;
    borderMinimum = other.borderMinimum;
    borderMaximum = other.borderMaximum;
    borderLevel = other.borderLevel;
    featureK = other.featureK;
    pointPairs = other.pointPairs;
}

DetailedSpot::~DetailedSpot()
{
    // DetachSpot edits the list it is given, so walk a copy.
    const std::vector<std::shared_ptr<SpotLink>> held = links.links;
    // The copied list shares ownership, so a link stays alive while DetachSpot works on it.
    for (const auto& link : held)
        DetachSpot(*link, links);
}

void DetailedSpot::AssignFromSpot(const Spot& spot)
{
    // Spot's assignment copies into the outline the record shows: the
    // embedded one.
    static_cast<Spot&>(*this) = spot;
}

bool DetailedSpot::Serialize(RecordStream& stream)
{
    return SpotDataStream::Transfer(*this, stream);
}

int DetailedSpot::RemoveSubSpot(const SpotLink* link)
{
    auto& list = links.links;
    const int count = static_cast<int>(list.size());
    for (int i = 0; i < count; ++i) {
        if (list[static_cast<std::size_t>(i)].get() == link) {
            // The order is not kept: removing A from A, B, C leaves C, B and returns 0.
            list[static_cast<std::size_t>(i)] = std::move(list.back());
            list.pop_back();
            return i;
        }
    }
    return count;
}
