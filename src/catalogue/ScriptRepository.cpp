#include "catalogue/ScriptRepository.h"

// Text columns are declared VARCHAR/NVARCHAR so that the engine keeps them as
// text: "0045" must stay "0045", never become the number 45.
const char *const kMainDbScript = R"SQL(
DROP TABLE IF EXISTS NOTARY;
CREATE TABLE NOTARY (
  code VARCHAR(5) NOT NULL,
  nin VARCHAR(10) NOT NULL,
  person_name NVARCHAR(50) NOT NULL,
  book_count INTEGER NOT NULL,
  save_path NVARCHAR(255) NOT NULL
);
DROP TABLE IF EXISTS BOOKLET;
CREATE TABLE BOOKLET (
  notary_code VARCHAR(5) NOT NULL,
  book_number VARCHAR(5) NOT NULL,
  book_type VARCHAR(1) NOT NULL,
  book_duplicated VARCHAR(1),
  page_count INTEGER NOT NULL,
  first_page INTEGER NOT NULL,
  last_page INTEGER NOT NULL,
  import_date VARCHAR(8),
  exported LOGICAL,
  export_file VARCHAR(255),
  export_date VARCHAR(8),
  extra_f1 VARCHAR(25),
  extra_f2 VARCHAR(25)
);
CREATE INDEX notaryIdx1 ON BOOKLET (notary_code);
DROP TABLE IF EXISTS BOOKLET_MISSED_ROWS;
CREATE TABLE BOOKLET_MISSED_ROWS (
  notary_code VARCHAR(5) NOT NULL,
  book_type VARCHAR(1) NOT NULL,
  book_duplicated VARCHAR(1),
  book_number VARCHAR(5) NOT NULL,
  page_number INTEGER NOT NULL
);
DROP TABLE IF EXISTS BOOKLET_PAGE;
CREATE TABLE BOOKLET_PAGE (
  page_id INTEGER PRIMARY KEY AUTOINCREMENT,
  notary_code VARCHAR(5) NOT NULL,
  book_number VARCHAR(5) NOT NULL,
  book_type VARCHAR(1) NOT NULL,
  page_number VARCHAR(3) NOT NULL,
  book_duplicated VARCHAR(1),
  row_duplicated VARCHAR(1),
  save_path NVARCHAR(255) NOT NULL,
  create_date VARCHAR(8) NOT NULL,
  format_0 VARCHAR(10) NOT NULL,
  file_size_0 LARGEINT NOT NULL,
  color_depth INTEGER NOT NULL,
  Width INTEGER NOT NULL,
  Height INTEGER NOT NULL,
  is_cropped LOGICAL DEFAULT 0 NOT NULL,
  dpi_estimation FLOAT,
  L1 FLOAT, L2 FLOAT, L3 FLOAT, L4 FLOAT,
  l_avg FLOAT,
  B1 FLOAT, B2 FLOAT, B3 FLOAT, B4 FLOAT, B5 FLOAT,
  B6 FLOAT, B7 FLOAT, B8 FLOAT, B9 FLOAT, B10 FLOAT,
  b_avg FLOAT,
  quality_status INTEGER,
  file_size_1 LARGEINT,
  import_date VARCHAR(8),
  size_is_ok LOGICAL,
  light_status INTEGER NOT NULL,
  blur_status INTEGER NOT NULL,
  extra_f1 VARCHAR(25),
  extra_f2 VARCHAR(25)
);
CREATE INDEX index1 ON BOOKLET_PAGE (notary_code, book_number, book_type);
CREATE INDEX index2 ON BOOKLET_PAGE (page_id);
)SQL";
