// CNARecherche: the search a statement carries while the host seeks a key value and browses on
// from it. It turns an item compared with a value (or the current record) into condition trees:
// the records equal to the value and, kept ready, the records after it and those before it, so
// that a browse running past the equal records goes on with the next or the previous ones. A value
// of a composite key is expanded into one condition per component, lexicographically for
// comparisons; a prefix of a text and a partial date are searched as such; the host's fillers for
// the smallest and the largest value are recognised; and the bind parameters the written SQL
// needs are collected here. The filter (CNAFilter) is a search too.
//
// Setting, continuing and writing are in NARecherche.cpp; the conditions on one item and on
// composite keys (and the reading of a composite value) in NARechercheKey.cpp.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/NARefArray.h"
#include "core/RefArray.h"
#include "native/model/Interf.h"
#include "native/model/NAParameter.h"
#include "native/sql/NABrowseTypes.h"
#include "native/sql/NAExpression.h"
#include "variant/Any.h"

class CNACommand;
class CNAColumn;
class CNAConnectionDescription;
class CNAConvertVariant;
class CNAError;
class CNAFilter;
class CNARecord;
class INAItemDescription;

// Flags of a search (handed down into every condition it makes).
constexpr uint32_t NARECH_GENERIC = 0x1;        // a text value is a prefix, a date or time may be partial
constexpr uint32_t NARECH_CURRENTRECORD = 0x2;  // the search designates the current record of the browse
constexpr uint32_t NARECH_BOUND = 0x4;          // the value is a bound of a range (filters)
constexpr uint32_t NARECH_FROMRECORD = 0x8;     // the compared values are taken from the current record
constexpr uint32_t NARECH_ONCE = 0x10;          // no continuation (greater and less stay empty)

class CNARecherche : public CInterf {
public:
    // The states of a search.
    enum : uint32_t {
        STATE_INACTIVE = 0,
        STATE_EQUAL = 1,     // on the records equal to the value
        STATE_CONTINUE = 2,  // past them
    };

    // Empty, inactive, direction 4 (none); takes a reference on both.
    CNARecherche(CNAError* pclError, CNAConnectionDescription* pclConnection);
    CNARecherche(const CNARecherche&) = delete;
    CNARecherche& operator=(const CNARecherche&) = delete;
    ~CNARecherche() override;

    // ---- virtual operations after CInterf's, in slot order
    // Writes the WHERE condition (without the keyword) into the command, emptied first: the
    // current condition AND the active filter's; nothing when there is neither.
    virtual int bGetSQL(CNACommand* pclCommand, CNAFilter* pclFilter, CNARecord* pclRecord);
    // A new search of the same class sharing the conditions and the parameters (no reference).
    virtual CNARecherche* pclClone() const;
    // A new empty node sharing the search's error object (no reference).
    virtual CNAExpression* pclAllocExpression();
    // A new empty search of the same class (no reference).
    virtual CNARecherche* _pclAllocRecherche() const;

    // ---- setting
    // Back to empty and inactive, error and connection kept.
    void __Init();
    // A search for a value; bExact 0 makes it generic. The last argument is not used. False (the
    // error set, the search as it was) when the value of a composite key does not carry a part.
    int bSetRecherche(CNARecord* pclRecord, INAItemDescription* piItem, const CAny* pclValue,
                      eNA_PARSEDIRECTION eDirection, int bExact, int);
    // A search for the current record on an item, which the given columns identify if any;
    // bOnce: no continuation.
    // pclOrder, when given, is the list of columns the browse's ORDER BY sorts its rows by: the
    // records after and before the current one are compared over those columns, so that the
    // browse goes on exactly where the server's order puts the record.
    int bRechercheEnreg(CNARecord* pclRecord, INAItemDescription* piItem, eNA_PARSEDIRECTION eDirection, int bOnce,
                        const CNARefArray<CNAColumn>* pclColumns, const CNARefArray<CNAColumn>* pclOrder = nullptr);
    // One more condition joined with eJoin to the three conditions (which it starts when the search
    // was inactive); the search becomes active on the equal records. False as bSetRecherche.
    int bAddExpression(CNARecord* pclRecord, INAItemDescription* piItem, eNAOperator eOp, const CAny* pclValue,
                       int bGeneric, eNAOperator eJoin, int bBound);
    void Activate() { m_eState = STATE_EQUAL; }
    void Desactivate();
    void Cancel() { m_bFound = 1; }

    // ---- browsing on
    // Whether the record read is one of the equal ones.
    int bHTrouve() const { return m_eState == STATE_EQUAL ? 1 : m_bFound; }
    // A value bound to a seek's prepared statement (the statement's bound seek): bBindsValue, the
    // search on piItem's value stands as a new value would renew it in place (_bRenewOneValue);
    // BindValue, the search takes the value and starts on its equal records as that renewal
    // leaves it, its leaves' value object left as it is until bWriteBoundValue writes the value
    // there (false where that fails: memory only), which whatever reads the trees' values does
    // first.
    bool bBindsValue(CNARecord* pclRecord, INAItemDescription* piItem) const;
    void BindValue(const CAny* pclValue, eNA_PARSEDIRECTION eDirection);
    int bWriteBoundValue();
    bool bValueBound() const { return m_bValueBound; }
    // After TakeBack of a search set aside before a bound seek, which shares its leaves: the
    // leaves' value object takes the search's value back (false where that fails: memory only).
    int bWriteValueTakenBack();
    // Whether a browse may go on in that direction (0 forward, 1 backward).
    int bPeutContinuerParcours(unsigned nDirection) const;
    // Switch between the equal records and a continuation in that direction; both answer 1.
    int bSetContinueParcours(unsigned nDirection);
    int bReviensParcoursPrecedent(unsigned nDirection);
    int bIsComposedKeySearch() const;
    // Joins the condition with AND to the equal, greater and less conditions (the current one
    // follows the equal one): every part of the search stays among the rows it holds for.
    int bRestrictTo(CNAExpression* pclCondition);
    // The driver's own search for one group of a column, its NULLs (bNulls) or its values, kept
    // within pclRestriction when one is given: the rows a browse read in blocks reads apart once the
    // other group is done. With a comparison (eOp, strict) and a value, the group is the column's
    // values past that value; given pclFirst as well, the first of those values the server found
    // (see CNADataAccess::_pclFirstValuePast): the group is that value's rows alone, and a block
    // of it leaves the rows past that value to the block after it. False (error set) when it cannot
    // be made.
    int bSetGroup(CNAColumn* pclColumn, bool bNulls, CNAExpression* pclRestriction, eNAOperator eOp = NAOP_EMPTY,
                  CNAConvertVariant* pclValue = nullptr, CNAConvertVariant* pclFirst = nullptr);
    // The equal records kept between the least and the greatest value of the column among them, as
    // the server found them: joined with AND to the equal condition alone (a prefix in a collation
    // the server cannot bound it by: each block of its rows reads them alone). The values are held,
    // and written as they stand at each SELECT: changed in place, the bounds move.
    int bBoundEqualPart(CNAColumn* pclColumn, CNAConvertVariant* pclLow, CNAConvertVariant* pclHigh);
    // The column and the values bounding the equal records (no references); false when unbounded.
    bool bEqualPartBounds(CNAColumn** ppclColumn, CNAConvertVariant** ppclLow, CNAConvertVariant** ppclHigh) const {
        *ppclColumn = m_pclBoundColumn;
        *ppclLow = m_pclBoundLow;
        *ppclHigh = m_pclBoundHigh;
        return m_pclBoundColumn != nullptr;
    }
    // The trees were written with other values in place: what was built on them is built again.
    void BoundsMoved() { _TreesChanged(); }
    // bGetSQL of the equal records without their bounds nor any filter; the search's own parameters
    // are left as they stand.
    int bGetSQLUnbounded(CNACommand* pclCommand, CNARecord* pclRecord);

    // ---- setting aside
    // A search holding the same conditions (shared), state, value, flags and item, with one
    // reference for the caller; null when it cannot be made.
    CNARecherche* pclSetAside() const;
    // Takes back all that a search set aside holds.
    void TakeBack(const CNARecherche* pclAside);

    // ---- reading
    uint32_t eGetState() const { return m_eState; }
    uint32_t eGetDirection() const { return m_eDirection; }
    uint32_t nGetFlags() const { return m_dwFlags; }
    // The equal condition with a reference added, or null.
    CNAExpression* pclGetExpression() const;
    CNAExpression* pclGetExpressionNoRef(int n) const;  // 0 equal, 1 greater, 2 less, 3 current
    const CAny* pclGetValue() const { return &m_clValue; }
    INAItemDescription* piGetFetchItemNoRef() const { return m_piFetchItem; }
    CNAConnectionDescription* pclGetConnectionNoRef() const { return m_pclConnection; }
    CNAError* pclGetErrorNoRef() const { return m_pclError; }

    // ---- parameters written
    int nGetNbParameter() const { return m_tabParameters.nGetNbElement(); }
    // Parameter i with a reference added; null outside the count.
    CNAParameter* pclGetParameter(int i) const;
    // Takes the command's parameters from index nFirst on.
    int GetParameterFromQuery(CNACommand* pclCommand, int nFirst);
    void ResetParameters() { m_tabParameters.SupprimeTout(); }
    // Whether the search's parameters are that one alone.
    bool bHoldsOnlyParameter(const CNAParameter* pclParameter) const {
        return m_tabParameters.nGetNbElement() == 1 && m_tabParameters[0] == pclParameter;
    }
    // One more parameter of the search (a reference taken); false when it cannot be kept.
    int bKeepParameter(CNAParameter* pclParameter);
    // A new parameter of the search (it holds the reference), bound to the column when one is given;
    // null when it cannot be made.
    CNAParameter* _pclAddParameter(CNAColumn* pclColumn, CNAConvertVariant* pclValue, unsigned long nPosition,
                                   unsigned nFlags);
    // Drops, from the last backwards, the parameters placed after that text position (one at the
    // position itself belongs to the text before it).
    void _RemoveParameterByPos(unsigned long nPosition);

    // ---- the trees as built
    // A number the trees take anew whenever they change other than by a renewal of their values in
    // place (never the same for two searches): what was written from them holds while it stands.
    uint64_t nGetTreesGeneration() const { return m_nTreesGeneration; }
    // Whether the last search set for the current record took the trees of the one before it with
    // the record's values in place.
    bool bRenewedInPlace() const { return m_bRenewedInPlace; }
    // Whether a search for the current record may be renewed in place (off: each is built afresh,
    // as a test that compares both ways asks), and how many were.
    static bool s_bRenewOnRecord;
    static std::atomic<uint64_t> s_nRenewedOnRecord;

    // ---- comparing
    int bEqualsSearch(const CNARecherche* pclOther) const;
    // Two nulls are equal; a null and a search are equal when the search is inactive.
    static int g_bEqualsSearch(const CNARecherche* pclA, const CNARecherche* pclB);

    // ---- extreme values of a language type (types without bounds are left as they are)
    static void s_SetAnyToMin(CAny* pclValue);
    static void s_SetAnyToMax(CAny* pclValue);

    // What reading a composite value found at its end.
    enum eFILLER : uint32_t {
        FILLER_NONE = 0,
        FILLER_MIN = 1,  // the value ends with the smallest filler
        FILLER_MAX = 2,  // ... with the largest filler
    };

protected:
    int _bSetRecherche(CNARecord* pclRecord, INAItemDescription* piItem, const CAny* pclValue,
                       eNA_PARSEDIRECTION eDirection, unsigned nFlags, const CNARefArray<CNAColumn>* pclColumns,
                       const CNARefArray<CNAColumn>* pclOrder = nullptr);
    // The same search as the last one made, with another value: see NARecherche.cpp. False when
    // it does not apply (nothing changed then).
    // pclFound: the item's column on the record when the caller found it already, else null.
    int _bRenewOneValue(CNARecord* pclRecord, INAItemDescription* piItem, const CAny* pclValue,
                        eNA_PARSEDIRECTION eDirection, unsigned nFlags, CNAColumn* pclFound = nullptr);
    // Whether the search stands for that renewal (its column in *ppclColumn), and whether its
    // leaves alone hold the value object, which then takes the new value in place.
    bool _bStandsForValue(CNARecord* pclRecord, INAItemDescription* piItem, unsigned nFlags, CNAColumn* pclFound,
                          CNAColumn** ppclColumn) const;
    bool _bValueObjectOwnedByLeaves(CNAConvertVariant* pclConverter) const;
    // The same search for the current record as the last one built, on another row whose values
    // lead the build through the same steps: see NARecherche.cpp. False when it does not apply (the
    // trees then may hold some of the new values, and are built afresh).
    int _bRenewOnRecord(CNARecord* pclRecord, INAItemDescription* piItem, eNA_PARSEDIRECTION eDirection,
                        unsigned nFlags, const CNARefArray<CNAColumn>* pclColumns,
                        const CNARefArray<CNAColumn>* pclOrder);
    // What the build of a search for the current record read of the record besides its values.
    void _KeepBuiltOnRecord(CNARecord* pclRecord, const CNARefArray<CNAColumn>* pclOrder);
    // Which columns of the record hold a value, one byte each; false when the record has none.
    static bool _s_bDefinedColumns(CNARecord* pclRecord, std::vector<uint8_t>* paDefined);
    void _TreesChanged();
    // The search starts again on its equal part, in the direction given, nothing found yet.
    void _StartOnEqualPart(eNA_PARSEDIRECTION eDirection);
    void _SetContinueParcours(unsigned nDirection);
    void _ReleaseExpressions();
    void _SetFetchItem(INAItemDescription* piItem);

    // ---- conditions (NARechercheKey.cpp); each answers a node with one reference for the caller,
    // or null (no condition)
    CNAExpression* _pclAddExpression(CNARecord* pclRecord, INAItemDescription* piItem, eNAOperator eOp,
                                     const CAny* pclValue, unsigned nFlags, const CNARefArray<CNAColumn>* pclColumns);
    CNAExpression* _pclAddExpressionOneItem(CNARecord* pclRecord, CNAColumn* pclColumn, eNAOperator eOp,
                                            const CAny* pclValue, unsigned nFlags);
    CNAExpression* _pclAddExpressionComposite(CNARecord* pclRecord, CNAColumn* pclColumn, eNAOperator eOp,
                                              const CAny* pclValue, unsigned nFlags,
                                              const CNARefArray<CNAColumn>* pclColumns);
    // The leaf for component i (its sort direction applied), then, while i < nLast, the next ones
    // joined by eJoin.
    CNAExpression* _pclAddKeyExpression(CNARecord* pclRecord, CNAColumn* const* ppclColumns, CAny* pclValues,
                                        int nValues, CNAColumn* pclComposite, int i, int nLast, eNAOperator eOp,
                                        unsigned nFlags, eNAOperator eJoin);
    CNAExpression* _pclAddBorne(CNARecord* pclRecord, CNAColumn* const* ppclColumns, CAny* pclValues, int nValues,
                                CNAColumn* pclComposite, int i, eNAOperator eOp, unsigned nFlags);
    CNAExpression* _pclAddKeyExpressionEq(CNARecord* pclRecord, CNAColumn* const* ppclColumns, CAny* pclValues,
                                          int nValues, int nColumns, CNAColumn* pclComposite, unsigned nFlags);
    CNAExpression* _pclAddKeyExpressionInfSupIndice(CNARecord* pclRecord, CNAColumn* const* ppclColumns,
                                                    CAny* pclValues, int nValues, CNAColumn* pclComposite, int i, int n,
                                                    eNAOperator eOp, unsigned nFlags);
    // The components of a composite value, read from its bytes: 1 when some could be read, 0 when
    // none, -1 (the error set) when the value cannot carry a part it reaches (a binary memo, or a
    // memo text that fills its room in the value, which a longer text was cut to).
    int _GetComponentValue(CNAColumn* pclComposite, const CAny* pclValue, unsigned nFlags, CAny* pclValues, int nMax,
                           int* pnValues, eFILLER* peFiller);
    // Whether the current record is designated by the columns given (the browse's order), not by a
    // unique key: another row holds its key too (see CNADataAccess::pclGetKeySharedNoRef).
    static bool _s_bKeyShared(CNARecord* pclRecord, const CNARefArray<CNAColumn>* pclColumns);
    // Records that the value of the composite key does not carry that part; answers -1.
    int _RefuseComposedPart(CNAColumn* pclComposite, CNAColumn* pclPart, unsigned nUserError);
    // Whether the value given for the item carries every part of it that it reaches; false, with
    // the error set, when the item is a composite key whose value does not. Searching for what was
    // left of a part would find other rows.
    // ppclFound, when given, receives the item's column on the record where it was looked up (else
    // it is left null).
    int _bValueCarried(CNARecord* pclRecord, INAItemDescription* piItem, const CAny* pclValue, unsigned nFlags,
                       CNAColumn** ppclFound = nullptr);

    CNAError* m_pclError;
    uint32_t m_eState = STATE_INACTIVE;
    uint32_t m_eDirection = NA_PARSE_CURRENT;
    uint32_t m_bFound = 0;
    uint32_t m_dwFlags = 0;
    CNAExpression* m_pclEqual = nullptr;
    CNAExpression* m_pclGreater = nullptr;
    CNAExpression* m_pclLess = nullptr;
    CNAExpression* m_pclCurrent = nullptr;
    // A group of the first value past another (bSetGroup with pclFirst): the column, the comparison
    // and the value it went past, noted on the block's command as the group ahead of it.
    CTString m_clFirstOfPast;
    eNAOperator m_eFirstOfPast = NAOP_EMPTY;
    CNAConvertVariant* m_pclFirstOfPast = nullptr;
    void _SetFirstOfPast(const wchar_t* pszColumn, eNAOperator eOp, CNAConvertVariant* pclValue);
    // The bounds of the equal records (bBoundEqualPart), with references on the values.
    CNAColumn* m_pclBoundColumn = nullptr;
    CNAConvertVariant* m_pclBoundLow = nullptr;
    CNAConvertVariant* m_pclBoundHigh = nullptr;
    void _SetBounds(CNAColumn* pclColumn, CNAConvertVariant* pclLow, CNAConvertVariant* pclHigh);
    CRefArray<CNAParameter> m_tabParameters;
    CAny m_clValue;
    // m_clValue not yet written into the leaves' value object (BindValue).
    bool m_bValueBound = false;
    INAItemDescription* m_piFetchItem = nullptr;
    CNAConnectionDescription* m_pclConnection;
    uint64_t m_nTreesGeneration = 0;
    bool m_bRenewedInPlace = false;
    // The last search for the current record built afresh: the record, whether another row held its
    // key, the order's columns, which columns held a value. Valid only while its trees stand.
    struct stBuiltOnRecord {
        bool bValid = false;
        const CNARecord* pclRecord = nullptr;
        bool bKeyShared = false;
        std::vector<const CNAColumn*> aOrder;
        std::vector<uint8_t> aDefined;
    };
    stBuiltOnRecord m_stBuilt;
};

template <>
struct CRefTraits<CNARecherche> {
    static void _AddRef(CNARecherche* p) { p->AddRef(); }
    static void _Release(CNARecherche* p) { p->nRelease(); }
};
