// The texts the catalogue queries of a table's description open and close with, as the tests
// expect them on the server.
#pragma once

#include <string>

namespace pgtest {

// Opening of the column query, ending in "WHERE " so that a test appends the table's condition and
// then s_sColumnsEnd. Its runs of spaces and the tab belong to the text. A scripted answer is
// found by the query's whole text, so changing the spacing here would stop that answer from
// matching.
inline const std::wstring s_sColumnsStart =
    L"SELECT       pg_attribute.attname, pg_attribute.atttypid, pg_attribute.attlen, pg_attribute.attndims, "
    L"pg_attribute.atttypmod, pg_attribute.attnotnull, pg_attribute.atthasdef, pg_attribute.attnum,      "
    L"real_type.typtype as real_typtype, real_type.typnotnull as domain_typnotnull, CASE WHEN real_type.typndims > "
    L"0 then real_type.typelem ELSE real_type.typbasetype END as base_typid,       pg_get_expr(pg_attrdef.adbin, "
    L"pg_class.oid) as default, pg_attribute.attidentity, pg_attribute.attgenerated, format_type(CASE WHEN "
    L"real_type.typtype = 'd' THEN "
    L"real_type.typbasetype ELSE pg_attribute.atttypid END, NULL) as type_name FROM       pg_class JOIN pg_namespace "
    L"ON (pg_class.relnamespace = pg_namespace.oid) "
    L"\t  JOIN pg_attribute ON (pg_attribute.attrelid = pg_class.oid)       LEFT JOIN pg_type as real_type "
    L"ON(real_type.oid=pg_attribute.atttypid)       LEFT JOIN pg_attrdef  ON (pg_class.oid = pg_attrdef.adrelid AND "
    L"pg_attribute.attnum=pg_attrdef.adnum) WHERE ";
// Closing of the column query. It keeps only relations of kind 'r', 'v', 'p' or 'm', and only
// columns with a positive number that are not dropped. Rows come back in column order, so tests
// can read the columns by position.
inline const std::wstring s_sColumnsEnd =
    L" AND (pg_class.relkind='r' OR pg_class.relkind='v' OR pg_class.relkind='p' OR pg_class.relkind='m') AND "
    L"pg_attribute.attnum>0 AND "
    L"pg_attribute.attisdropped=false ORDER BY pg_attribute.attnum";
// Opening of the index query, ending in "WHERE " so that the caller's condition on the table and
// namespace follows it directly.
inline const std::wstring s_sIndexStart =
    L"SELECT pg_class2.relname AS IndexName, pg_index.indisunique, pg_index.indisprimary, pg_index.indnatts, "
    L"pg_index.indkey, pg_index.indpred IS NOT NULL AS partial FROM pg_index LEFT JOIN pg_class AS pg_class1 ON "
    L"(pg_index.indrelid = pg_class1.oid) LEFT JOIN "
    L"pg_class AS pg_class2 ON (pg_index.indexrelid = pg_class2.oid) LEFT JOIN pg_namespace ON "
    L"(pg_class1.relnamespace = pg_namespace.oid) WHERE ";

}  // namespace pgtest
