// The component back-end's side of the shared NFS-e operations (C_eDoc_NFSe.cpp): the session of
// the company's manager parameters before each operation, the company's CNPJ and city from the
// screen's parameter row, this back-end's builder context (its printer rule, and no
// "ImpostoRetido" line in the municipal service blocks), its invoice writers and the "FA"
// addresses of Q_email.
#include "fiscal_components/U_eDoc_Nativo.h"

#include "fiscal_documents/U_eDoc_ManagerNFCe.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"

namespace U_eDoc_Nativo {

namespace {

QString valorParametro(plat::db::Query& p, const char* coluna)
{
    const plat::db::Field* f = p.active() && !p.isEmpty() ? p.findField(QLatin1String(coluna)) : nullptr;
    return f && !f->isNull() ? f->asString() : QString();
}

} // namespace

void TF_eDoc_Nativo::prepararSessaoNFSe()
{
    if (!Q_ParametrosNFe_->active()) abrirParametrosEDoc();
    managerNFCe_->setarSessao(*Q_ParametrosNFe_);
}

QString TF_eDoc_Nativo::cnpjNFSe()
{
    if (!Q_ParametrosNFe_->active()) abrirParametrosEDoc();
    return valorParametro(*Q_ParametrosNFe_, "CNPJ");
}

QString TF_eDoc_Nativo::cidadeNFSe()
{
    if (!Q_ParametrosNFe_->active()) abrirParametrosEDoc();
    return valorParametro(*Q_ParametrosNFe_, "CIDADE");
}

U_eDoc_TX2NFe::TContextoTX2NFe TF_eDoc_Nativo::contextoTX2NFSe()
{
    U_eDoc_TX2NFe::TContextoTX2NFe c = contextoTX2();
    c.opcoes.servicoNFSeSemImpostoRetido = true;
    return c;
}

void TF_eDoc_Nativo::atualizarNumeracaoNFSe(plat::db::DataSet& selecao) { atualizarNumeracaoNFe(selecao); }

void TF_eDoc_Nativo::gravarNFSeAutorizada(const TRetornoManager& r)
{
    setarNFeAutorizada(r.protocolo, r.dataAutorizacao, r.situacao, r.id_documento);
}

void TF_eDoc_Nativo::gravarNFSeCancelada(const TRetornoManager& r)
{
    setarSituacaoNFeCancelada(r.protocoloCancelamento, r.dataCancelamento, QString(), r.id_documento);
}

QStringList TF_eDoc_Nativo::emailsNFSe(double id_entidade, int codigo_empresa)
{
    plat::db::Query& q = *Q_email;
    q.close();
    q.param(QStringLiteral("id_entidade")).setAsFloat(id_entidade);
    q.param(QStringLiteral("codigo_empresa")).setAsInteger(codigo_empresa);
    q.open();
    QStringList out;
    for (q.first(); !q.eof(); q.next()) {
        const QString e = q.field(QStringLiteral("EMAIL")).asString().trimmed();
        if (!e.isEmpty() && !out.contains(e)) out << e;
    }
    return out;
}

} // namespace U_eDoc_Nativo
