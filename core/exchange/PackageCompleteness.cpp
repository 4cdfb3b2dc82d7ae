/*
 * Follows a package's records as they are read and judges at the end whether anything announced is
 * still missing. An opening tag sets a flag that its closing tag clears, while gels, their dumps
 * and set ids are gathered for the final comparison. OnTag has to come before the payload calls of
 * the same record: a dump's start clears entity_, which OnDumpEntity then fills and OnValueObject
 * tests.
 */
#include "core/exchange/PackageCompleteness.h"

#include "core/exchange/PackageTags.h"

#include <algorithm>

namespace tag = packagetag;

void PackageCompleteness::OnTag(uint8_t t)
{
    switch (t) {
    case tag::kVersionTag: head_ |= 1u; break;
    case tag::kName: head_ |= 2u; break;
    case tag::kAnnotation: head_ |= 4u; break;
    case tag::kSuperSpotName:
    case tag::kSuperSpotComment:
    case tag::kSuperSpotUrl:
    case tag::kSuperSpotAnnotations: superSpotOpen_ = true; break;
    case tag::kSuperSpot: superSpotOpen_ = false; break;
    case tag::kGroupPosition: groupHeadOpen_ = true; break;
    case tag::kGroupId: groupHeadOpen_ = false; break;
    case tag::kGelFile: gelHeadOpen_ = true; break;
    // Counted only when it closes an open head, so a second id without a new head adds nothing.
    case tag::kGelId:
        if (gelHeadOpen_)
            ++gels_;
        gelHeadOpen_ = false;
        break;
    case tag::kSpotSuperSpot: spotOpen_ = true; break;
    case tag::kSpot: spotOpen_ = false; break;
    case tag::kMatchGroupA: matchOpen_ = true; break;
    case tag::kMatchEnd: matchOpen_ = false; break;
    case tag::kVectorKind: vectorOpen_ = true; break;
    case tag::kVectorSpotB: vectorOpen_ = false; break;
    case tag::kForwardMesh:
    case tag::kInverseMesh: meshNodesOwed_ = false; break;
    case tag::kDumpEntity:
        dumpOpen_ = true;
        entity_.clear();
        break;
    // The dump counts at its end rather than at its start, so one that was cut short never adds to
    // gelDumps_.
    case tag::kDumpEnd:
        if (dumpOpen_) {
            gelDumps_ += entity_ == "GEL" ? 1 : 0;
            experimentDump_ = experimentDump_ || entity_ == "EXPERIMENT";
        }
        dumpOpen_ = false;
        break;
    case tag::kValueStart:
    case tag::kGelValueStart: valueOpen_ = true; break;
    case tag::kValueKey:
    case tag::kGelValueKey: valueOpen_ = false; break;
    case tag::kSetId: setStage_ = 1; break;
    // Stages advance only in order: an end of removed members straight after the set id leaves
    // stage 1, and Complete fails.
    case tag::kSetAddedEnd: setStage_ = setStage_ == 1 ? 2 : setStage_; break;
    case tag::kSetRemovedEnd: setStage_ = setStage_ == 2 ? 0 : setStage_; break;
    default: break;
    }
}

void PackageCompleteness::OnValueObject(int32_t objectId)
{
    if (dumpOpen_ && entity_ == "ANALYS_SET" && objectId != 0)
        announcedSets_.insert(objectId);
}

void PackageCompleteness::OnMeshSize(int32_t rows, int32_t columns)
{
    // A 0 by 5 mesh has no nodes to wait for.
    meshNodesOwed_ = rows != 0 && columns != 0;
}

bool PackageCompleteness::Complete() const
{
    if (head_ != 7u || superSpotOpen_ || groupHeadOpen_ || gelHeadOpen_ || spotOpen_ || matchOpen_ || vectorOpen_ ||
        meshNodesOwed_ || dumpOpen_ || valueOpen_ || setStage_ != 0)
        return false;
    // With 3 gels, 2 gel dumps fail; with no gel dump at all the rule does not apply.
    if (gelDumps_ > 0 && (gelDumps_ < gels_ || !experimentDump_))
        return false;
    // Both sets are sorted, as std::includes needs. Arrived sets that nobody announced do no harm:
    // {4, 9} is covered by {4, 7, 9}.
    return std::includes(arrivedSets_.begin(), arrivedSets_.end(), announcedSets_.begin(), announcedSets_.end());
}
