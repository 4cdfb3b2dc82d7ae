/*
 * Keeps a spot's fields, outline and selection consistent while records are copied, moved, loaded
 * on demand and edited, and works out the intensities shown for it. The outline pointer shows
 * either an outline the record owns or one embedded in a detailed spot; assignments write through
 * the pointer in the embedded case, so that the record stays attached to it. Gels, superspots and
 * MFA partners are reached through conversions and callbacks installed at run time. Without a host
 * for its gel, a spot reports its raw intensity and loads no outline.
 */
#include "core/spot/Spot.h"

#include "core/database/DatabaseManager.h"
#include "core/spot/DetailedSpot.h"
#include "core/spot/EditablePolygon.h"
#include "core/base/LinkSlot.h"
#include "core/spot/SpotHost.h"
#include "core/spot/SpotRowStore.h"

#include <atomic>
#include <cmath>
#include <utility>

namespace {

MfaPartnerFinder g_mfaPartnerFinder = nullptr;

LinkSlot<Gel, SpotHost> g_hosts;
LinkSlot<SuperSpot, SpotGroupLink> g_groupLinks;
std::atomic<MultiMatchSpotRebase> g_multiMatchRebase{nullptr};

}  // namespace

// The outline pointers keep their null defaults here, so a copy of a stored spot loads its outline
// again when GetOutline is called.
Spot::Spot(const Spot& other) : setMarks(other.setMarks)
{
    CopyFields(other);
}

Spot& Spot::operator=(const Spot& other)
{
    if (this == &other)
        return *this;
    CopyFields(other);
    setMarks = other.setMarks;
    if (other.outline_ != nullptr)
        SetOwnedOutline(*other.outline_);
    else
        DropOutline();
    return *this;
}

Spot::Spot(Spot&& other) noexcept : setMarks(std::move(other.setMarks))
{
    CopyFields(other);
    if (other.owned_) {
        owned_ = std::move(other.owned_);
        outline_ = owned_.get();
        // The source must stop showing the outline it no longer owns, or both records would point
        // at the same one.
        other.outline_ = nullptr;
    } else if (other.outline_ != nullptr) {
        // An embedded outline stays with its detailed spot.
        owned_ = std::make_unique<SpotOutline>(*other.outline_);
        outline_ = owned_.get();
    }
}

Spot& Spot::operator=(Spot&& other) noexcept
{
    if (this == &other)
        return *this;
    CopyFields(other);
    setMarks = std::move(other.setMarks);
    // A record that shows an embedded outline has to keep pointing at it. The other's outline is
    // then copied into it through SetOwnedOutline and not taken over, and the source keeps its
    // own.
    const bool embedded = outline_ != nullptr && !owned_;
    if (other.owned_ && !embedded) {
        owned_ = std::move(other.owned_);
        outline_ = owned_.get();
        other.outline_ = nullptr;
    } else if (other.outline_ != nullptr) {
        SetOwnedOutline(*other.outline_);
    } else {
        DropOutline();
    }
    return *this;
}

Spot::~Spot() = default;

void Spot::CopyFields(const Spot& other)
{
    id = other.id;
    x = other.x;
    y = other.y;
    r = other.r;
    flags = other.flags;
    workValue = other.workValue;
    active = other.active;
    spare = other.spare;
    shown = other.shown;
    selected = other.selected;
    superSpotLink = other.superSpotLink;
    intensity = other.intensity;
    gel = other.gel;
}

void Spot::Init()
{
    id = 0;
    flags = 0;
    active = false;
    spare = 0;
    selected = false;
    shown = true;
    superSpotLink = 0;
    gel = nullptr;
    setMarks.clear();
    DropOutline();
}

void Spot::DropOutline()
{
    // An embedded outline belongs to the detailed spot; only an owned one goes.
    if (owned_) {
        owned_.reset();
        outline_ = nullptr;
    }
}

void Spot::SetOwnedOutline(const SpotOutline& outline)
{
    if (outline_ == &outline)
        return;
    // Overwriting in place keeps the outline's address, so references handed out by GetOutline
    // stay valid, and it serves owned and embedded outlines alike.
    if (outline_ != nullptr) {
        *outline_ = outline;
        return;
    }
    owned_ = std::make_unique<SpotOutline>(outline);
    outline_ = owned_.get();
}

int32_t Spot::GetSuperSpotId() const
{
    if (superSpotLink == 0)
        return 0;
    // A set low bit marks a stored id, since superspot addresses are even: id 21 is kept as (21 <<
    // 1) | 1 = 43, and 43 >> 1 gives 21 back.
    if ((superSpotLink & 1u) != 0)
        return static_cast<int32_t>(static_cast<uint32_t>(superSpotLink >> 1));
    return SpotGroupLinkOfSuperSpot(GetSuperSpot())->LinkedDatabaseId();
}

SpotOutline& Spot::GetOutline(Gel* onGel)
{
    static SpotOutline empty;
    SpotHost* host = SpotHostOf(onGel != nullptr ? onGel : gel);
    // Loading needs a stored spot and a host that offers an outline database. When nothing is
    // found outline_ stays null, so the next call asks the database again.
    if (outline_ == nullptr && id != 0 && host != nullptr) {
        if (DatabaseManager* db = host->SpotOutlineDatabase()) {
            const std::unique_ptr<DetailedSpot> stored =
                SpotRowStore(*db).LoadSpot(host->SpotRowsExperimentId(), host->SpotRowsGelId(), *this);
            if (stored)
                SetOwnedOutline(stored->outline);
        }
    }
    if (outline_ != nullptr)
        return *outline_;
    // Callers may have changed the shared one; give it back as new.
    empty = SpotOutline();
    return empty;
}

void Spot::SetOutlineOnGel(Gel* onGel, EditablePolygon& polygon, bool moveCentre)
{
    SpotOutline& polygonOutline = polygon.outline;
    // The closing point comes off together with its flag before the points are copied; AddPoint
    // puts it back below from the first point.
    if (!polygonOutline.points.empty()) {
        polygonOutline.points.pop_back();
        if (!polygon.flags.empty())
            polygon.flags.pop_back();
    }
    SpotOutline& target = GetOutline(onGel);
    if (&target != outline_) {
        // Not loaded and not loadable: the spot gets an outline of its own.
        SetOwnedOutline(SpotOutline());
    }
    outline_->points = polygonOutline.points;
    outline_->roundness = polygonOutline.roundness;
    if (!polygonOutline.points.empty())
        polygon.AddPoint(polygonOutline.points.front());
    if (moveCentre) {
        // Needs the polygon closed again: CentreOfOutline leaves out the last point, which would
        // otherwise be a real corner.
        const OutlineCentre centre = CentreOfOutline(polygonOutline);
        x = static_cast<float>(centre.x);
        y = static_cast<float>(centre.y);
    }
}

OutlineCentre CentreOfOutline(const SpotOutline& outline)
{
    const auto& p = outline.points;
    const auto m = static_cast<int64_t>(p.size()) - 1;
    if (m < 1)
        return {};
    int64_t sx = 0;
    int64_t sy = 0;
    for (int64_t i = 0; i < m; ++i) {
        sx += p[static_cast<std::size_t>(i)].x;
        sy += p[static_cast<std::size_t>(i)].y;
    }
    // Adding m / 2 before the division rounds non-negative means to the nearest integer. A closed
    // square with x values 0, 3, 3, 0, 0 has m = 4 and sx = 6, so x becomes (6 + 2) / 4 = 2, where
    // plain division would give 1.
    return {static_cast<int>((sx + m / 2) / m), static_cast<int>((sy + m / 2) / m)};
}

void Spot::SetSelected(bool select)
{
    if (selected == select)
        return;
    SpotHost* host = SpotHostOf(gel);
    const int mfaIndex = host != nullptr ? host->SpotMfaIndex() : -1;
    if (mfaIndex > 0) {
        // On a gel of an MFA set that is not the IPS gel the call changes nothing and does not
        // count.
        if (!host->IsSpotIpsHost())
            return;
        if (g_mfaPartnerFinder != nullptr) {
            std::vector<Spot*> partners;
            g_mfaPartnerFinder(*this, partners);
            for (Spot* partner : partners) {
                // Partners are set directly and not through SetSelected, which would refuse them
                // on their own gels. The whole group therefore raises the counter by one.
                if (partner != nullptr && partner != this)
                    partner->selected = select;
            }
        }
    }
    selected = select;
    ++SelectionChangeCounter();
}

float Spot::GetIntensity(bool* mfaScaled) const
{
    SpotHost* host = SpotHostOf(gel);
    return host != nullptr ? host->ApplySpotFactors(intensity, mfaScaled) : intensity;
}

float Spot::GetNormalizedIntensity() const
{
    bool mfaScaled = false;
    const float v = GetIntensity(&mfaScaled);
    SpotGroupLink* superSpot = SpotGroupLinkOfSuperSpot(GetSuperSpot());
    if (!mfaScaled || superSpot == nullptr)
        return v;
    // The host is not null here: mfaScaled starts false and can only become true through the
    // host's ApplySpotFactors.
    Gel* ipsGel = SpotHostOf(gel)->SpotIpsGel();
    const Spot* q = ipsGel != nullptr ? superSpot->LinkedSpotOnGel(ipsGel) : nullptr;
    // The IPS spot is its own reference, so its ratio is 1 and the mean stands alone.
    if (q == this)
        return superSpot->LinkedMeanIntensity();
    if (q == nullptr)
        return v;
    // Scales the superspot's mean by this spot's ratio to the IPS spot: with a mean of 200, an IPS
    // intensity of 50 and v = 25, the result is 200 / 50 * 25 = 100.
    return superSpot->LinkedMeanIntensity() / q->GetIntensity() * v;
}

long double SquaredDistance(const Spot& a, const Spot& b)
{
    const long double dy = static_cast<long double>(a.y) - b.y;
    const long double dx = static_cast<long double>(a.x) - b.x;
    return dy * dy + dx * dx;
}

uint64_t& SelectionChangeCounter()
{
    static uint64_t counter = 0;
    return counter;
}

MfaPartnerFinder SetMfaPartnerFinder(MfaPartnerFinder finder)
{
    return std::exchange(g_mfaPartnerFinder, finder);
}

void InstallSpotHostOfGel(SpotHostOfGel conversion)
{
    g_hosts.Install(conversion);
}

void InstallSpotGroupLinkOf(SpotGroupLinkOf conversion)
{
    g_groupLinks.Install(conversion);
}

void InstallMultiMatchSpotRebase(MultiMatchSpotRebase rebase)
{
    g_multiMatchRebase.store(rebase);
}

SpotHost* SpotHostOf(Gel* gel)
{
    return g_hosts.Of(gel);
}

SpotGroupLink* SpotGroupLinkOfSuperSpot(SuperSpot* superSpot)
{
    return g_groupLinks.Of(superSpot);
}

void RebaseMultiMatchSpots(const Gel& gel, uintptr_t oldBase, std::size_t count, Spot* newBase)
{
    // Loaded once, so that the pointer tested is also the pointer called, even if another one is
    // installed in between.
    if (const MultiMatchSpotRebase rebase = g_multiMatchRebase.load())
        rebase(gel, oldBase, count, newBase);
}
