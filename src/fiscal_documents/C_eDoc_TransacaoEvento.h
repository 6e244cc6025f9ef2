#pragma once
// A transaction of the shared connection around one document's event and its record: started
// unless one is open, committed or rolled back only when it is still open.
#include "platform/db/Database.h"
#include "platform/db/Query.h"

namespace C_eDoc {

class TTransacaoEvento {
public:
    TTransacaoEvento() : db_(plat::db::Query().database())
    {
        if (db_ && !db_->inTransaction()) db_->startTransaction();
    }
    void commit()
    {
        if (db_ && db_->inTransaction()) db_->commit();
    }
    void rollback()
    {
        if (db_ && db_->inTransaction()) db_->rollback();
    }

private:
    plat::db::Database* db_;
};

} // namespace C_eDoc
