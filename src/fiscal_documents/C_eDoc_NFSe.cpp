// The NFS-e steps both e-document manager screens share.
#include "fiscal_documents/C_eDoc.h"

#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

namespace C_eDoc {

using plat::u;

void TF_eDocBase::gerenciaEnvioemailsNFSe(plat::db::DataSet& query)
{
    struct Botoes {
        TF_eDocBase* t;
        ~Botoes() { t->habilitarBotoes(true, false); }
    } volta{this};
    habilitarBotoes(false, false);
    for (query.first(); !query.eof(); query.next())
        enviarEmailNFSe(query.field(QStringLiteral("ID_NOTA_FISCAL")).asFloat(), query.field(QStringLiteral("NOME_DEST")).asString(),
                        query.field(QStringLiteral("NUMERO_DOCUMENTO")).asString(),
                        query.field(QStringLiteral("ID_ENTIDADE_DEST")).asFloat());
}

void TF_eDocBase::enviarEmailNFSe(double id_nota, const QString& nome_dest, const QString& numero, double id_entidade_dest)
{
    (void)id_nota, (void)nome_dest, (void)id_entidade_dest;
    escreverLog(u("Email da NFS-e ") + numero + u(": ") + u(kIndisponivel), 0x0000FF);
}

} // namespace C_eDoc
