#pragma once

#include "scanfile/SfDictionary.h"

#include <cstdint>

// The scan record "SCN" and its sub-records, in program layout: the reader
// of block 129 fills these through the "Scan Header" dictionary, whose
// offsets come from offsetof on these structs (string and pointer fields are
// pointer-sized here; a file keeps 4-byte slots for them).

struct ScnCalibInfo {
    int16_t calfmt;
    int16_t dettyp;
    int16_t isotop;
    uint32_t gel_run_date;
    int32_t cnts_loaded;
    uint32_t xpo_start_date;
    float xpo_length;
};

struct ScnFormula {
    int16_t type;
    int16_t units;
    double c_pro;
    double c_exp;
};

struct ScnImgloc {
    int32_t x;
    int32_t y;
};

struct ScnImgbox {
    ScnImgloc first;
    ScnImgloc last;
};

struct ScnImgState {
    float mincon;
    float maxcon;
    ScnImgbox in;
    ScnImgbox out;
    float low_frac;
    float high_frac;
    uint32_t state;
    float gamma;
    double aspect;
};

struct ScnQtyInfo {
    float qty_range;
    int16_t qty_units;
    int16_t blackIsZero;
    uint16_t scanner_maxpix;
    int16_t scanner_units;
    uint16_t scanner_bias;
    float scanner_maxqty;
    uint16_t calstep_count;
    uint16_t calstep_raw[100];
    float calstep_qty[100];
    float calstep_qty_offset;
    uint16_t* gray_response_data;
    uint32_t gray_response_len;
    float gray_response_factor;
};

struct ScnCrdloc {
    float x;
    float y;
};

struct ScnCrdbox {
    ScnCrdloc first;
    ScnCrdloc last;
};

struct ScnParams {
    ScnCrdloc resolution;
    ScnCrdbox scan_area;
    float exposure_time;
    float ref_bkg_time;
    float gain_setting;
    int16_t light_mode;
    int16_t color;
    int16_t intf_type;
    int16_t size_mode;
    int16_t imaging_mode;
    char* filter_name[5];
    char* filter_id[5];
    char* laser_name[5];
    char* laser_id[5];
    float pmt_voltage;
    uint16_t dark_type;
    uint16_t live_count;
    char* app_name;
    uint16_t flat_field;
};

struct SCN {
    char filevers[6];
    char creation_date[25];
    char last_use_date[25];
    char user_id[20];
    char prog_name[20];
    char scanner[40];
    char old_description[80];
    char old_comment[80];
    char* desc;
    int16_t pH_orient;
    int16_t Mr_orient;
    uint16_t nxpix;
    uint16_t nypix;
    int16_t data_fmt;
    int16_t bytes_per_pix;
    float max_OD;
    uint16_t pix_at_max_OD;
    float img_size_x;
    float img_size_y;
    uint16_t min_pix;
    uint16_t max_pix;
    uint16_t mean_pix;
    uint16_t data_ceiling;
    uint16_t data_floor;
    ScnCalibInfo cal;
    ScnFormula formula;
    ScnImgState imgstate;
    ScnQtyInfo qinf;
    ScnParams params;
    char* history;
    int16_t color;
    int16_t light_mode;
    int16_t size_mode;
    uint16_t norm_pix;
    uint16_t bkgd_pix;
    ScnImgloc faint_loc;
    ScnImgloc small_loc;
    ScnImgbox large_box;
    ScnImgbox bkgd_box;
    char* dtct_parm_name;
    int16_t m_prm_str_used;
    char** m_prm_str;
    ScnImgbox m_dataArea;
    uint16_t m_endian;
    uint32_t m_id32;
    int64_t m_scnId;
};

// Record types of the "Scan Header" dictionary.
inline constexpr uint16_t kScnRecordType = 1000;
inline constexpr uint16_t kScnGrayResponseType = 1011;

// The "Scan Header" dictionary (type 1000, version 1000) in program layout,
// resolved.
SfDictionary* scn_header_dictionary();
