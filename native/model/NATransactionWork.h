// CNATransactionWork: the work done inside one level of a transaction. A rollback that ends the
// level, or any level that holds it, undoes it; a commit of the outermost level keeps it for
// good. A write that takes a row away keeps the work of the innermost level open then, and asks
// it later whether a rollback has given the row back: where the row is stored may have changed
// since (VACUUM FULL, CLUSTER), so the server's answer alone cannot tell.
#pragma once

#include <cstdint>

#include "native/model/Interf.h"

class CNATransactionWork : public CInterf {
public:
    // The work of a level begun inside the level whose work is pclHolder (null: the outermost);
    // the holder is referenced, and outlives the level's end as long as this work is kept.
    explicit CNATransactionWork(CNATransactionWork* pclHolder);
    CNATransactionWork(const CNATransactionWork&) = delete;
    CNATransactionWork& operator=(const CNATransactionWork&) = delete;
    ~CNATransactionWork() override;

    // The level was rolled back.
    void Undo() { m_bUndone = 1; }
    // Whether a rollback undid the work: of this level, or of one that holds it.
    bool bUndone() const;
    // Whether a rollback of pclLevel's level undoes this work too: it is that work, or one of a
    // level begun inside it.
    bool bWithin(const CNATransactionWork* pclLevel) const;
    // The work of the outermost level that holds this one (itself for an outermost level's).
    const CNATransactionWork* pclGetOutermost() const;

private:
    CNATransactionWork* m_pclHolder;
    uint32_t m_bUndone = 0;
};
