#!/bin/sh
# Builds the sample vemora.db: the schema, the data and the stored report template.
set -eu
here=$(dirname "$0")
out=$1
rm -f "$out"
sqlite3 "$out" < "$here/schema.sql"
sqlite3 "$out" < "$here/data.sql"
if [ -f "$here/bill_of_materials.xml" ]; then
  sqlite3 "$out" "INSERT INTO TbReportForms (ID, NAME, REPORTDATA) VALUES (1, 'Спецификация', readfile('$here/bill_of_materials.xml'));"
fi
