/*
 * Fills a scan's lookup table, which turns a raw pixel value into a 16-bit number, and sets
 * qtyPerUnit, the quantity that one step of that number stands for. scn_build_qty_table() picks a
 * method of QtyTableCalc from the scanner's units and the wanted units, while
 * scn_build_formula_table() computes 256 entries from the scan's stored formula. The caller must
 * have set qtyTable and qtyTableLen before. A calculation that fails throws CMVException, which
 * both functions catch and log, leaving a zeroed table and the earlier qtyPerUnit.
 */
#include "scanfile/CMVException.h"
#include "scanfile/CMVScan.h"
#include "scanfile/SfErrors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kTableMax = 65535;

// The index is the unit code, and the numbers compared in scn_build_qty_table() rely on this
// order: 0 is OD, 4 RD, 5 Int, 6 ODu and 7 RDu.
const char* const kShortNames[10] = {"OD", "PSL", "CPM", "HLU", "RD", "Int", "ODu", "RDu", "CNT", "MDD"};
const char* const kLongNames[10] = {"Optical Density",      "Photo Stimulated Luminescence",
                                    "Counts",               "Hitachi Luminescence",
                                    "Reflective Density",   "Intensity",
                                    "Uncalib. Optical Density", "Uncalib. Reflected Density",
                                    "Counts",               "MolDyn Raw Data"};

uint16_t Clamp16(double v)
{
    // std::clamp lets a NaN through, and converting one to an integer is undefined, so this check
    // comes before the cast. Finite values are limited: -3 gives 0 and 70000 gives 65535.
    if (!std::isfinite(v))
        throw CMVException("quantity table value out of range");
    return static_cast<uint16_t>(std::clamp(v, 0.0, static_cast<double>(kTableMax)));
}

// One build of a scan's quantity table.
class QtyTableCalc {
public:
    explicit QtyTableCalc(CMVScan* scan) : scan_(scan), q_(scan->rec.qinf), table_(scan->qtyTable)
    {
        len_ = scan->qtyTableLen;
        r_ = q_.scanner_maxpix;
        // The methods write entries 0 to r_ without checking again, so a scanner maximum of 4095
        // needs a table of 4096.
        if (len_ <= static_cast<uint32_t>(r_)) {
            char text[128];
            std::snprintf(text, sizeof text, "scn->qty_table_len(%d) too short; less than scanner range(%d)",
                          static_cast<int>(len_), r_ + 1);
            throw CMVException(text);
        }
    }

    double Linear()
    {
        const uint32_t grayLength = q_.gray_response_len;
        if (grayLength > 0 && (q_.gray_response_data || scan_->grayResponseHandle)) {
            const uint16_t* curve = scn_claim_gray_response(scan_);
            if (curve) {
                // The curve is stretched so that its last value becomes 65535: if that is 4095, an
                // entry of 819 gives 13107. Table entries past the curve's end keep the 0 set by
                // scn_build_qty_table(). The claim must be released on both ways out, the throw
                // included.
                const double last = curve[grayLength - 1];
                if (last == 0) {
                    scn_release_gray_response(scan_);
                    throw CMVException("gray response ends at 0");
                }
                const uint32_t n = std::min(len_, grayLength);
                for (uint32_t i = 0; i < n; ++i)
                    table_[i] = Clamp16(std::nearbyint(static_cast<double>(curve[i]) * kTableMax / last));
                scn_release_gray_response(scan_);
                return q_.scanner_maxqty / kTableMax;
            }
        }
        if (r_ == 0)
            throw CMVException("scanner range 0");
        // A whole-number step is kept if it uses enough of the 16-bit range. For r_ = 4095 the
        // step is 16 and the top 65520; for r_ = 40000 a step of 1 would end at 40000, below
        // 61440, so a fractional step up to 65535 is used. Dividing by c makes the top raw value
        // stand for scanner_maxqty either way.
        const int a = kTableMax / r_;
        double c = static_cast<double>(a) * r_;
        double d = a;
        if (c < 61440) {
            d = static_cast<double>(kTableMax) / r_;
            c = kTableMax;
        }
        for (int i = 0; i <= r_; ++i)
            table_[i] = Clamp16(std::nearbyint(d * i));
        return q_.scanner_maxqty / c;
    }

    double Logarithmic()
    {
        if (r_ == 0)
            throw CMVException("scanner range 0");
        // One more than the largest raw value, so that big - i is still 1 at i = r_ and the
        // logarithm stays finite. With r_ = 4095, raw 4095 gives 65535 and raw 2048 a twelfth of
        // that, 5461.
        const double big = r_ + 1.0;
        for (int i = 0; i <= r_; ++i)
            table_[i] = Clamp16(std::nearbyint(std::log10(big / (big - i)) * kTableMax / std::log10(big)));
        return q_.scanner_maxqty / kTableMax;
    }

    double Curve(bool reflective)
    {
        const int n = q_.calstep_count;
        if (n == 0 || n > 100)
            throw CMVException(kSfLibraryTag);
        if (q_.qty_range == 0 || r_ == 0)
            throw CMVException("quantity range 0");
        // Slot 0 is an added point at raw 0, so calstep_raw[0] goes to raw[1]. Raw values must
        // rise strictly from there, which also refuses a first step at 0; equal neighbours would
        // make the interpolation divide by zero.
        std::vector<double> raw(n + 1), value(n + 1), logs(n + 1);
        raw[0] = 0;
        for (int i = 1; i <= n; ++i) {
            raw[i] = q_.calstep_raw[i - 1];
            if (raw[i] <= raw[i - 1]) {
                std::string text = "bad calcurve data: raw not increasing\n\n";
                for (int k = 0; k < n; ++k) {
                    char line[64];
                    std::snprintf(line, sizeof line, "%2d)  %6d  %7.2f\n", k, q_.calstep_raw[k],
                                  static_cast<double>(q_.calstep_qty[k]));
                    text += line;
                }
                throw CMVException(text);
            }
        }
        const double big = r_ + 1.0;
        for (int i = 1; i <= n; ++i)
            if (raw[i] >= big)
                throw CMVException("calibration step at or beyond the scanner range");
        // Maps qty_range to 65535: a range of 2 makes s 32767.5, and a step of quantity 1 without
        // offset becomes 32767.
        const double s = kTableMax / static_cast<double>(q_.qty_range);
        const double o = q_.calstep_qty_offset;
        value[0] = std::trunc(s * o);
        logs[0] = 0;
        for (int i = 1; i <= n; ++i) {
            value[i] = std::trunc((q_.calstep_qty[i - 1] + o) * s);
            logs[i] = std::log10(big / (big - raw[i]));
        }
        // The value at raw 0 is extended back along the line through the first two steps: raw 100
        // and 200 with values 5000 and 9000 give 1000.
        if (reflective && n > 2)
            value[0] = std::trunc(value[1] - (value[2] - value[1]) / (raw[2] - raw[1]) * raw[1]);
        for (double v : value)
            if (!std::isfinite(v))
                throw CMVException("calibration values out of range");
        int filled = -1;
        int j = 0;
        for (int i = 0; i <= r_; ++i) {
            if (i == 0 && !reflective) {
                table_[0] = 0;
                filled = 0;
                continue;
            }
            // Moves on to the segment that holds i: with steps at 100 and 300, raw 100 still uses
            // the first segment and 101 the second. The last segment is not left, so raw values
            // above the last step continue its slope.
            while (j < n - 1 && raw[j + 1] < i && raw[j + 2] > raw[j + 1])
                ++j;
            const int k = j + 1;
            if (logs[k] <= logs[j])
                break;
            const double t = value[j] + (std::log10(big / (big - i)) - logs[j]) / (logs[k] - logs[j]) *
                                            (value[k] - value[j]);
            table_[i] = Clamp16(std::trunc(t));
            filled = i;
        }
        // Entries the loop did not reach, those above r_ included, become full scale, whereas
        // Linear() and Logarithmic() leave entries above r_ at 0.
        for (uint32_t i = static_cast<uint32_t>(filled + 1); i < len_; ++i)
            table_[i] = kTableMax;
        return q_.scanner_maxqty / kTableMax;
    }

private:
    CMVScan* scan_;
    ScnQtyInfo& q_;
    uint16_t* table_;
    uint32_t len_ = 0;
    int r_ = 0;
};

}  // namespace

const char* scn_unit_name(int code, bool longName)
{
    if (code < 0 || code > 9)
        return "unknown";
    return longName ? kLongNames[code] : kShortNames[code];
}

void scn_build_qty_table(CMVScan* scan)
{
    if (!scan || !scan->qtyTable)
        return;
    std::fill(scan->qtyTable, scan->qtyTable + scan->qtyTableLen, uint16_t{0});
    ScnQtyInfo& q = scan->rec.qinf;
    const int s = q.scanner_units;
    const int qu = q.qty_units;
    const bool steps = q.calstep_count > 0;
    try {
        QtyTableCalc calc(scan);
        double result = 0;
        bool computed = true;
        if (s == 5 && (qu == 0 || qu == 4)) {
            if (steps) {
                result = calc.Curve(qu == 4);
            } else {
                result = calc.Logarithmic();
                // With no calibration steps, OD is relabelled ODu and RD becomes RDu, so the next
                // build takes the branch for 6 and 7 and gives the same table. This follows the
                // calculation so that a failed one leaves the units alone.
                q.qty_units = static_cast<int16_t>(qu == 0 ? 6 : 7);
                scn_mark_changed(scan, true);
            }
        } else if (s == 5 && qu == 5) {
            result = calc.Linear();
        } else if (s == 5 && (qu == 6 || qu == 7)) {
            result = calc.Logarithmic();
        } else if ((s == 6 || s == 7) && (qu == 0 || qu == 4) && steps) {
            // This test has to stand before the next branch, which would accept the same units and
            // ignore the calibration steps.
            throw CMVException("Unsupported unit conversion (from ODu to OD)");
        } else if ((s == 6 || s == 7) && (qu == 0 || qu == 4 || qu == 6 || qu == 7)) {
            result = calc.Linear();
        } else if (s == 8 && ((qu == 6 && q.gray_response_len > 0) || qu == 8)) {
            result = calc.Linear();
        } else if (s == 9 && (qu == 2 || qu == 5 || qu == 6 || qu == 8)) {
            result = calc.Linear();
        } else if (s >= 0 && s <= 4) {
            if (qu != s)
                sfu_debug_printf("%s(): unsupported unit conversion(from %s to %s)\n", kSfLibraryTag,
                                 scn_unit_name(s, false), scn_unit_name(qu, false));
            result = calc.Linear();
        } else {
            sfu_debug_printf("%s(): unsupported unit conversion(from %s to %s)\n", kSfLibraryTag,
                             scn_unit_name(s, false), scn_unit_name(qu, false));
            // The table stays zeroed and qtyPerUnit keeps its earlier value.
            computed = false;
        }
        if (computed)
            scan->qtyPerUnit = result;
    } catch (const CMVException& e) {
        // A table that cannot be built stays cleared.
        sfu_debug_printf("%s(): %s\n", kSfLibraryTag, e.What().c_str());
        std::fill(scan->qtyTable, scan->qtyTable + scan->qtyTableLen, uint16_t{0});
    }
}

void scn_build_formula_table(CMVScan* scan)
{
    if (!scan || !scan->qtyTable || scan->qtyTableLen < 256)
        return;
    ScnFormula& f = scan->rec.formula;
    // A positive c_exp without a positive c_pro is taken as the factor and moved over, which marks
    // the scan as changed; the fallback to 1 below does not. Both edit the scan's own record,
    // since f is a reference, and keep the later divisions by c from meeting 0.
    if (f.c_pro <= 0 && f.c_exp > 0) {
        f.c_pro = f.c_exp;
        f.c_exp = 0;
        scn_mark_changed(scan, true);
    }
    if (f.c_pro <= 0)
        f.c_pro = 1;
    const double c = f.c_pro;
    const double e = f.c_exp;
    const double p = scan->rec.pix_at_max_OD;
    uint16_t* t = scan->qtyTable;
    double factor = 1;
    try {
        switch (f.type) {
        case 0:
            for (int i = 0; i < 256; ++i)
                t[i] = static_cast<uint16_t>(256 * i);
            // Entry i is 256 * i and qtyPerUnit becomes c / 256, so the two multiply to c * i.
            factor = 256 / c;
            break;
        case 1:
            t[0] = 0;
            // The exponential is 1 at i = p, so that pixel gets 65280; with a positive e, higher
            // pixels rise above it, at most to 65535.
            for (int i = 1; i < 256; ++i)
                t[i] = Clamp16(std::nearbyint(std::exp(e * (i - p)) * 65280));
            factor = 65280 / c;
            break;
        case 2: {
            // Chosen so that entry 255 comes out at 65280, the same top as for type 0.
            const double k = 65280 / (c * std::exp(255 * e) * 255);
            t[0] = 0;
            for (int i = 1; i < 256; ++i)
                t[i] = Clamp16(std::nearbyint(i * std::exp(e * i) * c * k));
            factor = k;
            break;
        }
        case 3: {
            // With e = 0 this divisor and the bracket below are both 0, so Clamp16() meets a NaN
            // and throws, and the table ends up zeroed.
            const double k = 65280 / ((std::exp(255 * e) - 1) * c);
            t[0] = 0;
            for (int i = 1; i < 256; ++i)
                t[i] = Clamp16(std::nearbyint((std::exp(i * e) - 1) * c * k));
            factor = k;
            break;
        }
        default:
            for (int i = 0; i < 256; ++i)
                t[i] = static_cast<uint16_t>(256 * i);
            factor = 1;
            break;
        }
        if (!std::isfinite(factor) || factor == 0)
            throw CMVException("formula factor out of range");
        scan->qtyPerUnit = 1 / factor;
    } catch (const CMVException& ex) {
        sfu_debug_printf("%s(): %s\n", kSfLibraryTag, ex.What().c_str());
        std::fill(t, t + scan->qtyTableLen, uint16_t{0});
    }
}
