// The record layout built for a description: its columns and special columns, the order a browse
// is sorted by, the current and original rows, the composite unique key test and the dump.
#include <gtest/gtest.h>

#include <cwctype>
#include <string>

#include "core/XYStringConcat.h"
#include "native/model/ColumnList.h"
#include "native/model/ColumnNullValueExcluded.h"
#include "tests/model/RecordFixture.h"

namespace {

// Adds nothing to RecordTest; each test here works on the record that Build makes, reaching its
// columns through pclCol and m_pclRecord.
class NARecordTest : public RecordTest {};

TEST_F(NARecordTest, ColumnsAndSpecialColumns) {
    Build();
    // Six columns: id, nom, naissance, notes and code at 0 to 4, and the composite key cle at 5,
    // each named after the host item at its index.
    ASSERT_EQ(m_pclRecord->nGetNumColumns(), 6);
    for (int i = 0; i < 6; i++)
        EXPECT_STREQ(m_pclRecord->pclGetColumnNoRef(i)->pszGetName(), m_pclHost->pclGetItemNoRef(i)->pszGetName());
    // An index below zero or at or past the count gives null rather than a column.
    for (int n : {-1, 6, 100}) EXPECT_EQ(m_pclRecord->pclGetColumnNoRef(n), nullptr) << n;
    // A name lookup and an index lookup hand back the very same column pointer.
    EXPECT_EQ(m_pclRecord->pclGetColumnNoRef(L"NOM"), m_pclRecord->pclGetColumnNoRef(1));
    EXPECT_EQ(m_pclRecord->pclGetColumnNoRef(L"absent"), nullptr);
    // Names looked up over and over in any order (the last column found is tried first) keep their
    // columns, whatever their case.
    const std::pair<const wchar_t*, int> tabNoms[] = {{L"cle", 5}, {L"CLE", 5},     {L"nom", 1}, {L"absent", -1},
                                                      {L"id", 0},  {L"Cle", 5},     {L"Cle", 5}, {L"naissance", 2},
                                                      {L"NOM", 1}, {L"absent", -1}, {L"nom", 1}};
    // A negative index in a pair means the name must not be found. Otherwise the lookup must give
    // the column at that index, whichever name was found just before it.
    for (const auto& [psz, n] : tabNoms)
        EXPECT_EQ(m_pclRecord->pclGetColumnNoRef(psz), n < 0 ? nullptr : m_pclRecord->pclGetColumnNoRef(n)) << psz;
    // The host item's descriptor finds the column built from it, here item 2 and column 2.
    EXPECT_EQ(m_pclRecord->pclGetColumnNoRef(m_pclHost->pclGetItemNoRef(2)), m_pclRecord->pclGetColumnNoRef(2));
    // A host reading an item by the very text of its name (a memo read row after row), with other
    // names and the same names in another spelling in between: each its own column every time.
    for (int nTour = 0; nTour < 2; nTour++)
        for (int i = 0; i < 6; i++) {
            // The pointer is the column's own name, so the lookup is handed the very string it
            // would compare against.
            const wchar_t* pszOwn = m_pclRecord->pclGetColumnNoRef(i)->pszGetName();
            EXPECT_EQ(m_pclRecord->pclGetColumnNoRef(pszOwn), m_pclRecord->pclGetColumnNoRef(i)) << pszOwn;
            // Asked twice in a row, so the second call starts from the column the first one found.
            EXPECT_EQ(m_pclRecord->pclGetColumnNoRef(pszOwn), m_pclRecord->pclGetColumnNoRef(i)) << pszOwn;
            // A miss in between, so the upper-case lookup below follows a failed search.
            EXPECT_EQ(m_pclRecord->pclGetColumnNoRef(L"absent"), nullptr);
            std::wstring sUpper(pszOwn);
            // The name in capitals, for example naissance becomes NAISSANCE; it must still find
            // column i.
            for (wchar_t& c : sUpper) c = static_cast<wchar_t>(towupper(c));
            EXPECT_EQ(m_pclRecord->pclGetColumnNoRef(sUpper.c_str()), m_pclRecord->pclGetColumnNoRef(i)) << pszOwn;
        }

    // No item of this description is an automatic identifier, so none is returned, and id serves
    // as the unique key.
    EXPECT_EQ(m_pclRecord->pclGetColumnIDAutoNoRef(), nullptr);
    EXPECT_EQ(m_pclRecord->pclGetUniqueKeyNoRef(), pclCol(L"id"));
    // Only notes is a memo column.
    ASSERT_EQ(m_pclRecord->pclGetTabColumnMemo()->nGetNbElement(), 1);
    EXPECT_EQ(m_pclRecord->pclGetTabColumnMemo()->GetAt(0), pclCol(L"notes"));
    // cle is the only composite unique key, and its components keep the order nom then code.
    ASSERT_EQ(m_pclRecord->pclGetTabComposedUniqueKey()->nGetNbElement(), 1);
    CNAColumn* pclKey = pclCol(L"cle");
    EXPECT_EQ(m_pclRecord->pclGetTabComposedUniqueKey()->GetAt(0), pclKey);
    ASSERT_NE(pclKey->pclGetTabComponent(), nullptr);
    ASSERT_EQ(pclKey->pclGetTabComponent()->nGetNbElement(), 2);
    EXPECT_EQ(pclKey->pclGetTabComponent()->GetAt(0), pclCol(L"nom"));
    EXPECT_EQ(pclKey->pclGetTabComponent()->GetAt(1), pclCol(L"code"));

    // The server's items are the columns' imported ones.
    EXPECT_EQ(pclCol(L"nom")->piGetImportedItemDescNoRef(), m_pclServer->pclGetItemNoRef(1));
    EXPECT_EQ(pclCol(L"nom")->nGetDBType(), 1043u);
    // The composite key has no server item of its own, unlike nom, whose imported item is the
    // server's item 1.
    EXPECT_EQ(pclKey->piGetImportedItemDescNoRef(), nullptr);  // composite keys are not looked up

    // Ordered by the unique id that refuses NULL, alone.
    ASSERT_EQ(m_pclRecord->nGetNumColumnsOrder(), 1);
    EXPECT_EQ(m_pclRecord->pclGetColumnOrderNoRef(0), pclCol(L"id"));
    EXPECT_EQ(m_pclRecord->pclGetColumnOrderNoRef(-1), nullptr);
    EXPECT_EQ(m_pclRecord->pclGetColumnOrderNoRef(1), nullptr);
}

TEST_F(NARecordTest, OrderOfABrowse) {
    struct stItem {
        const wchar_t* pszName;
        eNA_ITEMTYPE eType;
        unsigned short wFlags;
        bool bNotNull;
    };
    struct Case {
        const char* pszNom;
        std::vector<stItem> tabItems;
        std::vector<std::wstring> tabOrder;
    };
    // First case: the IDAUTO column wins over the unique key that refuses NULL. Second: u1 is
    // skipped because it admits NULL. Third: no key refuses NULL, so the order is u, then d, then
    // the plain column p, with the memo m left out even though p and m were added first.
    const Case tab[] = {
        {"an automatic identifier alone, whatever the unique keys",
         {{L"u", NA_IT_I4, NA_KEY_UNIQUE, true}, {L"a", NA_IT_TEXTE, 0, false}, {L"id", NA_IT_IDAUTO, 0, true}},
         {L"id"}},
        {"the first unique key that refuses NULL, alone",
         {{L"u1", NA_IT_I4, NA_KEY_UNIQUE, false}, {L"u2", NA_IT_I4, NA_KEY_UNIQUE, true}, {L"x", NA_IT_I4, 0, false}},
         {L"u2"}},
        {"nullable unique keys, then keys with duplicates, then the plain columns but memos",
         {{L"m", NA_IT_MEMOTEXTE, 0, false},
          {L"p", NA_IT_I4, 0, false},
          {L"d", NA_IT_I4, NA_KEY_DUPLICATES, false},
          {L"u", NA_IT_I4, NA_KEY_UNIQUE, false}},
         {L"u", L"d", L"p"}},
    };
    for (const auto& c : tab) {
        SCOPED_TRACE(c.pszNom);
        // Each case builds its own description and record and releases both at the end of the
        // round.
        auto* pclDesc = new CNADataSourceDescription(nullptr, nullptr);
        pclDesc->AddRef();
        for (const auto& st : c.tabItems) {
            // Text items take size 11 and others 4. Only items with key flags get a key argument
            // other than -1.
            pclDesc->bAddItem(st.pszName, nullptr, nullptr, 1, st.eType == NA_IT_TEXTE ? 11 : 4, st.eType, -1,
                              st.wFlags != 0 ? 99 : -1, st.wFlags, 0, 0);
            // Nullability is set after the item is added; an item admits NULL unless the case
            // marks it not null.
            pclDesc->pclNAGetItemNoRef(st.pszName, 0)->SetNullable(!st.bNotNull);
        }
        // The layout is computed once every item is in, before bInitRecord reads it.
        pclDesc->UpdateRecordSize();
        auto* pclRecord = new CNARecord(m_pclErr, nullptr);
        pclRecord->AddRef();
        ASSERT_TRUE(pclRecord->bInitRecord(pclDesc, nullptr, &m_clCnx));
        std::vector<std::wstring> tabOrder;
        // The names are gathered into a vector, so a failure shows the whole order at once.
        for (int i = 0; i < pclRecord->nGetNumColumnsOrder(); i++)
            tabOrder.push_back(pclRecord->pclGetColumnOrderNoRef(i)->pszGetName());
        EXPECT_EQ(tabOrder, c.tabOrder);
        // The record is released before the description it was built from.
        pclRecord->nRelease();
        pclDesc->nRelease();
    }
}

// A description with no items is refused at bInitRecord, which records error id 1 with the logical
// name in the user message.
TEST_F(NARecordTest, ADescriptionWithoutItemsIsRefused) {
    auto* pclVide = new CNADataSourceDescription(nullptr, nullptr);
    pclVide->AddRef();
    pclVide->SetLogicalName(L"Vide");
    auto* pclRecord = new CNARecord(m_pclErr, nullptr);
    pclRecord->AddRef();
    EXPECT_FALSE(pclRecord->bInitRecord(pclVide, nullptr, &m_clCnx));
    EXPECT_EQ(m_pclErr->dwGetErrorId(), 1u);
    EXPECT_NE(std::wstring(m_pclErr->pclGetXError()->pszGetUserMessage()).find(L"Vide"), std::wstring::npos);
    // The debug line first; the connection's details follow it.
    EXPECT_EQ(std::wstring(m_pclErr->pclGetXError()->pszGetDebugMessage())
                  .rfind(L"IEKXPSQL=11.2\r\nModule=<KXPSQL>\r\nVersion=<20.0.5.0>", 0),
              0u);
    pclRecord->nRelease();
    pclVide->nRelease();
}

TEST_F(NARecordTest, CurrentAndOriginalRows) {
    Build();
    CAny cl;
    cl.SetI4(7);
    ASSERT_TRUE(pclCol(L"id")->bSetValue(&cl, 0));
    SetDSTRA(&cl, "Dupont");
    ASSERT_TRUE(pclCol(L"nom")->bSetValue(&cl, 0));
    EXPECT_TRUE(pclCol(L"nom")->bValueModified());  // the original row has no value
    // After the copy the original row holds Dupont, so nom is no longer modified, and the current
    // row equals the original.
    ASSERT_TRUE(m_pclRecord->bCopyCurrentRecordToOriginalRecord());
    EXPECT_TRUE(m_pclRecord->bOriginalExists());
    EXPECT_FALSE(pclCol(L"nom")->bValueModified());
    EXPECT_TRUE(m_pclRecord->bEquals(m_pclRecord->pclGetOriginalRecordValueNoRef(), 1));

    SetDSTRA(&cl, "Durand");
    // Changing nom after the copy marks it modified and makes the rows differ, while the original
    // row still holds Dupont.
    pclCol(L"nom")->bSetValue(&cl, 0);
    EXPECT_TRUE(pclCol(L"nom")->bValueModified());
    EXPECT_FALSE(m_pclRecord->bEquals(m_pclRecord->pclGetOriginalRecordValueNoRef(), 1));
    CAny clOut;
    ASSERT_TRUE(pclCol(L"nom")->bGetOriginalValue(&clOut, 0));
    EXPECT_EQ(sTexteA(clOut), "Dupont");
    // Copying back restores Dupont in the current row.
    ASSERT_TRUE(m_pclRecord->bCopyOriginalRecordToCurrentRecord());
    ASSERT_TRUE(pclCol(L"nom")->bGetCurrentValue(&clOut, 0));
    EXPECT_EQ(sTexteA(clOut), "Dupont");  // the converter's slot is the current image's

    // A record image from elsewhere becomes the current row; the converters follow its NULL bits.
    CNAYFRecord* pclImage = m_pclRecord->pclGetNAYFRecord()->pclGetClone();
    // The clone's defined bit for id is cleared, which makes id NULL there.
    pclImage->SetItemValueDefined(pclCol(L"id")->piGetItemNoRef(), 0, 0);
    ASSERT_TRUE(m_pclRecord->bSetNAYFRecord(pclImage));
    delete pclImage;
    // id takes NULL from the image, while nom keeps Dupont, whose bit stayed set.
    EXPECT_TRUE(pclCol(L"id")->pclGetNAValue()->bIsNull());
    EXPECT_FALSE(pclCol(L"nom")->pclGetNAValue()->bIsNull());
    EXPECT_FALSE(pclCol(L"id")->bValueDefined());
}

// Only id and nom are set, so the flag string reads 11000000, with one bit per position in column
// order. Unset columns print NULL, the composite key cle does not appear, and the last line has no
// newline.
TEST_F(NARecordTest, DumpOfTheCurrentRow) {
    Build();
    CAny cl;
    cl.SetI4(42);
    pclCol(L"id")->bSetValue(&cl, 0);
    SetDSTRA(&cl, "Dupont");
    pclCol(L"nom")->bSetValue(&cl, 0);
    CXYStringConcat<wchar_t> clDump;
    m_pclRecord->CurrentRecordToString(&clDump);
    EXPECT_EQ(std::wstring(clDump.pszGet()),
              L"<Record ID> : NULL\n<NullValuesFlags (0=NULL)> : 11000000\n<id> = <42>\n<nom> = <Dupont>\n"
              L"<naissance> = <NULL>\n<notes> = <NULL>\n<code> = <NULL>");
}

TEST_F(NARecordTest, CompositeUniqueKeyGivenByTheLeadingColumns) {
    Build();
    CNAColumn* pclNom = pclCol(L"nom");
    CNAColumn* pclCode = pclCol(L"code");
    CNAColumn* pclId = pclCol(L"id");
    CNAColumn* tabNomCode[] = {pclNom, pclCode};
    CNAColumn* tabCodeNom[] = {pclCode, pclNom};
    CNAColumn* tabIdCode[] = {pclId, pclCode};
    CNAColumn* tabNom[] = {pclNom};
    // Nothing is recorded yet, so every column still admits NULL.
    CColumnNullValueExcluded clExcl;
    // Both components admit NULL on the server, whose unique index holds (x,NULL) any number of
    // times: the key sets rows apart only once every component has its NULLs excluded.
    EXPECT_FALSE(m_pclRecord->bComposedKeyUniqueNotNullAdded(tabNomCode, 2, &clExcl));
    // Under AND (2), code excludes NULL (0), but nom still admits it, so the key still does not
    // set rows apart.
    clExcl.bCombineColumnValuesNullSelected(2, pclCode, 0);
    EXPECT_FALSE(m_pclRecord->bComposedKeyUniqueNotNullAdded(tabNomCode, 2, &clExcl));
    clExcl.bCombineColumnValuesNullSelected(2, pclNom, 0);
    // With both components excluded the answer is true, whatever order the components are passed
    // in.
    EXPECT_TRUE(m_pclRecord->bComposedKeyUniqueNotNullAdded(tabNomCode, 2, &clExcl));
    EXPECT_TRUE(m_pclRecord->bComposedKeyUniqueNotNullAdded(tabCodeNom, 2, &clExcl));
    // id with code, or nom alone, is not the set of cle's components, so the answer stays false.
    EXPECT_FALSE(m_pclRecord->bComposedKeyUniqueNotNullAdded(tabIdCode, 2, &clExcl));
    EXPECT_FALSE(m_pclRecord->bComposedKeyUniqueNotNullAdded(tabNom, 1, &clExcl));
    // Without an exclusion record, the current values decide: each component needs one, and so
    // does the key's value before it stands for one row.
    CNAColumn* pclKey = pclCol(L"cle");
    // With no exclusion record and no values set, no component has a value.
    EXPECT_FALSE(m_pclRecord->bComposedKeyUniqueNotNullAdded(tabNomCode, 2, nullptr));
    CAny cl;
    SetDSTRA(&cl, "x");
    // With nom set, cle counts as defined, but its key value is not defined until code has a value
    // too.
    pclNom->bSetValue(&cl, 0);
    EXPECT_TRUE(pclKey->bValueDefined());
    EXPECT_FALSE(pclKey->bKeyValueDefined());
    EXPECT_FALSE(m_pclRecord->bComposedKeyUniqueNotNullAdded(tabNomCode, 2, nullptr));
    // Two arbitrary bytes give code a binary value.
    cl.SetBIN(reinterpret_cast<const unsigned char*>("\xAA\xBB"), 2);
    pclCode->bSetValue(&cl, 0);
    // With both components holding values, the key value is defined and the key is accepted.
    EXPECT_TRUE(pclKey->bKeyValueDefined());
    EXPECT_TRUE(m_pclRecord->bComposedKeyUniqueNotNullAdded(tabNomCode, 2, nullptr));
}

TEST_F(NARecordTest, UniqueKeyWithAValue) {
    Build();
    // With id still empty, no unique key has a value; once id holds 3, it is returned.
    EXPECT_EQ(m_pclRecord->pclGetUniqueKeyNotNullNoRef(), nullptr);
    CAny cl;
    cl.SetI4(3);
    pclCol(L"id")->bSetValue(&cl, 0);
    EXPECT_EQ(m_pclRecord->pclGetUniqueKeyNotNullNoRef(), pclCol(L"id"));
}

TEST_F(NARecordTest, ColumnListsOfARecord) {
    CColumnList cl;
    cl.AddColumn(L"A");
    cl.AddColumn(L"");
    cl.AddColumn(L"B");
    // Entries are joined by commas, and an empty name stays an empty field, giving three entries.
    EXPECT_STREQ(cl.pszGet(), L"A,,B");
    EXPECT_EQ(cl.nGetCount(), 3u);
    cl.Empty();
    // After Empty, a null name is written like an empty one.
    cl.AddColumn(nullptr);
    cl.AddColumn(L"C");
    EXPECT_STREQ(cl.pszGet(), L",C");

    Build();
    struct Case {
        unsigned nFlag;
        const wchar_t* pszExpected;
    };
    // Names are quoted. Flag 3 includes the memo notes and flag 1 leaves it out; the composite key
    // cle is never listed.
    for (const Case& c : {Case{3, L"\"id\",\"nom\",\"naissance\",\"notes\",\"code\""},
                          Case{1, L"\"id\",\"nom\",\"naissance\",\"code\""}}) {
        cl.Empty();
        cl.BuildColumnList(m_pclRecord, c.nFlag, 1);
        EXPECT_STREQ(cl.pszGet(), c.pszExpected);
    }
}

// Under the mode numbers used here, 1 is OR and 2 is AND, and a third argument of 0 excludes NULL
// where 1 admits it. Only columns that exclude NULL are recorded.
TEST_F(NARecordTest, NullExclusionRecords) {
    Build();
    CNAColumn* pclC = pclCol(L"nom");
    CNAColumn* pclD = pclCol(L"code");
    CColumnNullValueExcluded cl;
    EXPECT_TRUE(cl.bColumnValuesNullSelected(pclC));  // nothing recorded: NULL rows pass
    EXPECT_TRUE(cl.bColumnValuesNullSelected(L"nom"));
    cl.bCombineColumnValuesNullSelected(1, pclC, 0);  // OR with a column that excludes NULL
    // OR with an exclusion leaves a column that admits NULL still admitting it, so nothing is
    // recorded.
    EXPECT_EQ(cl.nGetCount(), 0);
    cl.bCombineColumnValuesNullSelected(2, pclC, 1);  // AND with one that admits it
    EXPECT_EQ(cl.nGetCount(), 0);
    cl.bCombineColumnValuesNullSelected(2, pclC, 0);
    // AND with an exclusion records nom, and the name lookup that follows ignores case.
    EXPECT_EQ(cl.nGetCount(), 1);
    EXPECT_FALSE(cl.bColumnValuesNullSelected(pclC));
    EXPECT_FALSE(cl.bColumnValuesNullSelected(L"NOM"));
    cl.bCombineColumnValuesNullSelected(1, pclC, 1);  // recorded: OR makes it admit NULL again
    EXPECT_TRUE(cl.bColumnValuesNullSelected(pclC));
    cl.bCombineColumnValuesNullSelected(2, pclC, 0);
    EXPECT_FALSE(cl.bColumnValuesNullSelected(pclC));

    CColumnNullValueExcluded clAutre;
    clAutre.bCombineColumnValuesNullSelected(2, pclD, 0);
    // Combining with a whole record under AND brings in its exclusion of code.
    cl.bCombineColumnValuesNullSelected(2, &clAutre);
    EXPECT_FALSE(cl.bColumnValuesNullSelected(pclD));
    CColumnNullValueExcluded clCopie;
    // Copied with 1 as its second argument, the copy answers that both columns admit NULL, though
    // the source excludes them.
    clCopie.bCopyColumnValuesNullSelected(&cl, 1);
    EXPECT_TRUE(clCopie.bColumnValuesNullSelected(pclC));
    EXPECT_TRUE(clCopie.bColumnValuesNullSelected(pclD));
    clCopie.bCopyColumnValuesNullSelected(nullptr, 0);
    EXPECT_EQ(clCopie.nGetCount(), 2);

    cl.bCombineColumnValuesNullSelected(2, static_cast<const CColumnNullValueExcluded*>(nullptr));
    EXPECT_EQ(cl.nGetCount(), 2);  // a missing record under AND changes nothing
    cl.bCombineColumnValuesNullSelected(1, static_cast<const CColumnNullValueExcluded*>(nullptr));
    EXPECT_EQ(cl.nGetCount(), 0);  // under OR it empties this one
}

}  // namespace
