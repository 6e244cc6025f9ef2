// The company's e-document parameters as the service layer keeps them, the temporary folder, the
// voiding of an NF-e range through a component, and the events reading in the form the invoice
// screens call it.
#include "fiscal_documents/api/U_ControleTipoDocumento.h"

#include <QDir>
#include "fiscal_documents/service/U_ControleTipoDocumento_Parametros.h"
#include "fiscal_documents/service/U_ControleTipoDocumento_Retornos.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"

namespace U_ControleTipoDocumento {

namespace {

// One record for the whole process, created on first use. Loading another company replaces the
// values for everyone who reads them.
TParametrosEDoc& estado()
{
    static TParametrosEDoc valores;
    return valores;
}

// The one parameter query of the company: its NF-e parameters, the company and its state.
void abreParametros(plat::db::Query& q, double codigoEmpresa)
{
    // The field names read later are these column names and aliases. The outer join on the state
    // keeps the company's row even when its UF has no entry in the state table.
    q.sql.assign({QStringLiteral("SELECT E.UF, KALVO.SO_NUMERO(E.CGC) CNPJ,"),
                  QStringLiteral("       ARQUIVO_SERVIDORES_HOM ArquivoServidoresHom, ARQUIVO_SERVIDORES_PROD ArquivoServidoresProd,"),
                  QStringLiteral("       DIRETORIO_ESQUEMAS DiretorioEsquemas, DIRETORIO_TEMPLATES DiretorioTemplates,"),
                  QStringLiteral("       DIRETORIO_LOG DiretorioLog, DIRETORIO_XML_DEST Destinatario,"),
                  QStringLiteral("       TIPO_CERTIFICADO TipoCertificado, CAMINHO_CERTIFICADO CaminhoCertificado,"),
                  QStringLiteral("       SENHA_CERTIFICADO SenhaCertificado, IDENTIFICACAO_AMBIENTE_NFE Ambiente,"),
                  QStringLiteral("       MENSAGEIRO, ES.FUSO_HORARIO, ARQUIVO_LOGO"),
                  QStringLiteral("  FROM KALVO_NFE.PARAMETROS P, KALVO_FIS.EMPRESA E, KALVO_MAT.ESTADO ES"),
                  QStringLiteral(" WHERE P.CODIGO_EMPRESA = E.CODIGO_EMPRESA"),
                  QStringLiteral("   AND E.UF = ES.UF (+)"),
                  QStringLiteral("   AND P.CODIGO_EMPRESA = :P_CODIGO_EMPRESA")});
    q.param(QStringLiteral("P_CODIGO_EMPRESA")).setAsFloat(codigoEmpresa);
    q.open();
}

} // namespace

// This is a reference to the live record, not a snapshot: a caller that keeps it sees the next
// company's values after another load.
const TParametrosEDoc& parametrosEDoc() { return estado(); }

// The query runs before the record is touched, so a failing query leaves the previous company's
// values in place. A company without a row instead empties the fields assigned here, so that
// nothing of the previous company remains in them.
void carregarParametrosEDoc(double codigoEmpresa)
{
    plat::db::Query q;
    abreParametros(q, codigoEmpresa);
    TParametrosEDoc& v = estado();
    auto texto = [&](const char* campo) { return q.isEmpty() ? QString() : q.field(QLatin1String(campo)).asString(); };
    v.MENSAGEIRO = texto("MENSAGEIRO");
    v.CNPJ = texto("CNPJ");
    v.UF = texto("UF");
    v.CaminhoCertificado = texto("CaminhoCertificado");
    v.SenhaCertificado = texto("SenhaCertificado");
    v.arquivo_logo = texto("ARQUIVO_LOGO");
}

// Copies the values out of the shared record, so a later load does not change what a caller
// already holds. MENSAGEIRO is not part of the copy.
TParametrosComponentes parametrosComponentesEDoc()
{
    const TParametrosEDoc& v = estado();
    TParametrosComponentes p;
    p.CNPJ = v.CNPJ;
    p.UF = v.UF;
    p.CaminhoCertificado = v.CaminhoCertificado;
    p.SenhaCertificado = v.SenhaCertificado;
    p.arquivo_logo = v.arquivo_logo;
    return p;
}

std::unique_ptr<TspdNFe> criarComponenteNFe(int codigoEmpresa)
{
    // Loading must come first, because the next line builds the component from the shared record.
    // As a side effect this company becomes the current one for parametrosEDoc as well.
    carregarParametrosEDoc(codigoEmpresa);
    return criarComponenteNFe(parametrosComponentesEDoc());
}

std::unique_ptr<TspdNFCe> criarComponenteNFCe(int codigoEmpresa)
{
    carregarParametrosEDoc(codigoEmpresa);
    return criarComponenteNFCe(parametrosComponentesEDoc());
}

// Queries the database directly and leaves the shared record alone, so asking about another
// company does not switch the loaded one. The result is empty when the company has no parameters.
QString obterMensageiro(int codigoEmpresa)
{
    plat::db::Query q;
    abreParametros(q, codigoEmpresa);
    return q.isEmpty() ? QString() : q.field(QStringLiteral("MENSAGEIRO")).asString();
}

void obterMensageiro(int codigoEmpresa, QString& mensageiro) { mensageiro = obterMensageiro(codigoEmpresa); }

QString obterPastaTemporaria()
{
    constexpr int kMaximo = 260;
    QString pasta = QDir::toNativeSeparators(QDir::tempPath());
    // An empty result means there is no usable folder, and callers have to test for it before
    // appending a file name.
    if (pasta.isEmpty() || !QDir(pasta).exists()) return {};
    if (!pasta.endsWith(QDir::separator())) pasta += QDir::separator();
    // The limit is applied after the separator is added: 259 characters plus the separator still
    // pass, 260 plus the separator give empty text. The result ends with one separator, as in
    // "/tmp/".
    return pasta.size() > kMaximo ? QString() : pasta;
}

void obterPastaTemporaria(QString& pasta) { pasta = obterPastaTemporaria(); }

TRetornoManager inutilizarNFe(plat::edoc::NFeComponent& componente, const QString& aAno, const QString& aCNPJCPF,
                              const QString& aModelo, const QString& aSerie, const QString& aNFIni, const QString& aNFFin,
                              const QString& aJustificativa)
{
    return lerRetornoInutilizacao(
        componente.inutilizarNF(QString(), aAno, aCNPJCPF, aModelo, aSerie, aNFIni, aNFFin, aJustificativa));
}

void lerRetornoEventoConsulta(const QString& xml, TRetEventos& retorno)
{
    // The const reference selects the overload that returns a value; passing retorno itself would
    // choose this function again. The assignment happens after that reader returns, so it works
    // from the intact previous contents, and an error leaves retorno unchanged.
    const TRetEventos& anterior = retorno;
    retorno = lerRetornoEventoConsulta(xml, anterior);
}

} // namespace U_ControleTipoDocumento
