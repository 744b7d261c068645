// Browse, seek and filter requests on the fixture table: for each, the statement writes its SELECT
// (the search's and the filter's condition as the data access hands them over, the ORDER BY of the
// browse item completed to a unique order), the text is compared with the one the request must
// give, and then run on the test server, whose rows, in the order the host reads them, must be
// those the request means: the records equal to a key, those after or before it in the host's
// order (where NULL comes after every value), those inside a range.
#include <functional>
#include <string>
#include <vector>

#include "tests/sql/BrowseTestSupport.h"

using namespace browsetest;

namespace {

// The host's orders of the browse items (each ends with the unique id).
bool bById(const stRow& a, const stRow& b) {
    // Ids are the unique column here, so the comparison needs no tie-break.
    return a.nId < b.nId;
}
bool bByN(const stRow& a, const stRow& b) {
    // nCompareNullLast gives the sign of the comparison with NULL after every value; equal n falls
    // back on id so the order is total, e.g. (5, id 3) comes before (NULL, id 2).
    const int n = nCompareNullLast(a.n, b.n);
    return n != 0 ? n < 0 : a.nId < b.nId;
}
bool bByT(const stRow& a, const stRow& b) {
    const int n = nCompareNullLast(a.t, b.t);
    return n != 0 ? n < 0 : a.nId < b.nId;
}
bool bByDt(const stRow& a, const stRow& b) {
    const int n = nCompareNullLast(a.dt, b.dt);
    return n != 0 ? n < 0 : a.nId < b.nId;
}
bool bByKK(const stRow& a, const stRow& b) {
    // Unlike the other orders, k1 then k2 with no id, matching the expected ORDER BY "k1","k2";
    // std::optional's operators put an empty k1 before every value.
    return a.sK1 != b.sK1 ? a.sK1 < b.sK1 : a.nK2 < b.nK2;
}
bool bStartsWith(const std::optional<std::string>& s, const std::string& sPrefix) {
    // An empty value starts with nothing; compare on the first sPrefix.size() characters fails for
    // a shorter value, so "a" does not start with "ab".
    return s && s->compare(0, sPrefix.size(), sPrefix) == 0;
}
// The rows after (or before) a row in an order.
std::function<bool(const stRow&)> fnAfter(int nId, bool (*fnLess)(const stRow&, const stRow&)) {
    // Finds the row whose id is nId by scanning the fixture's rows, the last match winning; that
    // row must exist. The returned predicate keeps the rows strictly after it in fnLess, e.g.
    // fnAfter(3, bByN) on the row (n 5, id 3) keeps n above 5, n equal to 5 with id above 3, and
    // every NULL n. The captured pointer refers into Rows(), so that storage must outlive the
    // predicate.
    const stRow* pst = nullptr;
    for (const stRow& st : Rows())
        if (st.nId == nId) pst = &st;
    return [=](const stRow& st) { return fnLess(*pst, st); };
}
std::function<bool(const stRow&)> fnBefore(int nId, bool (*fnLess)(const stRow&, const stRow&)) {
    // Mirror of fnAfter: the predicate keeps the rows strictly before the row with id nId in
    // fnLess, so with bByN a NULL n is never before a row whose n is set.
    const stRow* pst = nullptr;
    for (const stRow& st : Rows())
        if (st.nId == nId) pst = &st;
    return [=](const stRow& st) { return fnLess(st, *pst); };
}

// A composite value of (k1, k2) as the host gives it: k1 on its 10 bytes, then k2's 4 bytes.
CAny clKey(const std::string& sK1, int nK2) {
    // resize pads k1 with zero bytes to 10 bytes, or cuts it there, so k2 always starts at byte
    // 10: ("b", 2) gives 'b', nine zeros, then the 4 bytes of 2 in the machine's byte order, 14
    // bytes in all.
    std::string s = sK1;
    s.resize(10, '\0');
    s.append(reinterpret_cast<const char*>(&nK2), 4);
    CAny cl;
    cl.SetBIN(reinterpret_cast<const unsigned char*>(s.data()), s.size());
    return cl;
}
// Raw bytes with no padding, used as a prefix of the composite key's first part in a non-exact
// search.
CAny clBytes(const std::string& s) {
    CAny cl;
    cl.SetBIN(reinterpret_cast<const unsigned char*>(s.data()), s.size());
    return cl;
}
CAny clInt(std::optional<int> n) {
    CAny cl;
    // A NULL still holds 0 as its value, with the null flag set on top.
    cl.SetI4(n.value_or(0));
    if (!n) cl.SetNull(1);
    return cl;
}
// A fixed 8-bit text (its last character 255 marks the largest value of the type).
CAny clFixedText(unsigned short nType, const std::string& s) {
    CAny cl;
    // The type is set first, then the bytes are stored with their exact length, so the closing 255
    // stays part of the value.
    cl.__SetType(nType, 0);
    cl.pclGetValeur()->SetValue(s.c_str(), s.size());
    return cl;
}
CAny clText(const char* psz) {
    CAny cl;
    SetDSTRA(&cl, psz);
    return cl;
}

}  // namespace

class BrowseRequestsTest : public BrowseTest {
protected:
    void SetUp() override {
        BrowseTest::SetUp();
        // Both are built on the fixture's error object and connection; each AddRef is balanced by
        // nRelease in TearDown.
        m_pclSearch = new CNARecherche(m_pclError, m_pclCnx);
        m_pclSearch->AddRef();
        m_pclFilter = new CNAFilter(m_pclError, m_pclCnx);
        m_pclFilter->AddRef();
    }
    void TearDown() override {
        // Released before the base class tears down the fixture they were built on.
        m_pclSearch->nRelease();
        m_pclFilter->nRelease();
        BrowseTest::TearDown();
    }

    // What the data access hands the statement for a request: a search and a filter, either unset.
    void Reset() {
        // Clearing both objects and detaching them from the statement keeps one request's search
        // or filter from reaching the next; a request that sets only one leaves the other unset.
        m_pclSearch->__Init();
        m_pclFilter->__Init();
        m_pclStatement->_SetRecherche(nullptr);
        m_pclStatement->_SetFilter(static_cast<CNAFilter*>(nullptr));
    }
    void Seek(const wchar_t* pszItem, const CAny& clValue, bool bExact) {
        // bExact true asks for equality, false for a generic search such as a prefix or a partial
        // date; the search is attached only once it has been set.
        ASSERT_TRUE(m_pclSearch->bSetRecherche(m_pclRecord, piItem(pszItem), &clValue, NA_PARSE_FIRST, bExact, 0));
        m_pclStatement->_SetRecherche(m_pclSearch);
    }
    void SeekCurrentRow(const wchar_t* pszItem, int nId) {
        // The search is built from the item's value in the current row, so the row must be made
        // current first.
        SetCurrentRow(nId);
        ASSERT_TRUE(m_pclSearch->bRechercheEnreg(m_pclRecord, piItem(pszItem), NA_PARSE_NEXT, 0, nullptr));
        m_pclStatement->_SetRecherche(m_pclSearch);
    }
    // Past the equal records: forward (0) or backward (1).
    void Continue(unsigned nDirection) { ASSERT_TRUE(m_pclSearch->bSetContinueParcours(nDirection)); }
    void Filter(const wchar_t* pszItem, const CAny* pclLow, int bLowIn, const CAny* pclHigh, int bHighIn) {
        // A null bound pointer leaves that side open; bLowIn and bHighIn at 1 include the bound.
        // The filter is activated before the statement is given it.
        ASSERT_TRUE(
            m_pclFilter->bSetFilter(m_pclRecord, piItem(pszItem), pclLow, bLowIn, pclHigh, bHighIn, nullptr, 0));
        m_pclFilter->ActivateFilter(1);
        m_pclStatement->_SetFilter(m_pclFilter);
    }

    CNARecherche* m_pclSearch = nullptr;
    CNAFilter* m_pclFilter = nullptr;
};

TEST_F(BrowseRequestsTest, RequestsReadWhatTheyMean) {
    KX_REQUIRE_PG_SERVER();
    CBrowseTable clPg;
    ASSERT_TRUE(clPg.bOpen()) << clPg.sError();

    // clNull is a NULL integer, which the host otherwise holds as 0.
    const CAny clFive = clInt(5), clTen = clInt(10), clNull = clInt(std::nullopt);
    struct Request {
        const char* pszName;
        std::function<void()> fnSet;
        const wchar_t* pszItem;
        // 1 browses forward, 0 backward.
        int bAscending;
        std::wstring sWhereAndOrder;  // what follows the select list
        // The rows the request means, taken from the fixture rows.
        std::function<bool(const stRow&)> fnKeep;
        // The host's order for the browse item, used to sort the expected rows.
        bool (*fnLess)(const stRow&, const stRow&);
    };
    auto All = [](const stRow&) { return true; };
    const std::vector<Request> tab = {
        {"whole table by id", [] {}, L"id", 1, L" ORDER BY \"id\"", All, bById},
        {"whole table by id, backward", [] {}, L"id", 0, L" ORDER BY \"id\" DESC", All, bById},
        {"whole table by n, NULL last", [] {}, L"n", 1, L" ORDER BY \"n\",\"id\"", All, bByN},
        {"whole table by n, backward: NULL first", [] {}, L"n", 0, L" ORDER BY \"n\" DESC,\"id\" DESC", All, bByN},
        {"n equal to 5", [&] { Seek(L"n", clFive, true); }, L"n", 1, L" WHERE \"n\"=5 ORDER BY \"n\",\"id\"",
         [](const stRow& st) { return st.n == 5; }, bByN},
        {"past n equal to 5, forward: greater values then NULL",
         [&] {
             // Past the equal records going forward, NULL is kept because it comes after every
             // value.
             Seek(L"n", clFive, true);
             Continue(0);
         },
         L"n", 1, L" WHERE (\"n\">5 OR \"n\" IS NULL) ORDER BY \"n\",\"id\"",
         [](const stRow& st) { return nCompareNullLast(st.n, std::optional<int>(5)) > 0; }, bByN},
        {"before n equal to 5, backward",
         [&] {
             // Going backward, NULL is left out: it sorts after 5, not before it.
             Seek(L"n", clFive, true);
             Continue(1);
         },
         L"n", 0, L" WHERE \"n\"<5 ORDER BY \"n\" DESC,\"id\" DESC",
         [](const stRow& st) { return nCompareNullLast(st.n, std::optional<int>(5)) < 0; }, bByN},
        {"next after the row (5, id 3)",
         [&] {
             // Row id 3 has n 5, so the row comparison (n, id) > (5, 3) takes the later rows with
             // n 5, and the NULL rows are added apart since the comparison leaves them out.
             SeekCurrentRow(L"n", 3);
             Continue(0);
         },
         L"n", 1, L" WHERE (\"n\",\"id\")>(5 ,3 ) OR \"n\" IS NULL ORDER BY \"n\",\"id\"", fnAfter(3, bByN), bByN},
        {"previous before the row (5, id 3)",
         [&] {
             SeekCurrentRow(L"n", 3);
             Continue(1);
         },
         L"n", 0, L" WHERE (\"n\",\"id\")<(5 ,3 ) ORDER BY \"n\" DESC,\"id\" DESC", fnBefore(3, bByN), bByN},
        {"next after a row whose n is NULL (id 2)",
         [&] {
             // Every row after a NULL n has a NULL n too, so only a larger id is needed and the
             // order falls to id alone.
             SeekCurrentRow(L"n", 2);
             Continue(0);
         },
         L"n", 1, L" WHERE \"n\" IS NULL AND \"id\">2 ORDER BY \"id\"", fnAfter(2, bByN), bByN},
        {"previous before a row whose n is NULL (id 6)",
         [&] {
             // Before a NULL row comes every row with a value, then the NULL rows with a smaller
             // id.
             SeekCurrentRow(L"n", 6);
             Continue(1);
         },
         L"n", 0, L" WHERE \"n\" IS NOT NULL OR \"n\" IS NULL AND \"id\"<6 ORDER BY \"n\" DESC,\"id\" DESC",
         fnBefore(6, bByN), bByN},
        {"n equal to NULL", [&] { Seek(L"n", clNull, true); }, L"n", 1, L" WHERE \"n\" IS NULL ORDER BY \"id\"",
         [](const stRow& st) { return !st.n; }, bByN},
        {"past n equal to NULL: nothing comes after NULL",
         [&] {
             // Nothing follows NULL, so the condition is always false while the ORDER BY stays.
             Seek(L"n", clNull, true);
             Continue(0);
         },
         L"n", 1, L" WHERE 0=1 ORDER BY \"n\",\"id\"", [](const stRow&) { return false; }, bByN},
        {"two-part key equal to (b, 2)", [&] { Seek(L"kk", clKey("b", 2), true); }, L"kk", 1,
         L" WHERE \"k1\"='b' AND \"k2\"=2 ORDER BY \"k1\",\"k2\"",
         [](const stRow& st) { return st.sK1 == "b" && st.nK2 == 2; }, bByKK},
        {"two-part key past (b, 2), forward",
         [&] {
             // The composite value is split back into its two columns and compared as one tuple.
             Seek(L"kk", clKey("b", 2), true);
             Continue(0);
         },
         L"kk", 1, L" WHERE (\"k1\",\"k2\")>('b' ,2 ) ORDER BY \"k1\",\"k2\"",
         [](const stRow& st) { return st.sK1 > "b" || (st.sK1 == "b" && st.nK2 > 2); }, bByKK},
        {"two-part key before (b, 2), backward",
         [&] {
             Seek(L"kk", clKey("b", 2), true);
             Continue(1);
         },
         L"kk", 0, L" WHERE (\"k1\",\"k2\")<('b' ,2 ) ORDER BY \"k1\" DESC,\"k2\" DESC",
         [](const stRow& st) { return st.sK1 < "b" || (st.sK1 == "b" && st.nK2 < 2); }, bByKK},
        {"two-part key given the prefix ab of its first part", [&] { Seek(L"kk", clBytes("ab"), false); }, L"kk", 1,
         L" WHERE \"k1\" LIKE 'ab%' ORDER BY \"k1\",\"k2\"", [](const stRow& st) { return bStartsWith(st.sK1, "ab"); },
         bByKK},
        {"two-part key past the prefix ab, forward",
         [&] {
             // 'ab' itself and values like 'abc' are greater than 'ab' but still begin with it, so
             // the prefix group is excluded apart from the comparison.
             Seek(L"kk", clBytes("ab"), false);
             Continue(0);
         },
         L"kk", 1, L" WHERE \"k1\">'ab' AND \"k1\" NOT LIKE 'ab%' ORDER BY \"k1\",\"k2\"",
         [](const stRow& st) { return st.sK1 > "ab" && !bStartsWith(st.sK1, "ab"); }, bByKK},
        {"two-part key before the prefix ab, backward",
         [&] {
             // Every value beginning with ab is at least 'ab', so a plain comparison is enough
             // backward.
             Seek(L"kk", clBytes("ab"), false);
             Continue(1);
         },
         L"kk", 0, L" WHERE \"k1\"<'ab' ORDER BY \"k1\" DESC,\"k2\" DESC",
         [](const stRow& st) { return st.sK1 < "ab"; }, bByKK},
        {"t beginning with ab", [&] { Seek(L"t", clText("ab"), false); }, L"t", 1,
         L" WHERE \"t\" LIKE 'ab%' ORDER BY \"t\",\"id\"", [](const stRow& st) { return bStartsWith(st.t, "ab"); },
         bByT},
        {"t past the values beginning with ab, forward: NULL last",
         [&] {
             // Both parts admit NULL, which comes after every text; e.g. 'abz' is dropped, while
             // 'ac' and NULL are kept.
             Seek(L"t", clText("ab"), false);
             Continue(0);
         },
         L"t", 1,
         L" WHERE (\"t\" NOT LIKE 'ab%' OR \"t\" IS NULL) AND (\"t\">'ab' OR \"t\" IS NULL) ORDER BY \"t\",\"id\"",
         [](const stRow& st) { return !st.t || (*st.t > "ab" && !bStartsWith(st.t, "ab")); }, bByT},
        {"t beginning with a_ (the underscore is not a wildcard)", [&] { Seek(L"t", clText("a_"), false); }, L"t", 1,
         L" WHERE \"t\" LIKE 'a\\_%' ESCAPE '\\' ORDER BY \"t\",\"id\"",
         [](const stRow& st) { return bStartsWith(st.t, "a_"); }, bByT},
        {"dt in the year 2023",
         [&] {
             // A date given as a year only; the non-exact search turns it into the half-open range
             // of that year.
             CAny cl;
             cl.SetDATEA("2023");
             Seek(L"dt", cl, false);
         },
         L"dt", 1, L" WHERE \"dt\">='2023-01-01' AND \"dt\"<'2024-01-01' ORDER BY \"dt\",\"id\"",
         [](const stRow& st) { return bStartsWith(st.dt, "2023"); }, bByDt},
        {"dt past the year 2023, forward",
         [&] {
             // Past the year going forward starts at the next year's first day and keeps NULL.
             CAny cl;
             cl.SetDATEA("2023");
             Seek(L"dt", cl, false);
             Continue(0);
         },
         L"dt", 1, L" WHERE (\"dt\">='2024-01-01' OR \"dt\" IS NULL) ORDER BY \"dt\",\"id\"",
         [](const stRow& st) { return !st.dt || *st.dt >= "20240101"; }, bByDt},
        {"dt before the year 2023, backward",
         [&] {
             // Before the year going backward leaves out NULL, which sorts last.
             CAny cl;
             cl.SetDATEA("2023");
             Seek(L"dt", cl, false);
             Continue(1);
         },
         L"dt", 0, L" WHERE \"dt\"<'2023-01-01' ORDER BY \"dt\" DESC,\"id\" DESC",
         [](const stRow& st) { return st.dt && *st.dt < "20230101"; }, bByDt},
        {"filter n from 5 to 10", [&] { Filter(L"n", &clFive, 1, &clTen, 1); }, L"n", 1,
         L" WHERE \"n\">=5 AND \"n\"<=10 ORDER BY \"n\",\"id\"",
         [](const stRow& st) { return st.n && *st.n >= 5 && *st.n <= 10; }, bByN},
        {"filter n between 5 and 10 excluded", [&] { Filter(L"n", &clFive, 0, &clTen, 0); }, L"n", 1,
         L" WHERE \"n\">5 AND \"n\"<10 ORDER BY \"n\",\"id\"",
         [](const stRow& st) { return st.n && *st.n > 5 && *st.n < 10; }, bByN},
        {"filter n from 5 to 5: one equality", [&] { Filter(L"n", &clFive, 1, &clFive, 1); }, L"n", 1,
         L" WHERE \"n\"=5 ORDER BY \"n\",\"id\"", [](const stRow& st) { return st.n == 5; }, bByN},
        {"filter n from 0: the host holds NULL as 0",
         [&] {
             // A lower bound of 0 also takes NULL, since the host reads a NULL n as 0.
             const CAny clZero = clInt(0);
             Filter(L"n", &clZero, 1, nullptr, 0);
         },
         L"n", 1, L" WHERE (\"n\">=0 OR \"n\" IS NULL) ORDER BY \"n\",\"id\"",
         [](const stRow& st) { return !st.n || *st.n >= 0; }, bByN},
        {"filter on the descending d from 20 (included) down to 10 (excluded)",
         [&] {
             // On the descending d the first bound is the higher value; the SQL puts them back in
             // value order, and the browse item is id.
             const CAny clHigh = clInt(20), clLow = clInt(10);
             Filter(L"d", &clHigh, 1, &clLow, 0);
         },
         L"id", 1, L" WHERE \"d\">10 AND \"d\"<=20 ORDER BY \"id\"",
         [](const stRow& st) { return st.d && *st.d > 10 && *st.d <= 20; }, bById},
        {"filter t up to ab and the values that begin with it",
         [&] {
             // The closing 255 makes the excluded upper bound the largest text beginning with ab,
             // so 'ab' and every value starting with it are kept.
             const CAny cl = clFixedText(VQTYPE_PSTRA, "ab\xFF");
             Filter(L"t", nullptr, 0, &cl, 0);
         },
         L"t", 1, L" WHERE \"t\"<'ab' OR \"t\" LIKE 'ab%' ORDER BY \"t\",\"id\"",
         [](const stRow& st) { return st.t && (*st.t < "ab" || bStartsWith(st.t, "ab")); }, bByT},
        {"filter dt up to the end of 2023",
         [&] {
             // An included bound at the end of 2023 becomes a strict bound on 2024's first day.
             const CAny cl = clFixedText(VQTYPE_DATEA, "2023\xFF");
             Filter(L"dt", nullptr, 0, &cl, 1);
         },
         L"dt", 1, L" WHERE \"dt\"<'2024-01-01' ORDER BY \"dt\",\"id\"",
         [](const stRow& st) { return st.dt && *st.dt < "20240101"; }, bByDt},
        {"k2 equal to 2 inside the filter n from 5 to 10",
         [&] {
             // The search and the filter are on different items; the search condition comes first
             // and the filter's is put in parentheses.
             Filter(L"n", &clFive, 1, &clTen, 1);
             const CAny clTwo = clInt(2);
             Seek(L"k2", clTwo, true);
         },
         L"id", 1, L" WHERE \"k2\"=2 AND (\"n\">=5 AND \"n\"<=10 ) ORDER BY \"id\"",
         [](const stRow& st) { return st.nK2 == 2 && st.n && *st.n >= 5 && *st.n <= 10; }, bById},
        // A search joined to filters of each kind: equal bounds, excluded bounds under a search
        // continuing backward, bounds in key order on a descending item.
        {"t beginning with a inside the filter n from 5 to 5",
         [&] {
             // A filter with equal bounds gives a single equality, joined without parentheses.
             Filter(L"n", &clFive, 1, &clFive, 1);
             Seek(L"t", clText("a"), false);
         },
         L"t", 1, L" WHERE \"t\" LIKE 'a%' AND \"n\"=5 ORDER BY \"t\",\"id\"",
         [](const stRow& st) { return bStartsWith(st.t, "a") && st.n == 5; }, bByT},
        {"before n equal to 8, backward, inside the filter n between 3 and 10 excluded",
         [&] {
             // The search's condition and the filter's excluded bounds are both kept, so the
             // backward read stops above 3.
             const CAny clThree = clInt(3), clEight = clInt(8);
             Filter(L"n", &clThree, 0, &clTen, 0);
             Seek(L"n", clEight, true);
             Continue(1);
         },
         L"n", 0, L" WHERE \"n\"<8 AND (\"n\">3 AND \"n\"<10 ) ORDER BY \"n\" DESC,\"id\" DESC",
         [](const stRow& st) { return st.n && *st.n > 3 && *st.n < 8; }, bByN},
        {"k2 equal to 1 inside the filter on the descending d from 40 (included) down to 10 (excluded)",
         [&] {
             // The descending filter's bounds are put back in value order inside the joined
             // condition.
             const CAny clHigh = clInt(40), clLow = clInt(10), clOne = clInt(1);
             Filter(L"d", &clHigh, 1, &clLow, 0);
             Seek(L"k2", clOne, true);
         },
         L"id", 1, L" WHERE \"k2\"=1 AND (\"d\">10 AND \"d\"<=40 ) ORDER BY \"id\"",
         [](const stRow& st) { return st.nK2 == 1 && st.d && *st.d > 10 && *st.d <= 40; }, bById},
    };
    // Each request starts from Reset, so state from an earlier one cannot change its text;
    // SCOPED_TRACE names the failing request.
    for (const Request& r : tab) {
        SCOPED_TRACE(r.pszName);
        Reset();
        r.fnSet();
        // The WHERE clause is built from the statement's search and filter first, then handed to
        // the SELECT builder.
        CNACommand* pclWhere = pclCommand();
        ASSERT_TRUE(m_pclStatement->bGetClauseWHERE(pclWhere));
        CNACommand* pclSelect = pclCommand();
        // Builds the full SELECT for the browse item in the given direction, with the WHERE clause
        // built above.
        ASSERT_TRUE(m_pclStatement->bBuildQuerySELECT(pclSelect, 0, r.pszItem, r.bAscending, pclWhere));
        const std::wstring sSQL = sFormat(pclSelect);
        // The expected text is the select list followed by the request's WHERE and ORDER BY.
        EXPECT_EQ(sSQL, std::wstring(SELECT_LIST) + r.sWhereAndOrder);
        // A backward browse runs the reversed ORDER BY: the statement reads it as it comes.
        EXPECT_EQ(pclSelect->bInvertFetch(), r.bAscending ? 0 : 1);
        std::vector<int> vRows;
        // The server returns the ids in the order it reads them; the expected list is built from
        // the fixture rows with fnKeep, fnLess and the direction.
        ASSERT_TRUE(clPg.bIds(pgtest::sUTF8(sSQL), &vRows)) << clPg.sError();
        EXPECT_EQ(vRows, vExpected(r.fnKeep, r.fnLess, r.bAscending != 0)) << pgtest::sUTF8(sSQL);
    }
    // No request may leave an error behind; on failure its dump is shown.
    EXPECT_EQ(m_pclError->eGetErrorType(), NA_ERRORTYPE_NONE) << pgtest::sUTF8(m_pclError->StringDump().pszGet());
}

// A count under the filter and the search counts what a browse under them reads.
TEST_F(BrowseRequestsTest, CountsWhatTheBrowseReads) {
    KX_REQUIRE_PG_SERVER();
    CBrowseTable clPg;
    ASSERT_TRUE(clPg.bOpen()) << clPg.sError();
    const CAny clFive = clInt(5), clTen = clInt(10), clTwo = clInt(2);
    struct Case {
        const char* pszName;
        std::function<void()> fnSet;
        // 1 counts the whole table, setting aside both the filter and the search.
        int bAllRows;
        const wchar_t* pszExpected;
        std::function<bool(const stRow&)> fnKeep;
    };
    const Case tab[] = {
        {"every row", [] {}, 1, L"SELECT COUNT(*) AS KXACCESNATIF_NBENR FROM \"browse_fx\"",
         [](const stRow&) { return true; }},
        {"every row, the filter set aside", [&] { Filter(L"n", &clFive, 1, &clTen, 1); }, 1,
         L"SELECT COUNT(*) AS KXACCESNATIF_NBENR FROM \"browse_fx\"", [](const stRow&) { return true; }},
        {"under the filter", [&] { Filter(L"n", &clFive, 1, &clTen, 1); }, 0,
         L"SELECT COUNT(*) AS KXACCESNATIF_NBENR FROM \"browse_fx\" WHERE \"n\">=5 AND \"n\"<=10",
         [](const stRow& st) { return st.n && *st.n >= 5 && *st.n <= 10; }},
        {"under the filter and a search",
         [&] {
             Filter(L"n", &clFive, 1, &clTen, 1);
             Seek(L"k2", clTwo, true);
         },
         0, L"SELECT COUNT(*) AS KXACCESNATIF_NBENR FROM \"browse_fx\" WHERE \"k2\"=2 AND (\"n\">=5 AND \"n\"<=10 )",
         [](const stRow& st) { return st.nK2 == 2 && st.n && *st.n >= 5 && *st.n <= 10; }},
        {"no filter nor search", [] {}, 0, L"SELECT COUNT(*) AS KXACCESNATIF_NBENR FROM \"browse_fx\"",
         [](const stRow&) { return true; }},
    };
    for (const Case& c : tab) {
        SCOPED_TRACE(c.pszName);
        Reset();
        c.fnSet();
        CNACommand* pcl = pclCommand();
        // Builds the count under whatever search and filter the case attached.
        ASSERT_TRUE(m_pclStatement->_bBuildQueryCOUNT(pcl, 0, c.bAllRows));
        EXPECT_EQ(sFormat(pcl), c.pszExpected);
        EXPECT_EQ(pcl->eGetQueryType(), NAQUERYTYPE_SELECT);
        // The count column comes back into a 32-bit integer value.
        ASSERT_EQ(pcl->nGetDefineNbr(), 1);
        std::vector<int> v;
        // The count comes back as the only row's single integer, read through the same id reader.
        ASSERT_TRUE(clPg.bIds(pgtest::sUTF8(sFormat(pcl)), &v)) << clPg.sError();
        ASSERT_EQ(v.size(), 1u);
        // Only the number of expected rows matters here; the order passed to vExpected does not
        // change it.
        EXPECT_EQ(static_cast<size_t>(v[0]), vExpected(c.fnKeep, bById).size());
    }
}
