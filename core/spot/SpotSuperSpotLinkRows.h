#pragma once

#include "core/database/BulkRows.h"

#include <cstdint>

// SpotSuperSpotLinkRows: the rows that tie spots to their superspots
// (tqt_spot_superspots), sent in the engine's bulk shape. Storing a gel's
// spots and storing a superspot set both write them; the rules of BulkRows
// hold (nothing else on the manager until Flush, a failure is the caller's
// to report).
class SpotSuperSpotLinkRows {
public:
    explicit SpotSuperSpotLinkRows(DatabaseManager& db)
        : rows_(db, "INSERT INTO tqt_spot_superspots (valid_from,exper_id,gel_id,spot_id,ss_id) VALUES ",
                "(?,?,?,?,?)",
                {BulkRows::Type::Int32, BulkRows::Type::Int32, BulkRows::Type::Int16, BulkRows::Type::Int32,
                 BulkRows::Type::Int32})
    {
    }

    // Adds one link; false after a failure.
    [[nodiscard]] bool Add(int32_t operation, int32_t experimentId, int16_t gelId, int32_t spotId, int32_t superSpotId)
    {
        rows_.SetInt(0, operation);
        rows_.SetInt(1, experimentId);
        rows_.SetShort(2, gelId);
        rows_.SetInt(3, spotId);
        rows_.SetInt(4, superSpotId);
        return rows_.EndRow();
    }

    // Sends the links not yet sent.
    [[nodiscard]] bool Flush() { return rows_.Flush(); }

private:
    BulkRows rows_;
};
