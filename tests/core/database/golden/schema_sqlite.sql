CREATE TABLE tqt_versions (
  object VARCHAR(20) CONSTRAINT tqc_len_versions_object CHECK (length(object) <= 20),
  version INT NOT NULL,
  CONSTRAINT tqc_pk_versions PRIMARY KEY (object)
)

INSERT INTO tqt_versions (object, version) VALUES ('TQ_SCHEMA',42)

CREATE TABLE tqt_operations (
  id INTEGER CONSTRAINT tqc_pk_operations PRIMARY KEY AUTOINCREMENT,
  user_name VARCHAR(128) CONSTRAINT tqc_len_operations_user_name CHECK (length(user_name) <= 128),
  date_time DATETIME NOT NULL,
  oper_type VARCHAR(20) NOT NULL CONSTRAINT tqc_len_operations_oper_type CHECK (length(oper_type) <= 20),
  exper_id INT
)

CREATE TABLE tqt_experiments (
  valid_from INT NOT NULL,
  id INTEGER CONSTRAINT tqc_pk_experiments PRIMARY KEY AUTOINCREMENT,
  global_id TEXT NOT NULL DEFAULT (lower(hex(randomblob(16)))),
  virtual BIT NOT NULL,
  process_id INT,
  CONSTRAINT tqc_fk_experiments_of FOREIGN KEY (valid_from) REFERENCES tqt_operations
)

CREATE TABLE tqt_object_info (
  valid_from INT NOT NULL CONSTRAINT tqc_fk_object_info_of REFERENCES tqt_operations,
  valid_to INT CONSTRAINT tqc_fk_object_info_ot REFERENCES tqt_operations,
  id INTEGER CONSTRAINT tqc_pk_object_info PRIMARY KEY AUTOINCREMENT,
  object_info_id INT CONSTRAINT tqc_fk_object_info_i REFERENCES tqt_object_info,
  exper_id INT CONSTRAINT tqc_fk_object_info_e REFERENCES tqt_experiments,
  object_id INT,
  object_type VARCHAR(10) NOT NULL CONSTRAINT tqc_len_object_info_object_type CHECK (length(object_type) <= 10),
  info_type VARCHAR(20) NOT NULL CONSTRAINT tqc_len_object_info_info_type CHECK (length(info_type) <= 20),
  value_str VARCHAR(4000) CONSTRAINT tqc_len_object_info_value_str CHECK (length(value_str) <= 4000),
  value_int INT,
  value_real DOUBLE
)

CREATE INDEX tqti_object_info1 ON tqt_object_info (exper_id,object_type,object_id,info_type,valid_from)

CREATE INDEX tqti_object_info3 ON tqt_object_info (object_info_id,valid_from)

CREATE INDEX tqti_object_info4 ON tqt_object_info (valid_from)

CREATE INDEX tqti_object_info5 ON tqt_object_info (valid_to)

CREATE INDEX tqti_object_info6 ON tqt_object_info (object_type,info_type,object_id,value_int)

CREATE TABLE tqt_groups (
  valid_from INT NOT NULL CONSTRAINT tqc_fk_groups_of REFERENCES tqt_operations,
  exper_id INT CONSTRAINT tqc_fk_groups_e REFERENCES tqt_experiments,
  id SMALLINT,
  src_exper_id INT,
  src_group_id SMALLINT,
  CONSTRAINT tqc_pk_groups PRIMARY KEY (exper_id,id),
  CONSTRAINT tqc_fk_groups_g FOREIGN KEY (src_exper_id,src_group_id) REFERENCES tqt_groups
)

CREATE TABLE tqt_gels (
  valid_from INT NOT NULL CONSTRAINT tqc_fk_gels_of REFERENCES tqt_operations,
  exper_id INT CONSTRAINT tqc_fk_gels_e REFERENCES tqt_experiments,
  id SMALLINT,
  CONSTRAINT tqc_pk_gels PRIMARY KEY (exper_id,id)
)

CREATE TABLE tqt_spots (
  valid_from INT NOT NULL CONSTRAINT tqc_fk_spots_of REFERENCES tqt_operations,
  valid_to INT CONSTRAINT tqc_fk_spots_ot REFERENCES tqt_operations,
  exper_id INT NOT NULL,
  gel_id SMALLINT NOT NULL,
  id INT NOT NULL,
  actv BIT NOT NULL,
  x REAL NOT NULL,
  y REAL NOT NULL,
  r REAL NOT NULL,
  intn REAL NOT NULL,
  flags INT NOT NULL,
  data BLOB NOT NULL,
  CONSTRAINT tqc_fk_spots_g FOREIGN KEY (exper_id,gel_id) REFERENCES tqt_gels
)

CREATE INDEX tqti_spots1 ON tqt_spots (exper_id,gel_id,id,valid_from)

CREATE INDEX tqti_spots2 ON tqt_spots (valid_from)

CREATE INDEX tqti_spots3 ON tqt_spots (valid_to)

CREATE TABLE tqt_superspots (
  valid_from INT NOT NULL CONSTRAINT tqc_fk_superspots_of REFERENCES tqt_operations,
  id INTEGER CONSTRAINT tqc_pk_superspots PRIMARY KEY AUTOINCREMENT,
  global_id TEXT NOT NULL DEFAULT (lower(hex(randomblob(16))))
)

CREATE TABLE tqt_spot_superspots (
  valid_from INT NOT NULL CONSTRAINT tqc_fk_spot_ss_of REFERENCES tqt_operations,
  valid_to INT CONSTRAINT tqc_fk_spot_ss_ot REFERENCES tqt_operations,
  exper_id INT NOT NULL,
  gel_id SMALLINT NOT NULL,
  spot_id INT NOT NULL,
  ss_id INT NOT NULL CONSTRAINT tqc_fk_spot_ss_ss REFERENCES tqt_superspots,
  CONSTRAINT tqc_fk_spot_ss_g FOREIGN KEY (exper_id,gel_id) REFERENCES tqt_gels
)

CREATE INDEX tqti_spot_superspots1 ON tqt_spot_superspots (exper_id,gel_id,spot_id,valid_from)

CREATE INDEX tqti_spot_superspots2 ON tqt_spot_superspots (ss_id,valid_to)

CREATE INDEX tqti_spot_superspots3 ON tqt_spot_superspots (valid_to)

CREATE TABLE tqt_superspot_sets (
  valid_from INT NOT NULL CONSTRAINT tqc_fk_ss_sets_of REFERENCES tqt_operations,
  valid_to INT CONSTRAINT tqc_fk_ss_sets_ot REFERENCES tqt_operations,
  exper_id INT CONSTRAINT tqc_fk_ss_sets_e REFERENCES tqt_experiments,
  ss_set_id INT,
  id INT,
  ss_id INT NOT NULL CONSTRAINT tqc_fk_ss_sets_ss REFERENCES tqt_superspots
)

CREATE INDEX tqti_superspot_sets0 ON tqt_superspot_sets (exper_id,ss_set_id,id)

CREATE INDEX tqti_superspot_sets1 ON tqt_superspot_sets (ss_id,exper_id,valid_to)

CREATE INDEX tqti_superspot_sets2 ON tqt_superspot_sets (exper_id,valid_to,ss_id)

CREATE INDEX tqti_superspot_sets3 ON tqt_superspot_sets (valid_to)

CREATE TABLE tqt_matches (
  valid_from INT NOT NULL CONSTRAINT tqc_fk_matches_of REFERENCES tqt_operations,
  id INTEGER CONSTRAINT tqc_pk_matches PRIMARY KEY AUTOINCREMENT,
  exper0_id INT NOT NULL,
  exper1_id INT NOT NULL,
  gel0_id SMALLINT NOT NULL,
  gel1_id SMALLINT NOT NULL,
  CONSTRAINT tqc_fk_matches_g0 FOREIGN KEY (exper0_id,gel0_id) REFERENCES tqt_gels,
  CONSTRAINT tqc_fk_matches_g1 FOREIGN KEY (exper1_id,gel1_id) REFERENCES tqt_gels
)

CREATE INDEX tqti_matches1 ON tqt_matches (exper0_id,gel0_id)

CREATE INDEX tqti_matches2 ON tqt_matches (exper1_id,gel1_id)

CREATE TABLE tqt_vectors (
  valid_from INT NOT NULL CONSTRAINT tqc_fk_vectors_of REFERENCES tqt_operations,
  valid_to INT CONSTRAINT tqc_fk_vectors_ot REFERENCES tqt_operations,
  match_id INT NOT NULL CONSTRAINT tqc_fk_vectors_m REFERENCES tqt_matches,
  spot0_id INT NOT NULL,
  spot1_id INT NOT NULL,
  vec_type CHAR(1) NOT NULL CONSTRAINT tqc_len_vectors_vec_type CHECK (length(vec_type) <= 1)
)

CREATE INDEX tqti_vectors1 ON tqt_vectors (match_id,spot0_id)

CREATE INDEX tqti_vectors2 ON tqt_vectors (match_id,spot1_id)

CREATE INDEX tqti_vectors3 ON tqt_vectors (valid_from)

CREATE INDEX tqti_vectors4 ON tqt_vectors (valid_to)

CREATE TABLE tqt_mesh_coords (
  valid_from INT NOT NULL CONSTRAINT tqc_fk_mesh_coords_of REFERENCES tqt_operations,
  valid_to INT CONSTRAINT tqc_fk_mesh_coords_ot REFERENCES tqt_operations,
  match_id INT NOT NULL CONSTRAINT tqc_fk_mesh_coords_m REFERENCES tqt_matches,
  row_id SMALLINT NOT NULL,
  col_id SMALLINT NOT NULL,
  inverse BIT NOT NULL,
  x0 REAL NOT NULL,
  y0 REAL NOT NULL,
  x1 REAL NOT NULL,
  y1 REAL NOT NULL
)

CREATE INDEX tqti_mesh_coords1 ON tqt_mesh_coords (match_id,row_id,col_id)

CREATE INDEX tqti_mesh_coords2 ON tqt_mesh_coords (valid_to)

CREATE TABLE tqt_analysis_sets (
  valid_from INT NOT NULL CONSTRAINT tqc_fk_analysis_sets_of REFERENCES tqt_operations,
  valid_to INT CONSTRAINT tqc_fk_analysis_sets_ot REFERENCES tqt_operations,
  exper_id INT NOT NULL,
  anset_id INT NOT NULL,
  ss_id INT CONSTRAINT tqc_fk_analysis_sets_ss REFERENCES tqt_superspots,
  removed BIT NOT NULL
)

CREATE INDEX tqti_analysis_sets1 ON tqt_analysis_sets (exper_id,anset_id,ss_id)

CREATE INDEX tqti_analysis_sets2 ON tqt_analysis_sets (ss_id,valid_to)

CREATE INDEX tqti_analysis_sets3 ON tqt_analysis_sets (valid_to)

