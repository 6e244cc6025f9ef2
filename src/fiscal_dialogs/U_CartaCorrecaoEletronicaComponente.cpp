/*
 * Drives the correction-letter screen through an NF-e component held in the process, overriding
 * the steps that the base screen leaves open. The component is created when the screen is shown,
 * and the consultation, sending, e-mail and preview all go through it, so none of them can run
 * earlier. Replies are parsed into a TRetornoManager and reduced to the base class's situacao_,
 * mensagem_ and protocolo_. E-mail and preview first load the selected letter into xml_ and write
 * it to the temporary folder under the access key.
 */
#include "fiscal_dialogs/U_CartaCorrecaoEletronicaComponente.h"

#include <stdexcept>
#include <QFile>
#include <QFileInfo>
#include "fiscal_dialogs/U_CartaCorrecaoEletronicaDetalhe.h"
#include "fiscal_documents/service/U_ControleTipoDocumento_Retornos.h"
#include "frame/U_KALVO.h"
#include "frame/U_KALVO_Interface.h"
#include "platform/core/Files.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/edoc/Components.h"
#include "platform/ui/Events.h"

namespace U_CartaCorrecaoEletronicaComponente {

using namespace plat::ui;
using U_CartaCorrecaoEletronica::clBlack;
using U_CartaCorrecaoEletronica::clGreen;
using U_CartaCorrecaoEletronica::clRed;
using U_ControleTipoDocumento::TRetornoManager;

TF_CartaCorrecaoEletronicaComponente* F_CartaCorrecaoEletronicaComponente = nullptr;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Gives an empty string when the dataset is closed, the column is missing or the value is null, so
// a misspelt column name raises no error here.
QString texto(const plat::db::DataSet& ds, const char* campo)
{
    plat::db::Field* f = ds.active() ? ds.findField(QString::fromLatin1(campo)) : nullptr;
    return f && !f->isNull() ? f->asString() : QString();
}

// Accepts surrounding blanks, so " 135 " gives 135; an empty or non-numeric text raises instead of
// passing as code 0.
int inteiro(const QString& t)
{
    bool ok = false;
    const int n = t.trimmed().toInt(&ok);
    if (!ok) throw std::runtime_error(("'" + t + "' não é um código de retorno válido").toStdString());
    return n;
}

} // namespace

TF_CartaCorrecaoEletronicaComponente::TF_CartaCorrecaoEletronicaComponente(QWidget* owner, const QString& name)
    : TF_CartaCorrecaoEletronica(owner, name)
{
    // The NF-e query and the recipients' addresses carry what the component needs.
    Q_NFe->sql.assign(sqlNFe());
    // Virtual calls made while the base constructor runs cannot reach this class's overrides, so
    // both statements are assigned again here.
    Q_DadosEmail->sql.assign(sqlDadosEmail());
    // B_NovoClick is not virtual in the base, so the button must be bound again to reach this
    // class's version.
    events(B_Novo).onClick = [this](QWidget*) { B_NovoClick(); };
}

TF_CartaCorrecaoEletronicaComponente::~TF_CartaCorrecaoEletronicaComponente() = default;

QStringList TF_CartaCorrecaoEletronicaComponente::sqlNFe() const
{
    QStringList sql = TF_CartaCorrecaoEletronica::sqlNFe();
    // The extra column goes in ahead of the base statement's last four lines: with 20 lines it
    // lands at index 16. Changing the tail of the base SQL means revisiting this offset, and the
    // alias N must remain. The nested MAX picks the letter with the highest sequence number.
    sql.insert(sql.size() - 4, QStringLiteral("       , (SELECT C.XML FROM KALVO_NFE.NOTA_FISCAL_CCE C WHERE C.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL"
                                              " AND C.SEQUENCIAL_EVENTO = (SELECT MAX(C2.SEQUENCIAL_EVENTO) FROM"
                                              " KALVO_NFE.NOTA_FISCAL_CCE C2 WHERE C2.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL)) XML_CCE"));
    return sql;
}

QStringList TF_CartaCorrecaoEletronicaComponente::sqlDadosEmail() const
{
    // PARAMETROS is joined on the company alone, so every address row repeats that company's SMTP
    // settings. A company without a PARAMETROS row yields no addresses at all.
    return {QStringLiteral("SELECT /*PRG# 8994*/ EM.*, P.SERVIDOR_SMTP, P.EMAIL_REMETENTE, P.PORTA_SMTP, P.USUARIO_AUT_SMTP, P.SENHA_EMAIL"),
            QStringLiteral("  FROM KALVO_VEN.ENTIDADE_EMAIL EM"),
            QStringLiteral(" INNER JOIN KALVO_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = :codigo_empresa"),
            QStringLiteral(" WHERE EM.ID_ENTIDADE = :id_entidade AND EM.TIPO_MAIL = 'FA'"),
            QStringLiteral(" ORDER BY EM.ID_ENTIDADE_EMAIL")};
}

void TF_CartaCorrecaoEletronicaComponente::mostrado()
{
    spdNFe = U_ControleTipoDocumento::criarComponenteNFe(empresa());
}

void TF_CartaCorrecaoEletronicaComponente::B_NovoClick()
{
    TF_CartaCorrecaoEletronica::B_NovoClick();
    const plat::Variant codigo = MainTable->field(QStringLiteral("CODIGO")).value();
    // Reopened with the CODIGO of MainTable's current row, because transmitir reads the agency
    // code and time zone from this query.
    Q_NFe->close();
    Q_NFe->param(QStringLiteral("id_nota_fiscal")).setValue(codigo);
    Q_NFe->open();
}

QString TF_CartaCorrecaoEletronicaComponente::descricaoSituacao(const QString& situacao)
{
    plat::db::Query q;
    q.databaseName = QStringLiteral("Data_Base");
    q.sql.assign({QStringLiteral("SELECT SUBSTR(KALVO_NFE.DESCRICAO_SITUACAO(:situacao), 1, 100) DESCRICAO FROM DUAL")});
    q.param(QStringLiteral("situacao")).setAsString(situacao);
    q.open();
    return texto(q, "DESCRICAO");
}

// Rebuilds a consultation reply in the form validaRetornoTratado expects: the raw code moves to
// codigoRetorno and situacao receives its converted value. Any standard exception, including a
// non-numeric code, is raised again with the document warning in front.
TRetornoManager TF_CartaCorrecaoEletronicaComponente::formatarRetornoConsulta(const TRetornoManager& retSefaz, const QString& xml)
{
    try {
        TRetornoManager r;
        r.id_documento = 0;
        r.protocolo = retSefaz.protocolo;
        r.chaveAcesso = retSefaz.chaveAcesso;
        r.dataCancelamento = retSefaz.dataCancelamento;
        r.dataAutorizacao = retSefaz.dataAutorizacao;
        r.protocoloCancelamento = retSefaz.protocoloCancelamento;
        r.protocoloEncerramento = retSefaz.protocoloEncerramento;
        r.digitoChaveAcesso = r.chaveAcesso.right(1);
        // Offsets are zero-based within the 44-digit access key: model at 20-21, series at 22-24,
        // number at 25-33, emission form at 34 and check digit last.
        r.numero_documento = r.chaveAcesso.mid(25, 9);
        r.serie_documento = r.chaveAcesso.mid(22, 3);
        r.formaEmissao = r.chaveAcesso.mid(34, 1);
        r.modeloDocumento = r.chaveAcesso.mid(20, 2);
        r.EPEC = r.modeloDocumento == u"55"
              && (retSefaz.descricaoSituacao.contains(QStringLiteral(" EPEC ")) || r.formaEmissao == u"4");
        r.codigoRetorno = retSefaz.situacao;
        r.descricaoRetorno = retSefaz.descricaoSituacao;
        r.situacao = U_ControleTipoDocumento::converterSituacaoSefaz(inteiro(retSefaz.situacao));
        r.descricaoSituacao = descricaoSituacao(retSefaz.descricaoSituacao);
        r.xmlDestinatario = xml;
        return r;
    } catch (const std::exception& e) {
        throw std::runtime_error((u("Atenção! O Manager eDoc encontrou problemas com este documento! Verifique! ") + u'\r'
                                  + QString::fromUtf8(e.what()))
                                     .toStdString());
    }
}

// For "C" the situation was already converted by formatarRetornoConsulta; for "T" it is still the
// raw event code and is converted here. Any other tipo changes nothing.
void TF_CartaCorrecaoEletronicaComponente::validaRetornoTratado(const TRetornoManager& retSefaz, const QString& tipo)
{
    if (tipo == u"C") {
        mensagem_ = retSefaz.descricaoRetorno;
        situacao_ = descricaoSituacao(retSefaz.situacao);
        exibirLog(mensagem_, clBlack);
    } else if (tipo == u"T") {
        const QString letra = U_ControleTipoDocumento::converterSituacaoEvento(inteiro(retSefaz.situacao));
        situacao_ = descricaoSituacao(letra);
        mensagem_ = retSefaz.descricaoRetorno;
        if (situacao_ != u"Autorizada") {
            // Unless the description is exactly "Autorizada", situacao_ ends up holding the raw
            // return code rather than a description.
            situacao_ = retSefaz.situacao;
            exibirLog(retSefaz.descricaoRetorno, clRed);
        } else {
            exibirLog(retSefaz.descricaoRetorno, clGreen);
        }
    }
}

void TF_CartaCorrecaoEletronicaComponente::consultarNFeManagerEdoc()
{
    // The manager connection's query runs as on the other screen; nothing of it is used here.
    Q_ParametrosManager->close();
    Q_ParametrosManager->param(QStringLiteral("codigo_empresa")).setAsInteger(empresa());
    Q_ParametrosManager->open();
    const QString retorno = spdNFe->consultarNF(chaveAcesso());
    validaException(retorno);
    // Only the parsing is wrapped here; formatarRetornoConsulta adds the same warning to its own
    // errors, so calling it inside this try would prefix the message twice.
    TRetornoManager lido;
    try {
        lido = U_ControleTipoDocumento::lerRetornoConsulta(retorno);
    } catch (const std::exception& e) {
        throw std::runtime_error((u("Atenção! O Manager eDoc encontrou problemas com este documento! Verifique! ") + u'\r'
                                  + QString::fromUtf8(e.what()))
                                     .toStdString());
    }
    validaRetornoTratado(formatarRetornoConsulta(lido, retorno), QStringLiteral("C"));
}

bool TF_CartaCorrecaoEletronicaComponente::situacaoConsultaAutorizada() const { return situacao_ == u"Autorizada"; }

void TF_CartaCorrecaoEletronicaComponente::transmitir(const QString& textoCorrecao)
{
    const QString chave = chaveAcesso();
    // The event time comes from the server clock, not the workstation's.
    const QString retorno = spdNFe->enviarCCe(chave, textoCorrecao,
                                              U_CartaCorrecaoEletronica::dataHoraEvento(U_KALVO::DataHoraServidor().days()),
                                              texto(*Q_NFe, "CODIGO_ORGAO_SEFAZ"), QStringLiteral("0"), idEvento,
                                              texto(*Q_NFe, "FUSO_HORARIO"));
    validaException(retorno);
    const TRetornoManager r = U_ControleTipoDocumento::lerRetornoEventoCTe(retorno);
    // Stored before the outcome is judged, so it is replaced even when the event is refused.
    protocolo_ = r.protocolo;
    validaRetornoTratado(r, QStringLiteral("T"));
    // Cleared first so that an earlier letter's XML cannot remain when the component left no file.
    xmlCCe_.clear();
    const QString arquivo = spdNFe->xmlFilePath(chave, QStringLiteral("-cce.xml"));
    if (QFileInfo::exists(arquivo)) xmlCCe_ = QString::fromUtf8(plat::files::readFileToBlob(arquivo));
}

void TF_CartaCorrecaoEletronicaComponente::logAposGravar(const QString&)
{
    // The reply passed in is ignored, since transmitir already logs its description.
    exibirLog(QStringLiteral("CCe enviada com sucesso!"), clBlack);
}

// Loads xml_ from MainTable's current row as well as writing the file, and callers depend on that.
// The name is the NF-e's key, so all letters of one NF-e share it.
QString TF_CartaCorrecaoEletronicaComponente::gravaXmlTemporario()
{
    const QString chave = chaveAcesso();
    xml_ = texto(*MainTable, "XML");
    const QString arquivo = plat::files::pathInFolder(U_ControleTipoDocumento::obterPastaTemporaria(), chave + QStringLiteral(".xml"));
    plat::files::writeBlobToFile(xml_.toUtf8(), arquivo);
    return arquivo;
}

void TF_CartaCorrecaoEletronicaComponente::prepararEmail()
{
    // Must come first: the export below reads xml_. The pdf_ set here is what enviarEmailEndereco
    // attaches for each address.
    gravaXmlTemporario();
    pdf_ = plat::files::pathInFolder(U_ControleTipoDocumento::obterPastaTemporaria(), chaveAcesso() + QStringLiteral(".pdf"));
    spdNFe->exportarCCe(xml_, pdf_);
}

void TF_CartaCorrecaoEletronicaComponente::enviarEmailEndereco(const QString& email)
{
    exibirLog(QStringLiteral("Configurando envio de email..."), clBlack);
    exibirLog(u("Carregando parâmetros..."), clBlack);
    // A reference to the component's own settings, so they must be complete before the send;
    // clearing the copy lists drops whatever they held before.
    plat::edoc::EmailSettings& s = spdNFe->emailSettings();
    s.servidorSmtp = texto(*Q_DadosEmail, "SERVIDOR_SMTP");
    s.porta = texto(*Q_DadosEmail, "PORTA_SMTP").toInt();
    s.tempoLimiteMs = 60000;
    s.emailRemetente = texto(*Q_DadosEmail, "EMAIL_REMETENTE");
    s.usuario = texto(*Q_DadosEmail, "USUARIO_AUT_SMTP");
    s.senha = texto(*Q_DadosEmail, "SENHA_EMAIL");
    s.emailDestinatario = email;
    s.cc.clear();
    s.cco.clear();
    s.assunto = u("Envio de Nota Fiscal Eletrônica");
    s.mensagem = u("Segue em anexo o XML da Carta de Correção Eletrônica");
    const QString xml = plat::files::pathInFolder(U_ControleTipoDocumento::obterPastaTemporaria(), chaveAcesso() + QStringLiteral(".xml"));
    spdNFe->enviarNotaDestinatarioAnexos(pdf_, xml, {});
    exibirLog(QStringLiteral("Enviando email..."), clBlack);
}

void TF_CartaCorrecaoEletronicaComponente::B_FiltroClick()
{
    try {
        gravaXmlTemporario();
        // The letter's PDF made afresh, so what opens is this letter and not one an earlier
        // e-mail left in the temporary folder.
        const QString pdf = plat::files::pathInFolder(U_ControleTipoDocumento::obterPastaTemporaria(),
                                                      chaveAcesso() + QStringLiteral(".pdf"));
        spdNFe->imprimirCCe(xml_, QString());
        // With the old file gone, the existence test below succeeds only if this export produced a
        // PDF; a letter with blank XML opens nothing.
        QFile::remove(pdf);
        if (!xml_.trimmed().isEmpty()) spdNFe->exportarCCe(xml_, pdf);
        if (QFileInfo::exists(pdf)) U_KALVO::AbreArquivo(pdf);
    } catch (const plat::SilentAbort&) {
        // Passed on untouched to keep its type, which the handler below would turn into a plain
        // runtime_error.
        throw;
    } catch (const std::exception& e) {
        throw std::runtime_error(e.what());
    }
}

// Printing takes the same path as the preview, opening the PDF instead of the base class's own
// print step.
void TF_CartaCorrecaoEletronicaComponente::B_PrintClick() { B_FiltroClick(); }

} // namespace U_CartaCorrecaoEletronicaComponente
