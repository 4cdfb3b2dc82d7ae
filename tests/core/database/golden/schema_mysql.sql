CREATE TABLE tqt_versions (
  object VARCHAR(20),
  version INT NOT NULL,
  CONSTRAINT tqc_pk_versions PRIMARY KEY (object)
)
/
INSERT INTO tqt_versions (object, version) VALUES ('TQ_SCHEMA',42)
/
CREATE TABLE tqt_operations (
  id INT AUTO_INCREMENT,
  user_name VARCHAR(128),
  date_time DATETIME NOT NULL,
  oper_type VARCHAR(20) NOT NULL,
  exper_id INT,
  CONSTRAINT tqc_pk_operations PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4
/
CREATE TABLE tqt_experiments (
  valid_from INT NOT NULL,
  id INT AUTO_INCREMENT,
  global_id VARCHAR(16) DEFAULT '',
  virtual BIT DEFAULT 0,
  process_id VARCHAR(100),
  CONSTRAINT tqc_pk_experiments PRIMARY KEY (id),
  CONSTRAINT tqc_fk_experiments_of FOREIGN KEY (valid_from) REFERENCES tqt_operations (id),
  INDEX (valid_from)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4
/
CREATE TABLE tqt_object_info (
  valid_from INT NOT NULL,
  valid_to INT,
  id INT AUTO_INCREMENT,
  object_info_id INT,
  exper_id INT,
  object_id INT,
  object_type VARCHAR(10) NOT NULL,
  info_type VARCHAR(20) NOT NULL,
  value_str VARCHAR(4000),
  value_int INT,
  value_real FLOAT(53),
  CONSTRAINT tqc_pk_object_info PRIMARY KEY (id),
  CONSTRAINT tqc_fk_object_info_of FOREIGN KEY (valid_from) REFERENCES tqt_operations (id),
  CONSTRAINT tqc_fk_object_info_ot FOREIGN KEY (valid_to) REFERENCES tqt_operations (id),
  CONSTRAINT tqc_fk_object_info_i FOREIGN KEY (object_info_id) REFERENCES tqt_object_info (id),
  CONSTRAINT tqc_fk_object_info_e FOREIGN KEY (exper_id) REFERENCES tqt_experiments (id),
  INDEX tqti_object_info1 (exper_id,object_type,object_id,info_type,valid_from),
  INDEX tqti_object_info3 (object_info_id,valid_from),
  INDEX tqti_object_info4 (valid_from),
  INDEX tqti_object_info5 (valid_to),
  INDEX tqti_object_info6 (object_type,info_type,object_id,value_int)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4
/
CREATE TABLE tqt_groups (
  valid_from INT NOT NULL,
  exper_id INT,
  id SMALLINT,
  src_exper_id INT,
  src_group_id SMALLINT,
  CONSTRAINT tqc_pk_groups PRIMARY KEY (exper_id,id),
  CONSTRAINT tqc_fk_groups_of FOREIGN KEY (valid_from) REFERENCES tqt_operations (id),
  CONSTRAINT tqc_fk_groups_e FOREIGN KEY (exper_id) REFERENCES tqt_experiments (id),
  CONSTRAINT tqc_fk_groups_g FOREIGN KEY (src_exper_id,src_group_id) REFERENCES tqt_groups (exper_id,id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4
/
CREATE TABLE tqt_gels (
  valid_from INT NOT NULL,
  exper_id INT,
  id SMALLINT,
  CONSTRAINT tqc_pk_gels PRIMARY KEY (exper_id,id),
  CONSTRAINT tqc_fk_gels_of FOREIGN KEY (valid_from) REFERENCES tqt_operations (id),
  CONSTRAINT tqc_fk_gels_e FOREIGN KEY (exper_id) REFERENCES tqt_experiments (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4
/
CREATE TABLE tqt_spots (
  valid_from INT NOT NULL,
  valid_to INT,
  exper_id INT NOT NULL,
  gel_id SMALLINT NOT NULL,
  id INT NOT NULL,
  actv BIT NOT NULL,
  x REAL NOT NULL,
  y REAL NOT NULL,
  r REAL NOT NULL,
  intn REAL NOT NULL,
  flags INT NOT NULL,
  data MEDIUMBLOB NOT NULL,
  CONSTRAINT tqc_fk_spots_of FOREIGN KEY (valid_from) REFERENCES tqt_operations (id),
  CONSTRAINT tqc_fk_spots_ot FOREIGN KEY (valid_to) REFERENCES tqt_operations (id),
  CONSTRAINT tqc_fk_spots_g FOREIGN KEY (exper_id,gel_id) REFERENCES tqt_gels (exper_id,id),
  INDEX tqti_spots1 (exper_id,gel_id,id,valid_from),
  INDEX tqti_spots2 (valid_from),
  INDEX tqti_spots3 (valid_to)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4
/
CREATE TABLE tqt_superspots (
  valid_from INT NOT NULL,
  id INT AUTO_INCREMENT,
  global_id VARCHAR(16) DEFAULT '',
  CONSTRAINT tqc_pk_superspots PRIMARY KEY (id),
  CONSTRAINT tqc_fk_superspots_of FOREIGN KEY (valid_from) REFERENCES tqt_operations (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4
/
CREATE TABLE tqt_spot_superspots (
  valid_from INT NOT NULL,
  valid_to INT,
  exper_id INT NOT NULL,
  gel_id SMALLINT NOT NULL,
  spot_id INT NOT NULL,
  ss_id INT NOT NULL,
  CONSTRAINT tqc_fk_spot_ss_of FOREIGN KEY (valid_from) REFERENCES tqt_operations (id),
  CONSTRAINT tqc_fk_spot_ss_ot FOREIGN KEY (valid_to) REFERENCES tqt_operations (id),
  CONSTRAINT tqc_fk_spot_ss_ss FOREIGN KEY (ss_id) REFERENCES tqt_superspots (id),
  CONSTRAINT tqc_fk_spot_ss_g FOREIGN KEY (exper_id,gel_id) REFERENCES tqt_gels (exper_id,id),
  INDEX tqti_spot_superspots1 (exper_id,gel_id,spot_id,valid_from),
  INDEX tqti_spot_superspots2 (ss_id,valid_to),
  INDEX tqti_spot_superspots3 (valid_to)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4
/
CREATE TABLE tqt_superspot_sets (
  valid_from INT NOT NULL,
  valid_to INT,
  exper_id INT,
  ss_set_id INT,
  id INT,
  ss_id INT NOT NULL,
  CONSTRAINT tqc_fk_ss_sets_of FOREIGN KEY (valid_from) REFERENCES tqt_operations (id),
  CONSTRAINT tqc_fk_ss_sets_ot FOREIGN KEY (valid_to) REFERENCES tqt_operations (id),
  CONSTRAINT tqc_fk_ss_sets_e FOREIGN KEY (exper_id) REFERENCES tqt_experiments (id),
  CONSTRAINT tqc_fk_ss_sets_ss FOREIGN KEY (ss_id) REFERENCES tqt_superspots (id),
  INDEX tqti_superspot_sets0 (exper_id,ss_set_id,id),
  INDEX tqti_superspot_sets1 (ss_id,exper_id,valid_to),
  INDEX tqti_superspot_sets2 (exper_id,valid_to,ss_id),
  INDEX tqti_superspot_sets3 (valid_to)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4
/
CREATE TABLE tqt_matches (
  valid_from INT NOT NULL,
  id INT AUTO_INCREMENT,
  exper0_id INT NOT NULL,
  exper1_id INT NOT NULL,
  gel0_id SMALLINT NOT NULL,
  gel1_id SMALLINT NOT NULL,
  CONSTRAINT tqc_pk_matches PRIMARY KEY (id),
  CONSTRAINT tqc_fk_matches_of FOREIGN KEY (valid_from) REFERENCES tqt_operations (id),
  CONSTRAINT tqc_fk_matches_g0 FOREIGN KEY (exper0_id,gel0_id) REFERENCES tqt_gels (exper_id,id),
  CONSTRAINT tqc_fk_matches_g1 FOREIGN KEY (exper1_id,gel1_id) REFERENCES tqt_gels (exper_id,id),
  INDEX tqti_matches1 (exper0_id,gel0_id),
  INDEX tqti_matches2 (exper1_id,gel1_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4
/
CREATE TABLE tqt_vectors (
  valid_from INT NOT NULL,
  valid_to INT,
  match_id INT NOT NULL,
  spot0_id INT NOT NULL,
  spot1_id INT NOT NULL,
  vec_type CHAR(1) NOT NULL,
  CONSTRAINT tqc_fk_vectors_of FOREIGN KEY (valid_from) REFERENCES tqt_operations (id),
  CONSTRAINT tqc_fk_vectors_ot FOREIGN KEY (valid_to) REFERENCES tqt_operations (id),
  CONSTRAINT tqc_fk_vectors_m FOREIGN KEY (match_id) REFERENCES tqt_matches (id),
  INDEX tqti_vectors1 (match_id,spot0_id),
  INDEX tqti_vectors2 (match_id,spot1_id),
  INDEX tqti_vectors3 (valid_from),
  INDEX tqti_vectors4 (valid_to)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4
/
CREATE TABLE tqt_mesh_coords (
  valid_from INT NOT NULL,
  valid_to INT,
  match_id INT NOT NULL,
  row_id SMALLINT NOT NULL,
  col_id SMALLINT NOT NULL,
  inverse BIT NOT NULL,
  x0 REAL NOT NULL,
  y0 REAL NOT NULL,
  x1 REAL NOT NULL,
  y1 REAL NOT NULL,
  CONSTRAINT tqc_fk_mesh_coords_of FOREIGN KEY (valid_from) REFERENCES tqt_operations (id),
  CONSTRAINT tqc_fk_mesh_coords_ot FOREIGN KEY (valid_to) REFERENCES tqt_operations (id),
  CONSTRAINT tqc_fk_mesh_coords_m FOREIGN KEY (match_id) REFERENCES tqt_matches (id),
  INDEX tqti_mesh_coords1 (match_id,row_id,col_id),
  INDEX tqti_mesh_coords2 (valid_to)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4
/
CREATE TABLE tqt_analysis_sets (
  valid_from INT NOT NULL,
  valid_to INT,
  exper_id INT NOT NULL,
  anset_id INT NOT NULL,
  ss_id INT,
  removed BIT NOT NULL,
  CONSTRAINT tqc_fk_analysis_sets_of FOREIGN KEY (valid_from) REFERENCES tqt_operations (id),
  CONSTRAINT tqc_fk_analysis_sets_ot FOREIGN KEY (valid_to) REFERENCES tqt_operations (id),
  CONSTRAINT tqc_fk_analysis_sets_ss FOREIGN KEY (ss_id) REFERENCES tqt_superspots (id),
  INDEX tqti_analysis_sets1 (exper_id,anset_id,ss_id),
  INDEX tqti_analysis_sets2 (ss_id,valid_to),
  INDEX tqti_analysis_sets3 (valid_to)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4
/
