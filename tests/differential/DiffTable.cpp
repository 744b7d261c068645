// The tables of the randomized differential test: shapes people have (serial keys, text keys in
// three collations, microsecond and zoned date-time keys, composite keys, a nullable unique column,
// a keyless table with twin rows, inheritance, partitions, an updatable view, server-made values,
// char(n) and varchar(n) texts of characters of every plane, NULL groups of indexed items and
// composite keys, indexed items of a few values each held by many rows, one with NULLs; names of
// capitals, dots, quotes and accents over a key of a text and a zoned instant).
// Fills are deterministic functions of the row number and the seed's parameter, so that a seed
// gives the same rows every time and a script can make them again.
#include "tests/differential/DiffTable.h"

#include <algorithm>

namespace difftest {

namespace {

stDiffColumn Col(const std::string& sName, EColumn e, const std::string& sType, bool bNullable = true) {
    stDiffColumn st;
    st.sName = sName;
    st.eKind = e;
    st.sSqlType = sType;
    st.bNullable = bNullable;
    return st;
}

stDiffColumn Key(stDiffColumn st) {
    st.bKey = true;
    st.bNullable = false;
    return st;
}

stDiffColumn Server(stDiffColumn st, bool bComputed = false) {
    st.bServerValue = true;
    st.bComputed = bComputed;
    return st;
}

// A text of characters of every plane, of a declared length (0: none).
stDiffColumn Planes(stDiffColumn st, int nChars) {
    st.bEveryPlane = true;
    st.nChars = nChars;
    return st;
}

// A fill's text of 1 + (g + k) % n characters of every plane (the alphabet of
// CDiffGenerator::_sPlanesWord, in SQL): each character from the row number, the seed's parameter
// and its place.
std::string sPlanesFill(const std::string& sMaxChars, int k) {
    return "(SELECT string_agg(substr('aZ0 %_éÿΩ中文가😀𝄞𠀋🎉', 1 + (g * 31 + {S} * 17 + i * (g % 7 + " +
           std::to_string(k + 3) + ")) % 16, 1), '' ORDER BY i) FROM generate_series(1, 1 + (g + " + std::to_string(k) +
           ") % " + sMaxChars + ") i)";
}

stDiffItem Item(const std::string& sName, std::vector<std::string> asColumns, bool bUnique) {
    return stDiffItem{sName, std::move(asColumns), bUnique};
}

// A table made by its statements and removed with DROP TABLE.
stDiffTable Table(const std::string& sKind, std::vector<stDiffColumn> aColumns, std::vector<stDiffItem> aItems,
                  std::vector<std::string> asTieBreak, std::vector<std::string> asCreate,
                  std::vector<std::string> asFill) {
    stDiffTable st;
    st.sKind = sKind;
    st.aColumns = std::move(aColumns);
    st.aItems = std::move(aItems);
    st.asTieBreak = std::move(asTieBreak);
    st.asCreate = std::move(asCreate);
    st.asFill = std::move(asFill);
    st.asDrop = {"DROP TABLE IF EXISTS {T} CASCADE"};
    return st;
}

std::vector<stDiffTable> aMakeTables() {
    std::vector<stDiffTable> a;
    const std::string sDropTable = "DROP TABLE IF EXISTS {T} CASCADE";

    {
        stDiffTable st =
            Table("serial",
                  {Server(Key(Col("id", EColumn::Int4, "int"))), Col("name", EColumn::Text, "text"),
                   Col("amount", EColumn::Money, "numeric(10,2)"), Col("flag", EColumn::Bool, "boolean"),
                   Col("created", EColumn::Timestamp, "timestamp(3)"), Col("note", EColumn::Text, "varchar(40)")},
                  {Item("id", {"id"}, true), Item("name", {"name"}, false), Item("amount", {"amount"}, false),
                   Item("created", {"created"}, false)},
                  {"id"},
                  {"CREATE TABLE {T} (id serial PRIMARY KEY, name text, amount numeric(10,2), flag boolean, "
                   "created timestamp(3), note varchar(40))"},
                  {"INSERT INTO {T} (name, amount, flag, created, note) SELECT CASE WHEN g % 11 = 0 THEN NULL ELSE "
                   "dx_word(g, {S}, 1 + g % 3) END, CASE WHEN g % 13 = 0 THEN NULL ELSE ((g * 37 + {S}) % 2000 - 500) "
                   "/ 100.0 END, CASE WHEN g % 17 = 0 THEN NULL ELSE (g + {S}) % 3 = 0 END, timestamp "
                   "'2024-02-28 23:59:59.5' + ((g * 7919 + {S}) % 300) * interval '1 minute' + (g % 7) * interval "
                   "'1 millisecond', CASE WHEN g % 5 = 0 THEN NULL ELSE 'note ' || (g % 9) END FROM "
                   "generate_series(1, {N}) g"});
        st.sIdentity = "id";
        a.push_back(st);
    }
    // Text keys: the database's collation, the bytes' order, and a linguistic one (case and
    // punctuation ordered apart from the letters, so that a prefix's rows need not follow each other),
    // with an index of its keys by their bytes.
    for (const auto& [sKind, sCollate] : std::vector<std::pair<std::string, std::string>>{
             {"text_db", ""}, {"text_c", " COLLATE \"C\""}, {"text_icu", " COLLATE \"en-US-x-icu\""}}) {
        stDiffTable st =
            Table(sKind,
                  {Key(Col("k", EColumn::Text, "text" + sCollate)), Col("v", EColumn::Int4, "int"),
                   Col("w", EColumn::Text, "text")},
                  {Item("k", {"k"}, true), Item("v", {"v"}, false)}, {"k"},
                  {"CREATE TABLE {T} (k text" + sCollate + " PRIMARY KEY, v int, w text)"},
                  {"INSERT INTO {T} (k, v, w) SELECT dx_word(g, {S}, 1 + g % 4) || CASE WHEN g % 3 = 0 THEN '' "
                   "ELSE (g % 97)::text END, CASE WHEN g % 10 = 0 THEN NULL ELSE (g * 7 + {S}) % 30 END, "
                   "dx_word(g + 5, {S}, 2) FROM generate_series(1, {N}) g ON CONFLICT DO NOTHING"});
        // The linguistic key's prefixes found by their bytes: a prefix sought is bounded by its least
        // and greatest key.
        if (sKind == "text_icu") st.asCreate.push_back("CREATE INDEX {T}_k_bytes ON {T} (k text_pattern_ops)");
        a.push_back(st);
    }
    {
        // clock_timestamp() puts several rows in a millisecond: about four here, a microsecond
        // value each, from a seeded series so that a seed gives the same instants again.
        stDiffTable st =
            Table("ts6",
                  {Key(Col("ts", EColumn::Timestamp, "timestamp(6)")), Col("n", EColumn::Int4, "int"),
                   Col("note", EColumn::Text, "text")},
                  {Item("ts", {"ts"}, true), Item("n", {"n"}, false)}, {"ts"},
                  {"CREATE TABLE {T} (ts timestamp(6) PRIMARY KEY, n int, note text)"},
                  {"INSERT INTO {T} (ts, n, note) SELECT timestamp '2024-03-01 10:00:00' + (g * 250 + (g * 7919 + "
                   "{S}) % 200) * interval '1 microsecond', (g * 13 + {S}) % 40, dx_word(g, {S}, 2) FROM "
                   "generate_series(1, {N}) g"});
        st.bOtherClient = false;
        a.push_back(st);
    }
    {
        // Across the autumn change of Europe/Paris (the test's sessions run in that zone): local
        // times from 02:00 to 03:00 occur twice.
        stDiffTable st =
            Table("tstz", {Key(Col("ts", EColumn::TimestampTz, "timestamptz")), Col("n", EColumn::Int4, "int")},
                  {Item("ts", {"ts"}, true), Item("n", {"n"}, false)}, {"ts"},
                  {"CREATE TABLE {T} (ts timestamptz PRIMARY KEY, n int)"},
                  {"INSERT INTO {T} (ts, n) SELECT timestamptz '2024-10-26 23:00:00+00' + (g * 53 + (g * 7919 + "
                   "{S}) % 40) * interval '1 second' + ((g * 31 + {S}) % 1000000) * interval '1 microsecond', "
                   "(g * 11 + {S}) % 25 FROM generate_series(1, {N}) g"});
        st.bOtherClient = false;
        st.bDaylightSaving = true;
        st.nMaxRows = 300;
        a.push_back(st);
    }
    {
        stDiffTable st = Table(
            "cint",
            {Key(Col("order_id", EColumn::Int4, "int")), Key(Col("line_no", EColumn::Int4, "int")),
             Col("qty", EColumn::Int4, "int")},
            {Item("dx_cint_pkey", {"order_id", "line_no"}, true), Item("qty", {"qty"}, false)}, {"order_id", "line_no"},
            {"CREATE TABLE {T} (order_id int, line_no int, qty int, CONSTRAINT {T}_pkey PRIMARY KEY "
             "(order_id, line_no))"},
            {"INSERT INTO {T} SELECT (g - 1) / 4 * 2 + 1, (g - 1) % 4 * 2 + 1, (g * 7 + {S}) % 20 FROM "
             "generate_series(1, {N}) g"});
        a.push_back(st);
    }
    {
        stDiffTable st =
            Table("ctext",
                  {Key(Col("a", EColumn::Text, "text")), Key(Col("b", EColumn::Int4, "int")),
                   Key(Col("c", EColumn::Text, "text")), Col("v", EColumn::Int4, "int")},
                  {Item("dx_ctext_pkey", {"a", "b", "c"}, true), Item("v", {"v"}, false)}, {"a", "b", "c"},
                  {"CREATE TABLE {T} (a text, b int, c text, v int, CONSTRAINT {T}_pkey PRIMARY KEY (a, b, c))"},
                  {"INSERT INTO {T} SELECT dx_word((g - 1) / 6, {S}, 2), g % 3, dx_word(g, {S}, 1 + g % 2) || "
                   "(g % 5)::text, (g * 3 + {S}) % 50 FROM generate_series(1, {N}) g ON CONFLICT DO NOTHING"});
        a.push_back(st);
    }
    {
        // Three rows an instant (n 0, 2, 4), two or three instants a millisecond.
        stDiffTable st =
            Table("cts",
                  {Key(Col("ts", EColumn::Timestamp, "timestamp(6)")), Key(Col("n", EColumn::Int4, "int")),
                   Col("v", EColumn::Text, "text")},
                  {Item("dx_cts_pkey", {"ts", "n"}, true), Item("v", {"v"}, false)}, {"ts", "n"},
                  {"CREATE TABLE {T} (ts timestamp(6), n int, v text, CONSTRAINT {T}_pkey PRIMARY KEY (ts, n))"},
                  {"INSERT INTO {T} SELECT timestamp '2024-03-01 10:00:00' + ((g - 1) / 3 * 400 + ((g - 1) / 3 * "
                   "7919 + {S}) % 300) * interval '1 microsecond', (g - 1) % 3 * 2, dx_word(g, {S}, 2) FROM "
                   "generate_series(1, {N}) g"});
        st.bOtherClient = false;
        a.push_back(st);
    }
    {
        stDiffTable st = Table("nullu",
                               {Server(Key(Col("id", EColumn::Int4, "int"))), Col("u", EColumn::Int4, "int"),
                                Col("v", EColumn::Text, "text")},
                               {Item("u", {"u"}, false), Item("id", {"id"}, true)}, {"id"},
                               {"CREATE TABLE {T} (id serial PRIMARY KEY, u int UNIQUE, v text)"},
                               {"INSERT INTO {T} (u, v) SELECT CASE WHEN g % 3 = 0 THEN NULL ELSE g * 2 + {S} % 2 END, "
                                "dx_word(g, {S}, 3) FROM generate_series(1, {N}) g"});
        st.sIdentity = "id";
        a.push_back(st);
    }
    {
        // Pairs of twin rows and all-NULL rows, and rows equal but for a text without a length (a
        // memo), which orders them all the same.
        stDiffTable st = Table(
            "keyless",
            {Col("a", EColumn::Int4, "int"), Col("b", EColumn::Text, "varchar(12)"), Col("c", EColumn::Text, "text")},
            {Item("a", {"a"}, false), Item("b", {"b"}, false)}, {"a", "b", "c"},
            {"CREATE TABLE {T} (a int, b varchar(12), c text)"},
            {"INSERT INTO {T} SELECT CASE WHEN g % 9 < 2 THEN NULL ELSE g / 2 % 15 END, CASE WHEN g % 9 < 2 "
             "THEN NULL ELSE 'w' || (g / 2 * 7 + {S}) % 6 END, CASE WHEN g % 9 < 2 THEN NULL ELSE 'c' || g / "
             "2 % 4 END FROM generate_series(1, {N}) g"});
        st.bKeyless = true;
        st.bOtherClient = false;
        st.nMinRows = 40;
        st.nMaxRows = 120;
        a.push_back(st);
    }
    {
        // The child's rows are read through the parent; a key the parent's rows and the child's
        // hold both is ordered by the table the row is in (the parent made first, its oid the
        // lower), mirror and table alike.
        stDiffTable st = Table(
            "inherit",
            {Key(Col("id", EColumn::Int4, "int")), Col("v", EColumn::Text, "text"), Col("w", EColumn::Int4, "int")},
            {Item("id", {"id"}, true), Item("v", {"v"}, false)}, {"id", "tableoid"},
            {"CREATE TABLE {T} (id int PRIMARY KEY, v text, w int)", "CREATE TABLE {T}_child (x text) INHERITS ({T})"},
            {"INSERT INTO {T} (id, v, w) SELECT g * 2 - 1, dx_word(g, {S}, 2), g % 10 FROM "
             "generate_series(1, {N} / 2) g",
             "INSERT INTO {T}_child (id, v, w, x) SELECT g * 2, dx_word(g + 3, {S}, 2), g % 7, 'child' FROM "
             "generate_series(1, {N} / 2) g"});
        st.bChildRows = true;
        // A parent's VACUUM leaves its children alone.
        st.sVacuum = "VACUUM FULL {T}, {T}_child";
        a.push_back(st);
    }
    {
        stDiffTable st = Table(
            "part",
            {Key(Col("id", EColumn::Int4, "int")), Col("grp", EColumn::Int4, "int"), Col("v", EColumn::Text, "text")},
            {Item("id", {"id"}, true), Item("grp", {"grp"}, false)}, {"id"},
            {"CREATE TABLE {T} (id int, grp int, v text, PRIMARY KEY (id)) PARTITION BY RANGE (id)",
             "CREATE TABLE {T}_p1 PARTITION OF {T} FOR VALUES FROM (MINVALUE) TO (100)",
             "CREATE TABLE {T}_p2 PARTITION OF {T} FOR VALUES FROM (100) TO (250)",
             "CREATE TABLE {T}_p3 PARTITION OF {T} FOR VALUES FROM (250) TO (MAXVALUE)",
             // Its groups read by blocks kept to a value, no index of the item and the key.
             "CREATE INDEX {T}_grp ON {T} (grp)"},
            {"INSERT INTO {T} SELECT g * 2, (g * 5 + {S}) % 12, dx_word(g, {S}, 2) FROM "
             "generate_series(1, {N}) g"});
        a.push_back(st);
    }
    {
        // A view has no key the catalogue tells: its rows are ordered by every column that is no
        // memo.
        stDiffTable st = Table("view",
                               {Key(Col("id", EColumn::Int4, "int")), Col("name", EColumn::Text, "text"),
                                Col("qty", EColumn::Int4, "int")},
                               {Item("id", {"id"}, true), Item("name", {"name"}, false)}, {"id", "qty"},
                               {"CREATE TABLE {T}_base (id int PRIMARY KEY, name text, qty int)",
                                "CREATE VIEW {T} AS SELECT id, name, qty FROM {T}_base"},
                               {"INSERT INTO {T}_base SELECT g * 3, dx_word(g, {S}, 2), (g * 7 + {S}) % 9 FROM "
                                "generate_series(1, {N}) g"});
        st.asDrop = {"DROP VIEW IF EXISTS {T}", "DROP TABLE IF EXISTS {T}_base"};
        st.sVacuum = "VACUUM FULL {T}_base";
        st.bDesignatedByValues = true;
        a.push_back(st);
    }
    {
        stDiffTable st =
            Table("rich",
                  {Server(Key(Col("id", EColumn::Int4, "int"))), Col("name", EColumn::Text, "text", false),
                   Server(Col("upper_name", EColumn::Text, "text"), true), Col("qty", EColumn::Int4, "int"),
                   Server(Col("total", EColumn::Int4, "int"), true), Col("note", EColumn::Text, "varchar(30)")},
                  {Item("id", {"id"}, true), Item("upper_name", {"upper_name"}, false)}, {"id"},
                  {"CREATE TABLE {T} (id int GENERATED ALWAYS AS IDENTITY PRIMARY KEY, name text NOT NULL "
                   "DEFAULT 'unnamed', upper_name text, qty int DEFAULT 1 CONSTRAINT {T}_qty CHECK (qty > -100000), "
                   "total int GENERATED ALWAYS AS (qty * "
                   "10) STORED, note varchar(30) DEFAULT 'n/a')",
                   "CREATE FUNCTION {T}_upper() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN NEW.upper_name := "
                   "upper(NEW.name); RETURN NEW; END$$",
                   "CREATE TRIGGER {T}_upper BEFORE INSERT OR UPDATE ON {T} FOR EACH ROW EXECUTE FUNCTION "
                   "{T}_upper()"},
                  {"INSERT INTO {T} (name, qty, note) SELECT dx_word(g, {S}, 3), g % 6, CASE WHEN g % 4 = 0 THEN "
                   "NULL ELSE 'n' || g END FROM generate_series(1, {N}) g"});
        st.asDrop = {sDropTable, "DROP FUNCTION IF EXISTS {T}_upper()"};
        st.sIdentity = "id";
        a.push_back(st);
    }
    {
        // Texts of every plane, to the full declared length: a char(n) padded by the server, a
        // varchar(n) also sought and filtered as the first part of a composite key, a text without
        // a length, a char(1) of one character of any plane. (The key's other part is no unique column: a unique part
        // found by itself would stand for the whole key.)
        stDiffTable st = Table(
            "chars",
            {Key(Col("id", EColumn::Int4, "int")), Planes(Col("c", EColumn::Text, "char(3)"), 3),
             Planes(Col("v", EColumn::Text, "varchar(5)", false), 5), Col("n", EColumn::Int4, "int", false),
             Planes(Col("t", EColumn::Text, "text"), 0), Planes(Col("o", EColumn::Text, "char(1)"), 1)},
            {Item("id", {"id"}, true), Item("v", {"v"}, false), Item("c", {"c"}, false), Item("o", {"o"}, false),
             Item("dx_chars_vn", {"v", "n"}, true)},
            {"id"},
            {"CREATE TABLE {T} (id int PRIMARY KEY, c char(3), v varchar(5) NOT NULL DEFAULT 'Ω𝄞', n int NOT NULL "
             "DEFAULT 0, t text, o char(1), "
             "CONSTRAINT {T}_vn UNIQUE (v, n))"},
            {"INSERT INTO {T} SELECT g * 2, CASE WHEN g % 9 = 0 THEN NULL ELSE " + sPlanesFill("3", 0) + " END, " +
             sPlanesFill("5", 1) + ", g % 40, CASE WHEN g % 7 = 0 THEN NULL ELSE " + sPlanesFill("8", 2) +
             " END, CASE WHEN g % 5 = 0 THEN NULL ELSE " + sPlanesFill("1", 3) +
             " END FROM generate_series(1, {N}) g ON CONFLICT DO NOTHING"});
        a.push_back(st);
    }
    {
        // NULL groups an index bounds the browse apart from: an indexed non-unique item that holds
        // NULLs, a unique composite key with a nullable part (its NULL rows may be twins), and a
        // composite of the same columns led by that part. The browse reads one NULL group after
        // the other, and writes move rows from one to the other.
        stDiffTable st = Table(
            "nulls",
            {Key(Col("id", EColumn::Int4, "int")), Col("amount", EColumn::Int4, "int"),
             Col("a", EColumn::Int4, "int", false), Col("b", EColumn::Int4, "int"), Col("v", EColumn::Text, "text")},
            {Item("id", {"id"}, true), Item("amount", {"amount"}, false), Item("dx_nulls_ab", {"a", "b"}, false),
             Item("dx_nulls_ba", {"b", "a"}, false)},
            {"id"},
            {"CREATE TABLE {T} (id int PRIMARY KEY, amount int, a int NOT NULL DEFAULT 0, b int, v text)",
             "CREATE INDEX {T}_amount ON {T} (amount)", "CREATE UNIQUE INDEX {T}_ab ON {T} (a, b)",
             "CREATE INDEX {T}_ba ON {T} (b, a)"},
            {"INSERT INTO {T} SELECT g, CASE WHEN g % 4 = 0 THEN NULL ELSE (g * 7 + {S}) % 25 END, g / 3, CASE WHEN "
             "g % 5 = 0 THEN NULL ELSE g % 3 END, dx_word(g, {S}, 2) FROM generate_series(1, {N}) g"});
        a.push_back(st);
    }
    {
        // Indexed items of a few values each held by many rows, one NOT NULL, one whose NULLs are as
        // many as a value's rows: blocks keep to one value, the rows past it (and the NULLs past the
        // last value) read by blocks of their own.
        stDiffTable st =
            Table("groups",
                  {Key(Col("id", EColumn::Int4, "int")), Col("g", EColumn::Int4, "int", false),
                   Col("v", EColumn::Text, "text"), Col("h", EColumn::Int4, "int")},
                  {Item("id", {"id"}, true), Item("g", {"g"}, false), Item("h", {"h"}, false)}, {"id"},
                  {"CREATE TABLE {T} (id int PRIMARY KEY, g int NOT NULL DEFAULT 0, v text, h int)",
                   "CREATE INDEX {T}_g ON {T} (g)", "CREATE INDEX {T}_h ON {T} (h)"},
                  {"INSERT INTO {T} SELECT i, (i * 7 + {S}) % 3, dx_word(i, {S}, 2), CASE WHEN (i + {S}) % 4 = 0 THEN "
                   "NULL ELSE (i * 5 + {S}) % 3 END FROM generate_series(1, {N}) i"});
        a.push_back(st);
    }
    {
        // Names as people give them: a table's with a dot, a quote and accents, columns of capitals,
        // accents, a dot and quotes, and a key of a text and an instant with a zone across the autumn
        // change of Europe/Paris (local times from 02:00 to 03:00 occur twice). Every name reaches
        // the server as the one identifier it is, in reads, seeks, filters and writes alike.
        stDiffTable st = Table(
            "names",
            {Key(Col("\"Nom\"", EColumn::Text, "text")), Key(Col("\"À\"", EColumn::TimestampTz, "timestamptz")),
             Col("\"q.t\"", EColumn::Int4, "int"), Col("\"\"\"x\"\"\"", EColumn::Text, "text")},
            {Item("dx_Ré.g\"ion_clé", {"\"Nom\"", "\"À\""}, true), Item("q.t", {"\"q.t\""}, false),
             Item("\"x\"", {"\"\"\"x\"\"\""}, false)},
            {"\"Nom\"", "\"À\""},
            {"CREATE TABLE {T} (\"Nom\" text, \"À\" timestamptz, \"q.t\" int, \"\"\"x\"\"\" text, CONSTRAINT "
             "\"{U}_clé\" PRIMARY KEY (\"Nom\", \"À\"))",
             "CREATE INDEX \"{U}.q\" ON {T} (\"q.t\")"},
            {"INSERT INTO {T} SELECT dx_word((g - 1) / 5, {S}, 1 + g % 2), timestamptz '2024-10-26 23:30:00+00' + "
             "(g * 97 + (g * 7919 + {S}) % 30) * interval '1 second' + ((g * 31 + {S}) % 1000000) * interval "
             "'1 microsecond', CASE WHEN g % 9 = 0 THEN NULL ELSE (g * 7 + {S}) % 20 END, CASE WHEN g % 7 = 0 THEN "
             "NULL ELSE dx_word(g + 2, {S}, 2) END FROM generate_series(1, {N}) g ON CONFLICT DO NOTHING"});
        st.sQuotedName = "Ré.g\"ion";
        // (The phase's rule finds a row by what the host printed: a local time to the millisecond
        // names no one instant of this key.)
        st.bOtherClient = false;
        st.bDaylightSaving = true;
        st.nMaxRows = 300;
        a.push_back(st);
    }
    {
        // Rows the host cannot read among the others: a numeric of 51 digits now and then (the
        // host's decimal holds 38), which a trigger also writes wherever a row's w is 999, and dates
        // beyond the host's years, which it reads as its empty date and must never write back. A
        // key of a text and the identifier, whose text part is carried in at most 255 characters.
        stDiffTable st = Table(
            "big",
            {Key(Col("id", EColumn::Int4, "int")), Col("n", EColumn::Decimal, "numeric"),
             Col("v", EColumn::Text, "text", false), Col("d", EColumn::Date, "date"), Col("w", EColumn::Int4, "int")},
            {Item("id", {"id"}, true), Item("w", {"w"}, false), Item("dx_big_vi", {"v", "id"}, true)}, {"id"},
            {"CREATE TABLE {T} (id int PRIMARY KEY, n numeric, v text NOT NULL DEFAULT 'v', d date, w int, "
             "CONSTRAINT {T}_vi UNIQUE (v, id))",
             "CREATE INDEX {T}_w ON {T} (w)",
             // (w is read through the whole row: a session keeps the type a field had when the
             // function first ran, and refuses the row once another client switched the column's
             // type, where the row itself keeps its type.)
             "CREATE FUNCTION {T}_big() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN IF to_jsonb(NEW) ->> 'w' = "
             "'999' THEN NEW.n := 1e50; END IF; RETURN NEW; END$$",
             "CREATE TRIGGER {T}_big BEFORE INSERT OR UPDATE ON {T} FOR EACH ROW EXECUTE FUNCTION {T}_big()"},
            {"INSERT INTO {T} SELECT g, CASE WHEN (g * 7 + {S}) % 37 = 0 THEN 1e50 WHEN g % 6 = 0 THEN NULL ELSE "
             "((g * 37 + {S}) % 2000 - 500) / 100.0 END, dx_word(g, {S}, 1 + g % 3), CASE WHEN (g * 5 + {S}) % 19 = 0 "
             "THEN date '10000-01-01' + g WHEN (g * 5 + {S}) % 19 = 1 THEN date '0044-03-15 BC' WHEN g % 7 = 0 THEN "
             "NULL ELSE date '2024-01-01' + (g * 13 + {S}) % 400 END, (g * 11 + {S}) % 30 FROM "
             "generate_series(1, {N}) g"});
        st.asDrop = {sDropTable, "DROP FUNCTION IF EXISTS {T}_big()"};
        // (The phase reads the whole table through, which a row it cannot read stops.)
        st.bOtherClient = false;
        st.sUnheldTriggerColumn = "w";
        st.sUnheldTriggerValue = "999";
        st.bOffRotation = true;
        a.push_back(st);
    }
    return a;
}

}  // namespace

const stDiffColumn& stDiffTable::Column(const std::string& sName) const {
    return aColumns[static_cast<size_t>(nColumn(sName))];
}

int stDiffTable::nColumn(const std::string& sName) const {
    for (size_t n = 0; n < aColumns.size(); n++)
        if (aColumns[n].sName == sName) return static_cast<int>(n);
    return -1;
}

const stDiffItem* stDiffTable::pItem(const std::string& sName) const {
    for (const stDiffItem& st : aItems)
        if (st.sName == sName) return &st;
    return nullptr;
}

std::vector<std::string> stDiffTable::asOrder(const stDiffItem& stItem) const {
    std::vector<std::string> as = stItem.asColumns;
    for (const std::string& s : asTieBreak)
        if (std::find(as.begin(), as.end(), s) == as.end()) as.push_back(s);
    return as;
}

int stDiffTable::nColumnOfHostName(const std::string& sHostName) const {
    for (size_t n = 0; n < aColumns.size(); n++)
        if (g_sHostName(aColumns[n].sName) == sHostName) return static_cast<int>(n);
    return -1;
}

std::string stDiffTable::sUnheldCondition() const {
    std::string s;
    for (const stDiffColumn& st : aColumns)
        if (st.eKind == EColumn::Decimal)
            s += (s.empty() ? "" : " OR ") + ("(" + st.sName + " IS NOT NULL AND abs(" + st.sName + ") >= 1e38)");
    return s;
}

std::string stDiffTable::_sName(const std::string& sPrefix) const {
    if (sQuotedName.empty()) return sPrefix + sKind;
    std::string s = "\"" + sPrefix;
    for (char c : sQuotedName) s += c == '"' ? std::string("\"\"") : std::string(1, c);
    return s + "\"";
}

std::string g_sHostName(const std::string& sSqlName) {
    if (sSqlName.size() < 2 || sSqlName.front() != '"' || sSqlName.back() != '"') return sSqlName;
    std::string s;
    for (size_t n = 1; n + 1 < sSqlName.size(); n++) {
        s += sSqlName[n];
        if (sSqlName[n] == '"') n++;
    }
    return s;
}

std::vector<std::string> stDiffTable::asIdentity() const {
    std::vector<std::string> as;
    for (const stDiffColumn& st : aColumns)
        if (bKeyless || st.bKey) as.push_back(st.sName);
    // A parent's row and its child's may hold the same key: the write of one changes it alone.
    if (bChildRows) as.push_back(sChildMarker());
    return as;
}

const std::vector<stDiffTable>& g_aDiffTables() {
    static const std::vector<stDiffTable> s_a = aMakeTables();
    return s_a;
}

const std::string& g_sDiffWordFunction() {
    // A word of n characters from an alphabet of letters in both cases, accents, digits, blanks and
    // the characters LIKE and escapes treat apart.
    static const std::string s =
        "CREATE OR REPLACE FUNCTION dx_word(g int, s int, n int) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT "
        "string_agg(substr('abcABéÉe-_% 09~\\', 1 + (g * 31 + s * 17 + i * (g % 7 + 3)) % 16, 1), '' ORDER BY i) "
        "FROM generate_series(1, n) i $$";
    return s;
}

std::string g_sDiffInstantiate(const std::string& sTemplate, const std::string& sTable, int nRows, int nSeedParameter) {
    std::string s;
    for (size_t n = 0; n < sTemplate.size(); n++) {
        if (sTemplate[n] == '{' && n + 2 < sTemplate.size() && sTemplate[n + 2] == '}') {
            const char c = sTemplate[n + 1];
            if (c == 'U') {
                s += sTable.size() >= 2 && sTable.front() == '"' ? sTable.substr(1, sTable.size() - 2) : sTable;
                n += 2;
                continue;
            }
            if (c == 'T' || c == 'N' || c == 'S') {
                s += c == 'T' ? sTable : std::to_string(c == 'N' ? nRows : nSeedParameter);
                n += 2;
                continue;
            }
        }
        s += sTemplate[n];
    }
    return s;
}

}  // namespace difftest
