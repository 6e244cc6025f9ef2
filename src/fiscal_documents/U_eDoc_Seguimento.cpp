// The Manager screen's follow-ups of issued NF-e and NFS-e: the e-mail resend through the
// e-document manager server (one request per invoice address of the recipient), the XML export
// to a folder, the preview (the server's PDFs merged into one file, and the conference report of
// the invoices not yet authorized) and the dispatch of the export, e-mail and preview buttons.
#include "fiscal_documents/U_eDoc_Relatorios.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QStringDecoder>
#include "frame/Rotinas.h"
#include "frame/U_KALVO.h"
#include "frame/U_KALVO_Interface.h"
#include "frame/U_Preview.h"
#include "platform/core/Files.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Handlers.h"

namespace U_eDoc {

using namespace plat::ui;
using plat::u;
using U_ClienteManager::clBlack;
using U_ClienteManager::clGreen;
using U_ClienteManager::clRed;
using Rotinas::CodificaURL;
namespace rep = plat::report;

namespace {

[[noreturn]] void erro(const QString& texto) { throw std::runtime_error(texto.toStdString()); }
QString textoDe(const std::exception& e) { return plat::ui::errorText(e); }
QString campo(plat::db::DataSet& ds, const char* nome) { return ds.field(QString::fromLatin1(nome)).asString(); }
double numero(plat::db::DataSet& ds, const char* nome) { return ds.field(QString::fromLatin1(nome)).asFloat(); }
int inteiro(plat::db::DataSet& ds, const char* nome)
{
    const plat::db::Field& f = ds.field(QString::fromLatin1(nome));
    return f.isNull() ? 0 : f.asInteger();
}
QString agora() { return QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyhhmmss")); }
bool autorizadaOuCancelada(const QString& s) { return s.startsWith(u'A') || s.startsWith(u'C'); }

// The numbers of the rows the e-mail and export accept not (neither authorized nor cancelled);
// the row count in linhas.
QStringList recusadas(plat::db::DataSet& sel, int& linhas)
{
    QStringList out;
    linhas = 0;
    for (sel.first(); sel.active() && !sel.eof(); sel.next()) {
        ++linhas;
        if (!autorizadaOuCancelada(campo(sel, "SITUACAO"))) out << campo(sel, "NUMERO_DOCUMENTO");
    }
    return out;
}

// ---- conference report ----

rep::Printable texto(const QString& nome, double x, double y, double w, const QString& campoOuTexto, bool dado,
                     double tamanho = 7, bool negrito = false)
{
    rep::Printable p;
    p.name = nome;
    p.kind = dado ? rep::ItemKind::DataText : rep::ItemKind::Label;
    p.rect = QRectF(x, y, w, 4);
    (dado ? p.field : p.text) = campoOuTexto;
    p.font.pointSize = tamanho;
    p.font.bold = negrito;
    return p;
}

// Caption above, value below.
void caixa(rep::Band& b, double x, double y, double w, const char* rotulo, const char* nomeCampo)
{
    b.add(texto(QString(), x, y, w, u(rotulo), false, 5.5));
    b.add(texto(QString(), x, y + 3, w, QString::fromLatin1(nomeCampo), true, 7));
}

void montarConferencia(rep::Report& r, TF_eDoc::TRelatorios& d, const QString& nome)
{
    r = rep::Report();
    r.name = nome;
    r.title = u("Documento para Conferência");
    r.margins = {8, 8, 8, 8};
    r.data = &d.ppConferencia;
    r.beforePrint = [&d](rep::Report& rel) {
        rep::Printable* logo = rel.find(QStringLiteral("ppImage5"));
        if (!logo || !logo->visible || d.ppImageTag != 0) return;
        d.ppImageTag = 1;
        try {
            if (auto img = U_KALVO::LogotipoEmpresa()) logo->image = *img;
        } catch (const std::exception&) {
        }
    };
    rep::Band& cab = r.addBand(rep::BandKind::GroupHeader, 86, QStringLiteral("ppGroupHeaderBand2"));
    cab.groupField = QStringLiteral("ID_NOTA_FISCAL");
    cab.newPageAfter = false;
    rep::Printable logo;
    logo.name = QStringLiteral("ppImage5");
    logo.kind = rep::ItemKind::Image;
    logo.rect = QRectF(0, 0, 25, 16);
    logo.stretch = false;
    cab.add(logo);
    cab.add(texto(QStringLiteral("FANTASIA_EMIT"), 28, 0, 100, QStringLiteral("FANTASIA_EMIT"), true, 9, true));
    cab.add(texto(QString(), 28, 5, 100, QStringLiteral("ENDERECO_REMETENTE"), true));
    cab.add(texto(QString(), 28, 9, 70, QStringLiteral("MUNICIPIO_EMIT"), true));
    cab.add(texto(QString(), 100, 9, 40, QStringLiteral("FONE_EMITENTE"), true));
    cab.add(texto(QStringLiteral("lblTitulo1"), 140, 0, 50, u("Documento"), false, 11, true));
    cab.add(texto(QStringLiteral("lblTitulo2"), 140, 5, 50, u("para"), false, 11, true));
    cab.add(texto(QStringLiteral("lblTitulo3"), 140, 10, 50, u("Conferência"), false, 11, true));
    cab.add(texto(QString(), 28, 13, 12, u("No."), false, 8, true));
    cab.add(texto(QStringLiteral("NUMERO_DOCUMENTO"), 40, 13, 30, QStringLiteral("NUMERO_DOCUMENTO"), true, 8, true));
    cab.add(texto(QString(), 72, 13, 12, u("Série:"), false, 8));
    cab.add(texto(QString(), 84, 13, 15, QStringLiteral("SERIE"), true, 8));
    cab.add(texto(QString(), 100, 13, 15, QStringLiteral("TIPO_NOTA"), true, 8));
    cab.add(texto(QString(), 112, 13, 28, u("Saída: 1 / Entrada: 2"), false, 6));
    cab.add(texto(QString(), 0, 19, 100, u("Destinatário/Remetente"), false, 7, true));
    caixa(cab, 0, 23, 95, "Nome / Razão Social", "NOME_DEST");
    caixa(cab, 97, 23, 45, "CNPJ / CPF", "CNPJ_CPF_DESTINATARIO");
    caixa(cab, 144, 23, 40, "Data da Emissão", "DATA_EMISSAO_NOTA");
    caixa(cab, 0, 30, 95, "Endereço", "ENDERECO_DESTINATARIO");
    caixa(cab, 97, 30, 45, "Bairro", "BAIRRO_DEST");
    caixa(cab, 144, 30, 40, "Data Saída/Entrada", "DATA_SAIDA_ENTRADA_NOTA");
    caixa(cab, 0, 37, 30, "CEP", "CEP_DEST");
    caixa(cab, 32, 37, 63, "Município", "MUNICIPIO_DEST");
    caixa(cab, 97, 37, 30, "Fone", "TELEFONE_DEST");
    caixa(cab, 129, 37, 13, "UF", "UF_DEST");
    caixa(cab, 144, 37, 20, "Hora Saída", "HORA_SAIDA");
    caixa(cab, 166, 37, 28, "Inscrição Estadual", "INSCRICAO_ESTADUAL_DEST");
    caixa(cab, 0, 44, 40, "IE Subst. Tributário", "IEST");
    cab.add(texto(QString(), 0, 51, 100, u("Cálculo do Imposto"), false, 7, true));
    caixa(cab, 0, 55, 30, "Base ICMS", "BASE_CALCULO_ICMS");
    caixa(cab, 32, 55, 30, "Valor ICMS", "VALOR_ICMS");
    caixa(cab, 64, 55, 30, "Base ICMS ST", "BASE_CALCULO_ICMS_ST");
    caixa(cab, 96, 55, 30, "Valor ICMS ST", "VALOR_ICMS_ST");
    caixa(cab, 128, 55, 30, "Total Produtos", "TOTAL_PRODUTOS");
    caixa(cab, 0, 62, 25, "Frete", "VALOR_FRETE");
    caixa(cab, 27, 62, 25, "Seguro", "VALOR_SEGURO");
    caixa(cab, 54, 62, 25, "Desconto", "VALOR_DESCONTO");
    caixa(cab, 81, 62, 25, "Outras Despesas", "DESPESAS_ACESSORIAS");
    caixa(cab, 108, 62, 25, "Valor IPI", "VALOR_IPI");
    caixa(cab, 135, 62, 30, "Total da Nota", "VALOR_TOTAL");
    cab.add(texto(QString(), 0, 69, 120, u("Transportador / Volumes Transportados"), false, 7, true));
    caixa(cab, 0, 73, 60, "Nome / Razão Social", "XNOME_TRANS");
    caixa(cab, 62, 73, 18, "Frete", "MODALIDADE_FRETE");
    caixa(cab, 82, 73, 20, "Placa", "PLACA");
    caixa(cab, 104, 73, 10, "UF", "UF_PLACA");
    caixa(cab, 116, 73, 35, "CNPJ / CPF", "CPF_CNPJ_TRANS");
    caixa(cab, 153, 73, 35, "Inscrição Estadual", "IE_TRANS");
    caixa(cab, 0, 80, 60, "Endereço", "XENDER_TRANS");
    caixa(cab, 62, 80, 40, "Município", "XMUN_TRANS");
    caixa(cab, 104, 80, 10, "UF", "UF_TRANS");
    caixa(cab, 116, 80, 15, "Quantidade", "QUANTIDADE_VOLUMES");
    caixa(cab, 133, 80, 20, "Espécie", "ESPECIE_VOLUMES");
    caixa(cab, 155, 80, 15, "Marca", "MARCA");
    caixa(cab, 172, 80, 12, "Peso Bruto", "PESO_BRUTO");
    caixa(cab, 186, 80, 12, "Peso Líquido", "PESO_LIQUIDO");

    // The detail row reopens the instalments and the items of its invoice.
    rep::Band& det = r.addBand(rep::BandKind::Detail, 5, QStringLiteral("ppDetailBand2"));
    det.add(texto(QString(), 0, 0, 100, u("Fatura / Duplicata"), false, 7, true));
    det.beforePrint = [&d](rep::Band&, const rep::PrintContext& c) {
        const double id = c.data ? c.data->value(QStringLiteral("ID_NOTA_FISCAL")).toDouble() : 0;
        for (plat::db::Query* q : {&d.Q_DanfeConferenciaFatura, &d.Q_DanfeConferenciaItem}) {
            q->close();
            q->param(QStringLiteral("id_nota_fiscal")).setAsFloat(id);
            q->open();
        }
    };
    rep::Band& fat = r.addBand(rep::BandKind::SubDetail, 4, QStringLiteral("ppSubDetailFatura"));
    fat.data = &d.ppFaturas;
    fat.add(texto(QString(), 0, 0, 40, QStringLiteral("NDUP"), true));
    fat.add(texto(QString(), 42, 0, 30, QStringLiteral("DATA_VENCIMENTO"), true));
    fat.add(texto(QString(), 74, 0, 30, QStringLiteral("VDUP"), true));
    rep::Band& itens = r.addBand(rep::BandKind::SubDetail, 4, QStringLiteral("ppSubDetailItens"));
    itens.data = &d.ppItens;
    const std::pair<const char*, double> colunas[] = {
        {"CODIGO_PRODUTO", 14}, {"DESCRICAO", 44}, {"NCM", 12}, {"CST_ICMS", 8}, {"CFOP", 8}, {"UNIDADE_MEDIDA", 8},
        {"QUANTIDADE", 12}, {"VALOR_UNITARIO", 14}, {"TOTAL_ITEM", 14}, {"BASE_CALCULO_ICMS", 12}, {"VALOR_ICMS", 10},
        {"VALOR_IPI", 10}, {"ALIQUOTA_ICMS", 7}, {"ALIQUOTA_IPI", 7}};
    double x = 0;
    for (const auto& [nomeCampo, largura] : colunas) {
        itens.add(texto(QString(), x, 0, largura, QString::fromLatin1(nomeCampo), true, 6));
        x += largura;
    }
    rep::Band& rodape = r.addBand(rep::BandKind::GroupFooter, 22, QStringLiteral("ppGroupFooterBand2"));
    rodape.groupField = QStringLiteral("ID_NOTA_FISCAL");
    rodape.newPageAfter = true;
    rodape.add(texto(QString(), 0, 0, 100, u("Dados Adicionais"), false, 7, true));
    rep::Printable complementares = texto(QString(), 0, 4, 120, QStringLiteral("INFORMACOES_COMPLEMENTARES"), true, 6);
    complementares.rect.setHeight(16);
    complementares.wordWrap = true;
    rodape.add(complementares);
    rodape.add(texto(QString(), 125, 0, 60, u("RESERVADO AO FISCO"), false, 7, true));
    rep::Printable fisco = texto(QString(), 125, 4, 60, QStringLiteral("INFORMACOES_ADICIONAIS_FISCO"), true, 6);
    fisco.rect.setHeight(16);
    fisco.wordWrap = true;
    rodape.add(fisco);
}

void prepararConsultasConferencia(TF_eDoc::TRelatorios& d)
{
    d.Q_DanfeConferencia.setObjectName(QStringLiteral("Q_DanfeConferencia"));
    d.Q_DanfeConferencia.sql.assign(
        {QStringLiteral("SELECT /*PRG# 6811*/ V.ID_NOTA_FISCAL, V.FANTASIA_EMIT,"),
         QStringLiteral("       V.LOGRADOURO_EMIT || ', ' || V.NUMERO_EMIT || ' - ' || V.BAIRRO_EMIT ENDERECO_REMETENTE,"),
         QStringLiteral("       V.MUNICIPIO_EMIT || ' - ' || V.UF_EMIT MUNICIPIO_EMIT, V.FONE_EMIT FONE_EMITENTE,"),
         QStringLiteral("       TO_CHAR(V.NOTA_FISCAL) NUMERO_DOCUMENTO, V.SERIE, V.TIPO_DOCUMENTO TIPO_NOTA, V.SITUACAO,"),
         QStringLiteral("       V.NOME_DEST, V.CNPJ_CPF_DEST CNPJ_CPF_DESTINATARIO, TO_CHAR(V.DATA_EMISSAO, 'DD/MM/YYYY') DATA_EMISSAO_NOTA,"),
         QStringLiteral("       V.LOGRADOURO_DEST || ', ' || V.NUMERO_DEST ENDERECO_DESTINATARIO, V.BAIRRO_DEST,"),
         QStringLiteral("       TO_CHAR(V.DATA_SAIDA_ENTRADA, 'DD/MM/YYYY') DATA_SAIDA_ENTRADA_NOTA, V.CEP_DEST, V.MUNICIPIO_DEST,"),
         QStringLiteral("       V.TELEFONE_DEST, TO_CHAR(V.DATA_SAIDA_ENTRADA, 'HH24:MI:SS') HORA_SAIDA, V.INSCRICAO_ESTADUAL_DEST,"),
         QStringLiteral("       V.UF_DEST, V.IEST, V.BASE_CALCULO_ICMS, V.VALOR_ICMS, V.BASE_CALCULO_ICMS_ST, V.VALOR_ICMS_ST,"),
         QStringLiteral("       V.TOTAL_PRODUTOS, V.VALOR_FRETE, V.VALOR_SEGURO, V.VALOR_DESCONTO, V.DESPESAS_ACESSORIAS, V.VALOR_IPI,"),
         QStringLiteral("       V.VALOR_TOTAL, V.XNOME_TRANS, V.MODALIDADE_FRETE, V.XENDER_TRANS, V.PLACA, V.UF_PLACA, V.CPF_CNPJ_TRANS,"),
         QStringLiteral("       V.XMUN_TRANS, V.UF_TRANS, V.IE_TRANS, V.QUANTIDADE_VOLUMES, V.ESPECIE_VOLUMES, V.MARCA, V.PESO_BRUTO,"),
         QStringLiteral("       V.PESO_LIQUIDO, V.INFORMACOES_COMPLEMENTARES, V.INFORMACOES_ADICIONAIS_FISCO"),
         QStringLiteral("  FROM KALVO_NFE.VW_NFE2 V"),
         QStringLiteral(" WHERE V.ID_NOTA_FISCAL IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 5)"),
         QStringLiteral(" ORDER BY V.ID_NOTA_FISCAL")});
    d.Q_DanfeConferenciaItem.setObjectName(QStringLiteral("Q_DanfeConferenciaItem"));
    d.Q_DanfeConferenciaItem.sql.assign(
        {QStringLiteral("SELECT /*PRG# 6812*/ I.CODIGO_PRODUTO, I.DESCRICAO, I.NCM, I.CST_ICMS, I.CFOP, I.UNIDADE_MEDIDA, I.QUANTIDADE,"),
         QStringLiteral("       I.VALOR_UNITARIO, I.TOTAL_ITEM, I.BASE_CALCULO_ICMS, I.VALOR_ICMS, I.VALOR_IPI, I.ALIQUOTA_ICMS,"),
         QStringLiteral("       I.ALIQUOTA_IPI"),
         QStringLiteral("  FROM KALVO_NFE.VW_ITEM_NFE2 I WHERE I.ID_NOTA_FISCAL = :id_nota_fiscal ORDER BY I.NUMERO_ITEM")});
    d.Q_DanfeConferenciaFatura.setObjectName(QStringLiteral("Q_DanfeConferenciaFatura"));
    d.Q_DanfeConferenciaFatura.sql.assign(
        {QStringLiteral("SELECT /*PRG# 6813*/ F.NDUP, TO_CHAR(F.DVENC, 'DD/MM/YYYY') DATA_VENCIMENTO, F.VDUP"),
         QStringLiteral("  FROM KALVO_NFE.VW_FATURA2 F WHERE F.ID_NOTA_FISCAL = :id_nota_fiscal AND F.VDUP > 0"),
         QStringLiteral(" ORDER BY F.DVENC")});
    d.ppConferencia.setDataSet(&d.Q_DanfeConferencia);
    d.ppItens.setDataSet(&d.Q_DanfeConferenciaItem);
    d.ppFaturas.setDataSet(&d.Q_DanfeConferenciaFatura);
}

void liberarRelatorios(TF_eDoc::TRelatorios* r) { delete r; }

// The conference report of the invoices under key 5 after a preview of the selection.
void conferenciaNFe(TF_eDoc::TRelatorios& r, plat::db::DataSet& sel, bool nfse)
{
    plat::db::Query& conf = r.Q_DanfeConferencia;
    conf.close();
    conf.open();
    if (conf.isEmpty()) return;
    sel.last();
    const bool tarja = inteiro(sel, "NFE_TARJA_CANCELADA") == 1;
    conf.last();
    const bool cancelada = nfse ? campo(conf, "SITUACAO") == u"C" : campo(sel, "SITUACAO") == u"C";
    if (!tarja && cancelada) {
        messageDlg(u("ATENÇÃO! Somente é permitido visualizar uma nota que não esteja cancelada!"), MsgType::Warning);
        return;
    }
    conf.first();
    rep::Report& relatorio = nfse ? r.RelatorioNFSe : r.Relatorio;
    if (!nfse) {
        relatorio.find(QStringLiteral("lblTitulo1"))->text = u("Documento");
        relatorio.find(QStringLiteral("lblTitulo2"))->text = cancelada ? QStringLiteral(" ") : u("para");
        relatorio.find(QStringLiteral("lblTitulo3"))->text = cancelada ? u("Cancelado") : u("Conferência");
    }
    U_Preview::Visualiza(relatorio);
}

// The downloaded text as UTF-8: its bytes read as UTF-8 when they are, else as Latin-1 (a server
// that sends Latin-1 would otherwise lose its accents).
QString textoBaixado(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString t = utf8.decode(bytes);
    if (!utf8.hasError()) return t.startsWith(QChar(0xFEFF)) ? t.mid(1) : t;
    return QString::fromLatin1(bytes);
}

} // namespace

TF_eDoc::TRelatorios& TF_eDoc::relatorios()
{
    if (!relatorios_) {
        relatorios_ = std::unique_ptr<TRelatorios, void (*)(TRelatorios*)>(new TRelatorios, &liberarRelatorios);
        prepararConsultasConferencia(*relatorios_);
        montarConferencia(relatorios_->Relatorio, *relatorios_, QStringLiteral("Relatorio"));
        montarConferencia(relatorios_->RelatorioNFSe, *relatorios_, QStringLiteral("RelatorioNFSe"));
    }
    return *relatorios_;
}

// ---- e-mail ----

bool TF_eDoc::verificaSelecaoReenviarEmail(plat::db::DataSet& selecao)
{
    int linhas = 0;
    const QStringList r = recusadas(selecao, linhas);
    if (!r.isEmpty()) {
        messageDlg(u("Para a(s) nota(s) ") + r.join(u',')
                       + u(" selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de notas "
                           "fiscais Autorizadas ou Canceladas! "),
                   MsgType::Warning);
        return false;
    }
    if (linhas == 0) {
        messageDlg(u("Atenção! Selecione uma nota para prosseguir! "), MsgType::Warning);
        return false;
    }
    return true;
}

void TF_eDoc::gerenciaReenvioemails(plat::db::DataSet& selecao)
{
    for (selecao.first(); !selecao.eof(); selecao.next())
        enviarEmailNFe(campo(selecao, "CHAVE_ACESSO"), campo(selecao, "NOME_DEST"), campo(selecao, "NUMERO_DOCUMENTO"),
                       numero(selecao, "ID_ENTIDADE_DEST"));
}

void TF_eDoc::enviarEmailNFe(const QString& chave_acesso, const QString& nome_dest, const QString& numero,
                             double id_entidade)
{
    try {
        const QString assunto = u("NOTA FISCAL ELETRÔNICA : ") + numero;
        const QString texto = u("Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica");
        exibirLog(u("Configurando envio de email..."), clBlack);
        exibirLog(u("Carregando parâmetros..."), clBlack);
        const QStringList enderecos = emailsFaturamento(id_entidade);
        if (enderecos.isEmpty())
            exibirLog(u("Não  existe email cadastrado para destinatário: ") + nome_dest + u(", nota :") + numero, clRed);
        for (const QString& endereco : enderecos) {
            const QStringList campos{QStringLiteral("EmailDestinatario=") + endereco, QStringLiteral("ChaveNota=") + chave_acesso,
                                     QStringLiteral("Assunto=") + assunto, QStringLiteral("Texto=") + texto,
                                     QStringLiteral("AnexaPDF=1")};
            exibirLog(u("Enviando email..."), clBlack);
            const QString r = postarCampos(QStringLiteral("/ManagerAPIWeb/nfe/email"), campos);
            exibirLog(u("Recuperando retorno..."), clBlack);
            validaException(r);
            exibirLog(QString(r).remove(QStringLiteral("OK,")) + u("! Nota: ") + numero + u(" ! Destinatário :") + nome_dest,
                      clGreen);
        }
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        habilitarBotoes(true, false);
        exibirLog(textoDe(e), clRed);
    }
}

void TF_eDoc::reenviarEmailFacade()
{
    struct Volta { TF_eDoc* t; ~Volta() { t->habilitarBotoes(true, false); } } volta{this};
    if (!abaMDFeAtiva() && abaCTeAtiva()) {
        reenviarEmailCTe();
        return;
    }
    if (abaMDFeAtiva()) {
        reenviarEmailMDFe();
        return;
    }
    if (abaNFSeAtiva()) {
        gerenciaReenvioemailsNFSe(*selecionarNFSe());
        return;
    }
    plat::db::DataSet& sel = *selecionarNFe();
    if (!verificaSelecaoReenviarEmail(sel)) return;
    if (messageDlg(u("Deseja reenviar o email da nota Fiscal eletrônica?"), MsgType::Confirmation, Btn::YesNo) == Result::Yes) {
        RichProgresso->clear();
        habilitarBotoes(false, false);
        gerenciaReenvioemails(sel);
    }
    garantirParametros();
    plat::db::Query& p = manager().Q_Parametros;
    if (p.active() && !p.isEmpty() && inteiro(p, "ENVIAR_EMAIL_BOLETO") == 1
        && messageDlg(u("Deseja reenviar o email dos boletos das nota Fiscal eletrônica?"), MsgType::Confirmation, Btn::YesNo)
               == Result::Yes) {
        RichProgresso->clear();
        habilitarBotoes(false, false);
        gerarEnviarBoletos(*selecionarNFe(), bank_slips::TOperacaoBoleto::opReenviar);
    }
    if (PageControl1->activePage() == TabSheetRomaneio) {
        EnviarEmailTransportadora(*Q_NFeSelecionada);
        enviarLayoutExpedicaoEmail(*Q_NFeSelecionada);
    }
}

// ---- XML export ----

bool TF_eDoc::verificaSelecaoExportaXml(plat::db::DataSet& selecao)
{
    int linhas = 0;
    const QStringList r = recusadas(selecao, linhas);
    if (!r.isEmpty()) {
        messageDlg(u("A(s) nota(s) ") + r.join(u',')
                       + u(" selecionada(s) não podem ser exportadas! Somente é permitido exportar XML de notas fiscais "
                           "Autorizadas ou Canceladas! "),
                   MsgType::Warning);
        return false;
    }
    if (linhas == 0) {
        messageDlg(u("Atenção! Selecione uma nota para prosseguir! "), MsgType::Warning);
        return false;
    }
    return true;
}

void TF_eDoc::exportarXMLNFe(const QString& chave_acesso, const QString& pasta, double id_nota)
{
    try {
        exibirLog(u("Recuperando XML"), clBlack);
        if (!abaNFSeAtiva()) {
            const QString xml = manager().get(QStringLiteral("/ManagerAPIWeb/nfe/xml?ChaveNota=") + CodificaURL(chave_acesso));
            validaException(xml);
            QFile f(plat::files::pathInFolder(pasta, chave_acesso + QStringLiteral(".xml")));
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) erro(f.fileName() + u(": ") + f.errorString());
            f.write(xml.toUtf8());
            return;
        }
        abrirCancelamento(id_nota);
        plat::db::Query& q = *Q_cancelamento_;
        const QString data = q.field(QStringLiteral("DATA_EMISSAO")).isNull()
                                 ? QString()
                                 : q.field(QStringLiteral("DATA_EMISSAO")).asDateTime().toQDate().toString(QStringLiteral("dd/MM/yyyy"));
        const QString numeroNota = campo(q, "NUMERO_DOCUMENTO");
        const QString endereco = postarCampos(
            QStringLiteral("/ManagerAPIWeb/nfse/exportaxml"),
            {QStringLiteral("DtInicial=") + data, QStringLiteral("DtFinal=") + data, QStringLiteral("NInicial=") + numeroNota,
             QStringLiteral("NFinal=") + numeroNota, QStringLiteral("Tipo=EMISSAO"), QStringLiteral("NomeCidade=") + cidadeEmpresa(),
             QStringLiteral("URL=1"), QStringLiteral("CNPJ=") + cnpjEmpresa()});
        validaException(endereco);
        const QString arquivo = plat::files::pathInFolder(pasta, numeroNota + QStringLiteral(".xml"));
        baixarArquivo(endereco, arquivo);
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly)) erro(arquivo + u(": ") + f.errorString());
        const QString texto = textoBaixado(f.readAll());
        f.close();
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) erro(arquivo + u(": ") + f.errorString());
        f.write(texto.toUtf8());
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        const QString msg = u("Problemas ao exportar XML!") + "\r" + textoDe(e);
        messageBox(msg, caption(), Btn::Ok, MsgType::Error);
        habilitarBotoes(true, false);
        erro(msg);
    }
}

void TF_eDoc::exportarXmlFacade()
{
    struct Volta { TF_eDoc* t; ~Volta() { t->habilitarBotoes(true, false); } } volta{this};
    if (modoDocumentoImportado()) {
        acaoImportada("Exportar");
        return;
    }
    if (!abaMDFeAtiva() && abaCTeAtiva()) {
        exportarXmlCTe();
        return;
    }
    if (abaMDFeAtiva()) {
        exportarXmlMDFe();
        return;
    }
    try {
        if (!verificaSelecaoExportaXml(*selecionarNFe())) return;
        if (messageDlg(u("Deseja realmente Exportar o XML?"), MsgType::Confirmation, Btn::YesNo) != Result::Yes) return;
        habilitarBotoes(false, false);
        const QString pasta = selectDirectory(QStringLiteral("siSelecionaPasta"));
        if (pasta.isEmpty()) return;
        RichProgresso->clear();
        plat::db::DataSet& sel = *selecionarNFe();
        for (sel.first(); !sel.eof(); sel.next())
            exportarXMLNFe(campo(sel, "CHAVE_ACESSO"), pasta, numero(sel, "ID_NOTA_FISCAL"));
        exibirLog(QString(), clGreen);
        exibirLog(u("Xml gerado com Sucesso no caminho: ") + pasta, clGreen);
    } catch (const plat::SilentAbort&) {
    } catch (const std::exception& e) {
        exibirLog(textoDe(e), clRed);
    }
}

// ---- preview ----

void TF_eDoc::previewFacade()
{
    if (modoDocumentoImportado()) {
        acaoImportada("Visualizar");
        return;
    }
    try {
        if (abaMDFeAtiva()) previewMDFe();
        else if (abaCTeAtiva()) previewCTe();
        else if (abaNFSeAtiva()) visualizarNFSe();
        else visualizarNFe();
    } catch (const plat::SilentAbort&) {
    } catch (const std::exception& e) {
        exibirLog(textoDe(e), clRed);
    }
}

void TF_eDoc::visualizarNFe()
{
    struct Volta { TF_eDoc* t; ~Volta() { t->habilitarBotoes(true, false); } } volta{this};
    const bool nfse = abaNFSeAtiva();
    U_KALVO::LimpaClausulaIn(5);
    habilitarBotoes(false, false);
    plat::db::DataSet& sel = nfse ? *selecionarNFSe() : *selecionarNFe();
    if (!sel.active() || sel.isEmpty()) {
        messageDlg(u("Nenhum Documento Selecionado para ser Impresso!"), MsgType::Warning);
        return;
    }
    configurarUnidadeTributada();
    if (!nfse) exibirLog(u("Buscando documentos eletrônicos..."), clBlack);
    const QString pasta = U_ClienteManager::TClienteManager::GetNomeDiretorioTemp();
    QStringList arquivos;
    try {
        for (sel.first(); !sel.eof(); sel.next()) {
            const QString chave = campo(sel, "CHAVE_ACESSO");
            const QString numeroNota = campo(sel, "NUMERO_DOCUMENTO");
            if (campo(sel, "SITUACAO") != u"A" && inteiro(sel, "FORMA_EMISSAO") == 1) {
                U_KALVO::InsereClausulaIn(5, plat::Variant(numero(sel, "ID_NOTA_FISCAL")));
            } else if (nfse) {
                const QString r = manager().get(QStringLiteral("/ManagerAPIWeb/nfse/imprime?NomeCidade=") + CodificaURL(cidadeEmpresa())
                                                + QStringLiteral("&NumRPS=") + CodificaURL(numeroNota) + QStringLiteral("&SerieRPS=")
                                                + CodificaURL(campo(sel, "SERIE")) + QStringLiteral("&ChaveNota=")
                                                + CodificaURL(chave) + QStringLiteral("&url=1"));
                const QString arquivo = plat::files::pathInFolder(pasta, numeroNota + QStringLiteral(".pdf"));
                baixarArquivo(r, arquivo);
                arquivos << arquivo;
            } else {
                exibirLog(u("Realizando download da NF-e ") + numeroNota + u(" ..."), clBlack);
                const QString r = manager().get(QStringLiteral("/ManagerAPIWeb/nfe/imprime?ChaveNota=") + CodificaURL(chave)
                                                + QStringLiteral("&url=1&ModoImpressao=PDF"));
                const QString arquivo = plat::files::pathInFolder(pasta, chave + QStringLiteral(".pdf"));
                baixarArquivo(r, arquivo);
                arquivos << arquivo;
            }
            QCoreApplication::processEvents();
        }
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception&) {
        // A failed download ends the downloads; what came so far is shown.
    }
    if (!arquivos.isEmpty()) {
        if (!nfse) exibirLog(u("Donwload realizado com sucesso, abrindo arquivo ..."), clGreen);
        QString mesclado;
        U_KALVO::MesclaPDFs(arquivos, QStringLiteral("Danfe") + agora() + QStringLiteral(".pdf"), mesclado);
        U_KALVO::AbreArquivo(mesclado);
    }
    conferenciaNFe(relatorios(), sel, nfse);
}

void TF_eDoc::visualizarNFSe() { visualizarNFe(); }

void TF_eDoc::visualizarConferenciaNFe(plat::db::DataSet& selecao)
{
    std::unique_ptr<TRelatorios, void (*)(TRelatorios*)> r(new TRelatorios, &liberarRelatorios);
    prepararConsultasConferencia(*r);
    montarConferencia(r->Relatorio, *r, QStringLiteral("Relatorio"));
    montarConferencia(r->RelatorioNFSe, *r, QStringLiteral("RelatorioNFSe"));
    conferenciaNFe(*r, selecao, false);
}

} // namespace U_eDoc
