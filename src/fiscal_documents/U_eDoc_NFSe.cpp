// The Manager screen's side of the shared NFS-e operations (C_eDoc_NFSe.cpp): its company values
// from the Manager parameters, the "FA" addresses, and its builder context and invoice writers.
#include "fiscal_documents/U_eDoc.h"
#include "fiscal_documents/internal/Campos.h"

#include "platform/core/Utf8.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"

namespace U_eDoc {

using plat::u;

namespace {

using fiscal_documents::campos::campo;

} // namespace

// ---- session values ----

QString TF_eDoc::cnpjEmpresa() { return cnpjEGrupo().first; }

QString TF_eDoc::cidadeEmpresa()
{
    // The parameters must be ensured before the query is read. Without an open query or a row the
    // city is an empty string, not an error.
    garantirParametros();
    plat::db::Query& p = manager().Q_Parametros;
    return p.active() && !p.isEmpty() ? campo(p, "CIDADE") : QString();
}

QStringList TF_eDoc::emailsFaturamento(double id_entidade)
{
    plat::db::Query q;
    q.setObjectName(QStringLiteral("Q_email"));
    // Grouping gives each address once, ordered by its lowest row id: rows 5 a, 7 b and 9 a give
    // a, b.
    q.sql.assign({QStringLiteral("SELECT EE.EMAIL FROM KALVO_VEN.ENTIDADE_EMAIL EE"),
                  QStringLiteral(" WHERE EE.ID_ENTIDADE = :id_entidade AND EE.TIPO_MAIL = 'FA'"),
                  QStringLiteral(" GROUP BY EE.EMAIL ORDER BY MIN(EE.ID_ENTIDADE_EMAIL)")});
    q.param(QStringLiteral("id_entidade")).setAsFloat(id_entidade);
    q.open();
    QStringList out;
    // Blank addresses are skipped. Trimming happens after the grouping, so two stored spellings
    // that differ in outer spaces can both be returned.
    for (q.first(); !q.eof(); q.next())
        if (!q.field(0).asString().trimmed().isEmpty()) out << q.field(0).asString().trimmed();
    return out;
}

// ---- the shared NFS-e operations' hooks ----

QString TF_eDoc::cnpjNFSe() { return cnpjEmpresa(); }
QString TF_eDoc::cidadeNFSe() { return cidadeEmpresa(); }
U_eDoc_TX2NFe::TContextoTX2NFe TF_eDoc::contextoTX2NFSe() { return contextoTX2(); }
// NFS-e rows are read and written by the NF-e methods, so a change to those methods also reaches
// the NFS-e.
void TF_eDoc::atualizarNumeracaoNFSe(plat::db::DataSet& selecao) { atualizarNumeracaoNFe(selecao); }
// Writes nothing unless the reply's situation is "A".
void TF_eDoc::gravarNFSeAutorizada(const TRetornoManager& r) { setarNFeAutorizada(r); }

void TF_eDoc::gravarNFSeCancelada(const TRetornoManager& r)
{
    setarSituacaoNFeCancelada(r.id_documento, r.chaveAcesso, r.protocoloCancelamento, r.dataCancelamento);
}

QStringList TF_eDoc::emailsNFSe(double id_entidade, int codigo_empresa)
{
    (void)codigo_empresa;
    // The company code is ignored: the addresses depend on the entity alone.
    return emailsFaturamento(id_entidade);
}

} // namespace U_eDoc
