-- The sample database of the viewer: a bill of materials of cable trays and their fastening systems.
-- TbReportForms holds the report template the viewer shows; the other tables are what it lists.
PRAGMA foreign_keys = ON;

CREATE TABLE TbReportForms (
  ID INTEGER PRIMARY KEY,
  NAME VARCHAR(100),
  REPORTDATA BLOB
);

-- Sections of the bill of materials, in the order they are printed.
CREATE TABLE TbSections (
  ID INTEGER PRIMARY KEY,
  SORTORDER INTEGER NOT NULL,
  NAME VARCHAR(100) NOT NULL
);

-- The catalogue: trays, covers, connectors, supports and fasteners.
CREATE TABLE TbProducts (
  ID INTEGER PRIMARY KEY,
  SECTION_ID INTEGER NOT NULL REFERENCES TbSections(ID),
  ARTICLE VARCHAR(20) NOT NULL,
  NAME VARCHAR(200) NOT NULL,
  UNIT VARCHAR(10) NOT NULL,
  MASS DOUBLE,            -- kg per unit
  PRICE NUMERIC(12, 2)    -- roubles per unit
);

-- One project's bill of materials.
CREATE TABLE TbSpecification (
  ID INTEGER PRIMARY KEY,
  POS INTEGER NOT NULL,
  PRODUCT_ID INTEGER NOT NULL REFERENCES TbProducts(ID),
  QUANTITY DOUBLE NOT NULL,
  NOTE VARCHAR(200)
);
