// The migration script of DatabaseManagerSQLServer::ImportDatabase.
//
// A database of schema version 36 keeps the tables and columns of the current
// schema under the same names; what the migration does is to carry every
// current row over under the one import operation ($1). Experiments,
// superspots and matches keep their ids (the target holds none yet); object
// info rows are renumbered above the target's own rows (its default images
// folder), with their parent links moved alike. Tables are filled in the
// order of their references.
#include "core/database/DatabaseManagerSQLServer.h"

const char* SqlServerImportScript()
{
    return R"sql(SET NOCOUNT ON
SET XACT_ABORT ON
GO
PRINT 'Experiments...'
SET IDENTITY_INSERT tqt_experiments ON
INSERT INTO tqt_experiments (valid_from, id, global_id, virtual)
  SELECT $1, id, global_id, virtual FROM $src..tqt_experiments
SET IDENTITY_INSERT tqt_experiments OFF
GO
PRINT 'Global info, folders, experiment and gel info...'
IF OBJECT_ID('tempdb..#tq_info_base') IS NOT NULL DROP TABLE #tq_info_base
SELECT ISNULL(MAX(id), 0) AS base INTO #tq_info_base FROM tqt_object_info
SET IDENTITY_INSERT tqt_object_info ON
INSERT INTO tqt_object_info (valid_from, id, object_info_id, exper_id, object_id, object_type, info_type,
                             value_str, value_int, value_real)
  SELECT $1, s.id + b.base, s.object_info_id + b.base, s.exper_id, s.object_id, s.object_type, s.info_type,
         s.value_str, s.value_int, s.value_real
  FROM $src..tqt_object_info s CROSS JOIN #tq_info_base b
  WHERE s.valid_to IS NULL
SET IDENTITY_INSERT tqt_object_info OFF
DROP TABLE #tq_info_base
GO
PRINT 'Groups...'
INSERT INTO tqt_groups (valid_from, exper_id, id, src_exper_id, src_group_id)
  SELECT $1, exper_id, id, src_exper_id, src_group_id FROM $src..tqt_groups
GO
PRINT 'Gels...'
INSERT INTO tqt_gels (valid_from, exper_id, id)
  SELECT $1, exper_id, id FROM $src..tqt_gels
GO
PRINT 'Superspots...'
SET IDENTITY_INSERT tqt_superspots ON
INSERT INTO tqt_superspots (valid_from, id, global_id)
  SELECT $1, id, global_id FROM $src..tqt_superspots
SET IDENTITY_INSERT tqt_superspots OFF
GO
PRINT 'Spots...'
INSERT INTO tqt_spots (valid_from, exper_id, gel_id, id, actv, x, y, r, intn, flags, data)
  SELECT $1, exper_id, gel_id, id, actv, x, y, r, intn, flags, data FROM $src..tqt_spots
  WHERE valid_to IS NULL
GO
PRINT 'Spots of superspots...'
INSERT INTO tqt_spot_superspots (valid_from, exper_id, gel_id, spot_id, ss_id)
  SELECT $1, exper_id, gel_id, spot_id, ss_id FROM $src..tqt_spot_superspots
  WHERE valid_to IS NULL
GO
PRINT 'Analysis sets...'
INSERT INTO tqt_superspot_sets (valid_from, exper_id, ss_set_id, id, ss_id)
  SELECT $1, exper_id, ss_set_id, id, ss_id FROM $src..tqt_superspot_sets
  WHERE valid_to IS NULL
INSERT INTO tqt_analysis_sets (valid_from, exper_id, anset_id, ss_id, removed)
  SELECT $1, exper_id, anset_id, ss_id, removed FROM $src..tqt_analysis_sets
  WHERE valid_to IS NULL
GO
PRINT 'Matches...'
SET IDENTITY_INSERT tqt_matches ON
INSERT INTO tqt_matches (valid_from, id, exper0_id, exper1_id, gel0_id, gel1_id)
  SELECT $1, id, exper0_id, exper1_id, gel0_id, gel1_id FROM $src..tqt_matches
SET IDENTITY_INSERT tqt_matches OFF
GO
PRINT 'Match vectors...'
INSERT INTO tqt_vectors (valid_from, match_id, spot0_id, spot1_id, vec_type)
  SELECT $1, match_id, spot0_id, spot1_id, vec_type FROM $src..tqt_vectors
  WHERE valid_to IS NULL
GO
PRINT 'Mesh coordinates...'
INSERT INTO tqt_mesh_coords (valid_from, match_id, row_id, col_id, inverse, x0, y0, x1, y1)
  SELECT $1, match_id, row_id, col_id, inverse, x0, y0, x1, y1 FROM $src..tqt_mesh_coords
  WHERE valid_to IS NULL
GO
PRINT 'Done.'
GO
)sql";
}
