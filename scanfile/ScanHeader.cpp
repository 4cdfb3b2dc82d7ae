/*
 * Describes the scan record and its sub-records field by field, so that a reader can fill the
 * structs of ScanHeader.h through a dictionary. Each table ties a field's id, name, type and count
 * to a byte offset, and a type given as a number from 1001 up refers to another record, which is
 * how a scan nests its parts. Make() lists the tables under their record types and builds the
 * dictionary, and scn_header_dictionary() keeps the one result for its callers. A struct, its
 * table and that list must be changed together.
 */
#include "scanfile/ScanHeader.h"

#include <cstddef>
#include <iterator>

namespace {

// The offset comes from the compiler, so padding is counted: in ScnCalibInfo three 2-byte fields
// end at byte 6, yet gel_run_date starts at 8 because a uint32_t is aligned to 4.
#define F(T, id, name, type, count, member) SfFieldSpec{id, name, type, count, offsetof(T, member)}

// The rows follow neither the id order nor the member order of SCN. Moving a member in the struct
// needs no change here, but a new type or array length does: the count 25 of creation_date is its
// array length. In the m_prm_str row, 45 is the id of m_prm_str_used, so renumbering that field
// means changing this row too.
const SfFieldSpec kScn[] = {
    F(SCN, 1, "filevers", kSfUByte, 6, filevers),
    F(SCN, 2, "creation_date", kSfUByte, 25, creation_date),
    F(SCN, 3, "last_use_date", kSfUByte, 25, last_use_date),
    F(SCN, 4, "user_id", kSfUByte, 20, user_id),
    F(SCN, 5, "prog_name", kSfUByte, 20, prog_name),
    F(SCN, 6, "scanner", kSfUByte, 40, scanner),
    F(SCN, 7, "old_description", kSfUByte, 80, old_description),
    F(SCN, 8, "old_comment", kSfUByte, 80, old_comment),
    F(SCN, 31, "desc", kSfString, 1, desc),
    F(SCN, 9, "pH_orient", kSfSShort, 1, pH_orient),
    F(SCN, 10, "Mr_orient", kSfSShort, 1, Mr_orient),
    F(SCN, 11, "nxpix", kSfUShort, 1, nxpix),
    F(SCN, 12, "nypix", kSfUShort, 1, nypix),
    F(SCN, 13, "data_fmt", kSfSShort, 1, data_fmt),
    F(SCN, 14, "bytes_per_pix", kSfSShort, 1, bytes_per_pix),
    F(SCN, 32, "m_endian", kSfUShort, 1, m_endian),
    F(SCN, 15, "max_OD", kSfFloat, 1, max_OD),
    F(SCN, 16, "pix_at_max_OD", kSfUShort, 1, pix_at_max_OD),
    F(SCN, 17, "img_size_x", kSfFloat, 1, img_size_x),
    F(SCN, 18, "img_size_y", kSfFloat, 1, img_size_y),
    F(SCN, 19, "min_pix", kSfUShort, 1, min_pix),
    F(SCN, 20, "max_pix", kSfUShort, 1, max_pix),
    F(SCN, 21, "mean_pix", kSfUShort, 1, mean_pix),
    F(SCN, 22, "norm_pix", kSfUShort, 1, norm_pix),
    F(SCN, 23, "bkgd_pix", kSfUShort, 1, bkgd_pix),
    F(SCN, 34, "data_ceiling", kSfUShort, 1, data_ceiling),
    F(SCN, 35, "data_floor", kSfUShort, 1, data_floor),
    F(SCN, 29, "m_id32", kSfULong, 1, m_id32),
    F(SCN, 43, "m_scnId", kSfSLong8, 1, m_scnId),
    F(SCN, 37, "history", kSfString, 1, history),
    F(SCN, 26, "color", kSfSShort, 1, color),
    F(SCN, 27, "light_mode", kSfSShort, 1, light_mode),
    F(SCN, 28, "size_mode", kSfSShort, 1, size_mode),
    F(SCN, 38, "faint_loc", 1003, 1, faint_loc),
    F(SCN, 39, "small_loc", 1003, 1, small_loc),
    F(SCN, 40, "large_box", 1004, 1, large_box),
    F(SCN, 41, "bkgd_box", 1004, 1, bkgd_box),
    F(SCN, 42, "dtct_parm_name", kSfString, 1, dtct_parm_name),
    F(SCN, 24, "cal", 1001, 1, cal),
    F(SCN, 25, "formula", 1002, 1, formula),
    F(SCN, 30, "imgstate", 1005, 1, imgstate),
    F(SCN, 33, "qinf", 1006, 1, qinf),
    F(SCN, 36, "params", 1010, 1, params),
    F(SCN, 45, "m_prm_str_used", kSfSShort, 1, m_prm_str_used),
    SfFieldSpec{46, "m_prm_str", kSfPointer, 1, offsetof(SCN, m_prm_str), kSfString, 45, 45},
    F(SCN, 47, "m_dataArea", 1004, 1, m_dataArea),
};

const SfFieldSpec kCalib[] = {
    F(ScnCalibInfo, 1, "calfmt", kSfSShort, 1, calfmt),
    F(ScnCalibInfo, 2, "dettyp", kSfSShort, 1, dettyp),
    F(ScnCalibInfo, 3, "isotop", kSfSShort, 1, isotop),
    F(ScnCalibInfo, 4, "gel_run_date", kSfULong, 1, gel_run_date),
    F(ScnCalibInfo, 5, "cnts_loaded", kSfSLong, 1, cnts_loaded),
    F(ScnCalibInfo, 6, "xpo_start_date", kSfULong, 1, xpo_start_date),
    F(ScnCalibInfo, 7, "xpo_length", kSfFloat, 1, xpo_length),
};

// scn_build_formula_table() reads type, c_pro and c_exp from this record and may rewrite the two
// coefficients.
const SfFieldSpec kFormula[] = {
    F(ScnFormula, 1, "type", kSfSShort, 1, type),
    F(ScnFormula, 2, "units", kSfSShort, 1, units),
    F(ScnFormula, 3, "c_pro", kSfDouble, 1, c_pro),
    F(ScnFormula, 4, "c_exp", kSfDouble, 1, c_exp),
};

const SfFieldSpec kImgloc[] = {
    F(ScnImgloc, 1, "x", kSfSLong, 1, x),
    F(ScnImgloc, 2, "y", kSfSLong, 1, y),
};

// Both corners are records of type 1003, so a box comes down to four 32-bit integers, with first
// at byte 0 and last at byte 8.
const SfFieldSpec kImgbox[] = {
    F(ScnImgbox, 1, "first", 1003, 1, first),
    F(ScnImgbox, 2, "last", 1003, 1, last),
};

// Ids say nothing about positions in memory: in and out have ids 1 and 2 but lie behind mincon and
// maxcon, at bytes 8 and 24.
const SfFieldSpec kImgState[] = {
    F(ScnImgState, 1, "in", 1004, 1, in),
    F(ScnImgState, 2, "out", 1004, 1, out),
    F(ScnImgState, 3, "mincon", kSfFloat, 1, mincon),
    F(ScnImgState, 4, "maxcon", kSfFloat, 1, maxcon),
    F(ScnImgState, 5, "state", kSfULong, 1, state),
    F(ScnImgState, 6, "gamma", kSfFloat, 1, gamma),
    F(ScnImgState, 7, "aspect", kSfDouble, 1, aspect),
    F(ScnImgState, 8, "low_frac", kSfFloat, 1, low_frac),
    F(ScnImgState, 9, "high_frac", kSfFloat, 1, high_frac),
};

// The count 100 must equal the array lengths in ScnQtyInfo; calstep_count says how many steps are
// in use. gray_response_data points to elements of record type 1011, and the 13 in its row is the
// id of gray_response_len, which holds their number.
const SfFieldSpec kQtyInfo[] = {
    F(ScnQtyInfo, 1, "qty_range", kSfFloat, 1, qty_range),
    F(ScnQtyInfo, 2, "qty_units", kSfSShort, 1, qty_units),
    F(ScnQtyInfo, 3, "blackIsZero", kSfSShort, 1, blackIsZero),
    F(ScnQtyInfo, 4, "scanner_maxpix", kSfUShort, 1, scanner_maxpix),
    F(ScnQtyInfo, 5, "scanner_units", kSfSShort, 1, scanner_units),
    F(ScnQtyInfo, 6, "scanner_bias", kSfUShort, 1, scanner_bias),
    F(ScnQtyInfo, 7, "scanner_maxqty", kSfFloat, 1, scanner_maxqty),
    F(ScnQtyInfo, 8, "calstep_count", kSfUShort, 1, calstep_count),
    F(ScnQtyInfo, 9, "calstep_raw", kSfUShort, 100, calstep_raw),
    F(ScnQtyInfo, 10, "calstep_qty", kSfFloat, 100, calstep_qty),
    F(ScnQtyInfo, 11, "calstep_qty_offset", kSfFloat, 1, calstep_qty_offset),
    SfFieldSpec{12, "gray_response_data", kSfPointer, 1, offsetof(ScnQtyInfo, gray_response_data),
                kScnGrayResponseType, 13},
    F(ScnQtyInfo, 13, "gray_response_len", kSfULong, 1, gray_response_len),
    F(ScnQtyInfo, 14, "gray_response_factor", kSfFloat, 1, gray_response_factor),
};

// One element of the gray response curve. It is a bare uint16_t with no struct around it, so its
// offset is simply 0.
const SfFieldSpec kGrayResponse[] = {
    SfFieldSpec{1, "GR_Data", kSfUShort, 1, 0},
};

// Serves two record types, 1007 for a corner of a ScnCrdbox and 1008 for the resolution in
// ScnParams, since both are a pair of floats.
const SfFieldSpec kCrdloc[] = {
    F(ScnCrdloc, 1, "x", kSfFloat, 1, x),
    F(ScnCrdloc, 2, "y", kSfFloat, 1, y),
};

const SfFieldSpec kCrdbox[] = {
    F(ScnCrdbox, 1, "first", 1007, 1, first),
    F(ScnCrdbox, 2, "last", 1007, 1, last),
};

// Each filter and laser slot has a field id of its own, so an array of five pointers takes five
// rows: filter_name[1] is id 10 and lies one pointer after filter_name[0].
const SfFieldSpec kParams[] = {
    F(ScnParams, 1, "resolution", 1008, 1, resolution),
    F(ScnParams, 2, "scan_area", 1009, 1, scan_area),
    F(ScnParams, 3, "exposure_time", kSfFloat, 1, exposure_time),
    F(ScnParams, 34, "ref_bkg_time", kSfFloat, 1, ref_bkg_time),
    F(ScnParams, 35, "gain_setting", kSfFloat, 1, gain_setting),
    F(ScnParams, 4, "light_mode", kSfSShort, 1, light_mode),
    F(ScnParams, 5, "color", kSfSShort, 1, color),
    F(ScnParams, 6, "intf_type", kSfSShort, 1, intf_type),
    F(ScnParams, 7, "size_mode", kSfSShort, 1, size_mode),
    F(ScnParams, 8, "imaging_mode", kSfSShort, 1, imaging_mode),
    F(ScnParams, 9, "filter_name1", kSfString, 1, filter_name[0]),
    F(ScnParams, 10, "filter_name2", kSfString, 1, filter_name[1]),
    F(ScnParams, 11, "filter_name3", kSfString, 1, filter_name[2]),
    F(ScnParams, 12, "filter_name4", kSfString, 1, filter_name[3]),
    F(ScnParams, 13, "filter_name5", kSfString, 1, filter_name[4]),
    F(ScnParams, 14, "filter_id1", kSfString, 1, filter_id[0]),
    F(ScnParams, 15, "filter_id2", kSfString, 1, filter_id[1]),
    F(ScnParams, 16, "filter_id3", kSfString, 1, filter_id[2]),
    F(ScnParams, 17, "filter_id4", kSfString, 1, filter_id[3]),
    F(ScnParams, 18, "filter_id5", kSfString, 1, filter_id[4]),
    F(ScnParams, 19, "laser_name1", kSfString, 1, laser_name[0]),
    F(ScnParams, 20, "laser_name2", kSfString, 1, laser_name[1]),
    F(ScnParams, 21, "laser_name3", kSfString, 1, laser_name[2]),
    F(ScnParams, 22, "laser_name4", kSfString, 1, laser_name[3]),
    F(ScnParams, 23, "laser_name5", kSfString, 1, laser_name[4]),
    F(ScnParams, 24, "laser_id1", kSfString, 1, laser_id[0]),
    F(ScnParams, 25, "laser_id2", kSfString, 1, laser_id[1]),
    F(ScnParams, 26, "laser_id3", kSfString, 1, laser_id[2]),
    F(ScnParams, 27, "laser_id4", kSfString, 1, laser_id[3]),
    F(ScnParams, 28, "laser_id5", kSfString, 1, laser_id[4]),
    F(ScnParams, 29, "pmt_voltage", kSfFloat, 1, pmt_voltage),
    F(ScnParams, 30, "dark_type", kSfUShort, 1, dark_type),
    F(ScnParams, 31, "live_count", kSfUShort, 1, live_count),
    F(ScnParams, 32, "app_name", kSfString, 1, app_name),
    F(ScnParams, 33, "flat_field", kSfUShort, 1, flat_field),
};

#undef F

// The size includes the struct's padding, and std::size counts the rows, so a field added to a
// table is picked up without editing a number. The argument must be the array itself; std::size
// does not accept a pointer.
#define R(type, name, flags, T, fields) SfRecordSpec{type, name, flags, 1000, sizeof(T), fields, std::size(fields)}

SfDictionary* Make()
{
    // A record type used in a field table needs its entry here, such as 1003 for the points in
    // ScnImgbox. Type 1011 describes a single curve element, so its size is that of one uint16_t.
    const SfRecordSpec records[] = {
        R(1000, "SCN", kSfRecNoClear, SCN, kScn),
        R(1001, "ScnCalibInfo", 0, ScnCalibInfo, kCalib),
        R(1002, "ScnFormula", 0, ScnFormula, kFormula),
        R(1003, "ScnImgloc", 0, ScnImgloc, kImgloc),
        R(1004, "ScnImgbox", 0, ScnImgbox, kImgbox),
        R(1005, "ScnImgState", 0, ScnImgState, kImgState),
        R(1006, "ScnQtyInfo", kSfRecNoClear, ScnQtyInfo, kQtyInfo),
        SfRecordSpec{1011, "GrayResponseData", 0, 1000, sizeof(uint16_t), kGrayResponse, 1},
        R(1007, "ScnCrdloc", 0, ScnCrdloc, kCrdloc),
        R(1008, "ScnCrdres", 0, ScnCrdloc, kCrdloc),
        R(1009, "ScnCrdbox", 0, ScnCrdbox, kCrdbox),
        R(1010, "ScnParams", 0, ScnParams, kParams),
    };
    return sf_make_dictionary(1000, 1000, "Scan Header", records, std::size(records), true);
}

#undef R

}  // namespace

SfDictionary* scn_header_dictionary()
{
    // Built on the first call; since C++11, concurrent first calls wait until it is ready. Later
    // calls return the same pointer, so callers share one dictionary and must not free it.
    static SfDictionary* d = Make();
    return d;
}
