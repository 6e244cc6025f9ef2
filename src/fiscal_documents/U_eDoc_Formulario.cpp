// Invoices printed on paper forms by companies that issue no NF-e: the print of the selected
// typing invoices with the report layout stored for their order category (one fresh report with
// its data sources and pipelines per invoice, the template loaded from the database), the mark
// "A" (printed) after each, and the cancellation of printed invoices entirely ("Integral") or of
// the printed form only ("Formulário").
#include "fiscal_documents/U_eDoc_Relatorios.h"

#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "frame/U_KALVO.h"
#include "platform/core/Utf8.h"
#include "platform/db/Database.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/report/Output.h"
#include "platform/report/Template.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Handlers.h"

namespace U_eDoc {

using namespace plat::ui;
using plat::u;
using U_ClienteManager::clRed;
namespace reg = fiscal_dialogs::api::DialogRegistry;
namespace rep = plat::report;

namespace {

[[noreturn]] void erro(const QString& texto) { throw std::runtime_error(texto.toStdString()); }
QString textoDe(const std::exception& e) { return plat::ui::errorText(e); }
QString campo(plat::db::DataSet& ds, const char* nome) { return ds.field(QString::fromLatin1(nome)).asString(); }
double numero(plat::db::DataSet& ds, const char* nome) { return ds.field(QString::fromLatin1(nome)).asFloat(); }

TF_eDoc::TImpressoraNota& impressoraNota()
{
    static TF_eDoc::TImpressoraNota i = [](const rep::Document& doc, const QString& impressora) {
        QString falha;
        if (!rep::printDocument(doc, impressora, &falha)) erro(falha);
    };
    return i;
}

} // namespace

TF_eDoc::TImpressoraNota TF_eDoc::setImpressoraNota(TImpressoraNota impressora)
{
    TImpressoraNota anterior = impressoraNota();
    impressoraNota() = impressora ? std::move(impressora) : TImpressoraNota([](const rep::Document& doc, const QString& nome) {
        QString falha;
        if (!rep::printDocument(doc, nome, &falha)) erro(falha);
    });
    return anterior;
}

void TF_eDoc::ligarFormulario()
{
    for (QWidget* b : {static_cast<QWidget*>(btnImprimeNota), static_cast<QWidget*>(BtnCancelaIntegral),
                       static_cast<QWidget*>(BtnCancelaFormulario)}) {
        b->setProperty("kalvo_indisponivel", QVariant());
        b->setToolTip(QString());
        const QVariant pedido = b->property("kalvo_habilitado");
        b->setEnabled(!pedido.isValid() || pedido.toBool());
    }
    events(btnImprimeNota).onClick = [this](QWidget*) { btnImprimeNotaClick(); };
    events(BtnCancelaIntegral).onClick = [this](QWidget*) { BtnCancelaIntegralClick(); };
    events(BtnCancelaFormulario).onClick = [this](QWidget*) { BtnCancelaFormularioClick(); };
}

// ---- print ----

void TF_eDoc::btnImprimeNotaClick() { imprimirNotasFormulario(*selecionarNFe()); }

bool TF_eDoc::verificaSelecaoImpressao()
{
    plat::db::DataSet& sel = *Q_NFeSelecionada;
    if (!sel.active() || sel.isEmpty()) {
        messageDlg(u("Atenção! Selecione uma nota para prosseguir! "), MsgType::Warning);
        return false;
    }
    if (sel.recordCount() >= 51) {
        messageDlg(u("Atenção! Envio não permitido, selecione no máximo 50 Notas"), MsgType::Warning);
        return false;
    }
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT COUNT(*) FROM KALVO_NFE.NOTA_FISCAL"),
                  QStringLiteral(" WHERE ID_NOTA_FISCAL IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 1)"),
                  QStringLiteral("   AND NVL(SITUACAO, ' ') <> 'D'")});
    q.open();
    if (q.field(0).asInteger() > 0) {
        messageDlg(u("Atenção! Somente é permitido imprimir Notas em Digitação!"), MsgType::Warning);
        return false;
    }
    return true;
}

void TF_eDoc::AtribuiPropriedadesImpressora()
{
    const QString nome = QString::fromLatin1(fiscal_dialogs::api::kSetCustomForm);
    const auto* f = reg::get<fiscal_dialogs::api::TSetCustomForm>(nome);
    if (!f || !*f) {
        exibirLog(reg::unavailableText(nome), clRed);
        return;
    }
    (*f)(QStringLiteral("Custom"), 18, 18);
}

void TF_eDoc::CriaNovoReport()
{
    TRelatorios& r = relatorios();
    r.reportNota = std::make_unique<rep::Report>();
    r.ppQ_Reports.setObjectName(QStringLiteral("ppQ_Reports"));
    r.ppQ_Reports.sql.assign({QStringLiteral("SELECT /*PRG# 6821*/ L.ID_LAYOUT_NOTA_FISCAL, L.DESCRICAO, L.LAYOUT"),
                              QStringLiteral("  FROM KALVO_FIS.LAYOUT_NOTA_FISCAL L"),
                              QStringLiteral(" WHERE L.ID_LAYOUT_NOTA_FISCAL = :id_layout_nota_fiscal")});
}

void TF_eDoc::removerPipelinesNota()
{
    TRelatorios& r = relatorios();
    r.RBpp_NotaFiscal.reset();
    r.RBpp_ItemNota.reset();
    r.DS_NotaFiscal.reset();
    r.DS_ItemNota.reset();
}

void TF_eDoc::criarPipelinesNota(double id_nota)
{
    TRelatorios& r = relatorios();
    r.Q_NotaFiscal.close();
    r.Q_NotaFiscal.setObjectName(QStringLiteral("Q_NotaFiscal"));
    r.Q_NotaFiscal.sql.assign(
        {QStringLiteral("SELECT /*PRG# 6822*/ NF.ID_NOTA_FISCAL, NF.NOTA_FISCAL, NF.SERIE, NF.DATA_EMISSAO, NF.NOME_DEST, NF.CNPJ_CPF_DEST,"),
         QStringLiteral("       SUBSTR(NF.CNPJ_CPF_DEST, 1, LENGTH(NF.CNPJ_CPF_DEST) - 1) || '-' || SUBSTR(NF.CNPJ_CPF_DEST, -1)"),
         QStringLiteral("         CNPJ_CPF_DEST_FORMATADO,"),
         QStringLiteral("       NF.LOGRADOURO_DEST, NF.NUMERO_DEST, NF.BAIRRO_DEST, NF.MUNICIPIO_DEST, NF.UF_DEST, NF.CEP_DEST,"),
         QStringLiteral("       NF.INSCRICAO_ESTADUAL_DEST, NF.VALOR_TOTAL, TO_CHAR(NF.VALOR_TOTAL, 'FM999999999990.00') VALOR_TOTAL_FORMATADO,"),
         QStringLiteral("       NF.INFORMACOES_COMPLEMENTARES, NVL(CP.ID_LAYOUT_NOTA_FISCAL, 0) ID_LAYOUT_NOTA_FISCAL,"),
         QStringLiteral("       CP.DESCRICAO DESC_CATEGORIA"),
         QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL NF, KALVO_MAT.NOTA_SAIDA NS, KALVO_VEN.CATEGORIA_PEDIDO CP"),
         QStringLiteral(" WHERE NF.ID_NOTA_FISCAL = :id_nota_fiscal"),
         QStringLiteral("   AND NS.ID_NOTA_FISCAL (+) = NF.ID_NOTA_FISCAL"),
         QStringLiteral("   AND CP.SEQUENCIAL_CATEGORIA_PEDIDO (+) = NS.SEQUENCIAL_CATEGORIA_PEDIDO")});
    r.Q_NotaFiscal.param(QStringLiteral("id_nota_fiscal")).setAsFloat(id_nota);
    r.Q_NotaFiscal.open();
    r.Q_ItemNota.close();
    r.Q_ItemNota.setObjectName(QStringLiteral("Q_ItemNota"));
    r.Q_ItemNota.sql.assign(
        {QStringLiteral("SELECT /*PRG# 6823*/ I.NUMERO_ITEM, I.CODIGO_PRODUTO, I.DESCRICAO, I.NCM, I.CFOP, I.UNIDADE_MEDIDA, I.QUANTIDADE,"),
         QStringLiteral("       TO_CHAR(I.QUANTIDADE, 'FM999999990.000') QUANTIDADE_FORMATADA, I.VALOR_UNITARIO,"),
         QStringLiteral("       TO_CHAR(I.VALOR_UNITARIO, 'FM999999990.00') VALOR_UNITARIO_FORMATADO, I.TOTAL_ITEM,"),
         QStringLiteral("       TO_CHAR(I.TOTAL_ITEM, 'FM999999999990.00') TOTAL_ITEM_FORMATADO"),
         QStringLiteral("  FROM KALVO_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = :id_nota_fiscal ORDER BY I.NUMERO_ITEM")});
    r.Q_ItemNota.param(QStringLiteral("id_nota_fiscal")).setAsFloat(id_nota);
    r.Q_ItemNota.open();
    r.DS_NotaFiscal = std::make_unique<plat::db::DataSource>();
    r.DS_NotaFiscal->setObjectName(QStringLiteral("DS_NotaFiscal"));
    r.DS_NotaFiscal->setDataSet(&r.Q_NotaFiscal);
    r.DS_ItemNota = std::make_unique<plat::db::DataSource>();
    r.DS_ItemNota->setObjectName(QStringLiteral("DS_ItemNota"));
    r.DS_ItemNota->setDataSet(&r.Q_ItemNota);
    r.RBpp_NotaFiscal = std::make_unique<U_Relatorio_Default::TDataSetPipeline>(r.DS_NotaFiscal->dataSet());
    r.RBpp_ItemNota = std::make_unique<U_Relatorio_Default::TDataSetPipeline>(r.DS_ItemNota->dataSet());
}

void TF_eDoc::setarNotaImpressa(double id_nota)
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("begin"),
                  QStringLiteral("  update KALVO_NFE.NOTA_FISCAL set SITUACAO = 'A' where ID_NOTA_FISCAL = :id_nota;"),
                  QStringLiteral("  commit;"),
                  QStringLiteral("end;")});
    q.param(QStringLiteral("id_nota")).setAsFloat(id_nota);
    try {
        q.execSql();
    } catch (const std::exception& e) {
        erro(u("Problemas ao setar a situação da Nota para Impressa! ") + "\r" + textoDe(e));
    }
}

void TF_eDoc::imprimirNotasFormulario(plat::db::DataSet& selecao)
{
    using fiscal_dialogs::api::ITF_eDocValidaNumeroNota;
    if (!verificaSelecaoImpressao()) return;
    struct Volta {
        TF_eDoc* t;
        plat::db::DataSet& s;
        ~Volta()
        {
            try {
                t->restaurarSelecaoNFe(s);
            } catch (const std::exception&) {
            }
        }
    } volta{this, selecao};
    AtribuiPropriedadesImpressora();
    const QString nome = QString::fromLatin1(ITF_eDocValidaNumeroNota::kNome);
    const auto* f = reg::get<ITF_eDocValidaNumeroNota::Fabrica>(nome);
    if (!f || !*f) {
        messageDlg(reg::unavailableText(nome), MsgType::Warning);
        return;
    }
    std::unique_ptr<ITF_eDocValidaNumeroNota> confirmacao = (*f)(*this);
    selecao.first();
    confirmacao->setNumeroNota(selecao.field(QStringLiteral("NUMERO_DOCUMENTO")).asInteger());
    if (confirmacao->ShowModal() != Result::Ok) return;
    // The user's printer preference, when set.
    const QString impressora = Q_UsuarioPreferencias->active() && !Q_UsuarioPreferencias->isEmpty()
                                   ? campo(*Q_UsuarioPreferencias, "IMPRESSORA").trimmed()
                                   : QString();
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        const double id = numero(selecao, "ID_NOTA_FISCAL");
        CriaNovoReport();
        removerPipelinesNota();
        criarPipelinesNota(id);
        TRelatorios& r = relatorios();
        const double layout = numero(r.Q_NotaFiscal, "ID_LAYOUT_NOTA_FISCAL");
        if (layout <= 0) {
            messageBox(u("Layout não cadastrado na Categoria ") + campo(r.Q_NotaFiscal, "DESC_CATEGORIA") + u("! Por favor, verifique!"),
                       caption(), Btn::Ok, MsgType::Error);
            return;
        }
        r.ppQ_Reports.close();
        r.ppQ_Reports.param(QStringLiteral("id_layout_nota_fiscal")).setAsFloat(layout);
        r.ppQ_Reports.open();
        const QString descricao = r.ppQ_Reports.isEmpty() ? QString() : campo(r.ppQ_Reports, "DESCRICAO");
        try {
            if (r.ppQ_Reports.isEmpty()) throw rep::TemplateError(0, u("layout não encontrado"));
            *r.reportNota = rep::parseTemplate(campo(r.ppQ_Reports, "LAYOUT"));
        } catch (const rep::TemplateError& e) {
            messageBox(u("O layout \"") + descricao + u("\" da Categoria ") + campo(r.Q_NotaFiscal, "DESC_CATEGORIA")
                           + u(" não é um modelo de relatório desta instalação e nada foi impresso.") + "\r" + textoDe(e),
                       caption(), Btn::Ok, MsgType::Error);
            return;
        }
        rep::bindData(*r.reportNota, QStringLiteral("RBpp_NotaFiscal"), r.RBpp_NotaFiscal.get());
        rep::bindData(*r.reportNota, QStringLiteral("RBpp_ItemNota"), r.RBpp_ItemNota.get());
        try {
            impressoraNota()(r.reportNota->render(), impressora);
            setarNotaImpressa(id);
        } catch (const plat::SilentAbort&) {
            throw;
        } catch (const std::exception& e) {
            messageBox(textoDe(e), caption(), Btn::Ok, MsgType::Error);
            return;
        }
    }
}

// ---- cancellation ----

void TF_eDoc::habilitaControlesImpressao(bool habilitar, bool habilitarCasoException)
{
    auto liga = [](QWidget* b, bool on) {
        b->setProperty("kalvo_habilitado", on);
        b->setEnabled(on && !b->property("kalvo_indisponivel").toBool());
    };
    liga(BtnCancelaIntegral, habilitar);
    liga(BtnCancelaFormulario, habilitar && PageControl1->activePage() == TabSheetRomaneio);
    liga(btnDocumentosPy, habilitar || habilitarCasoException);
    liga(btnComprovantePy, habilitar || habilitarCasoException);
}

void TF_eDoc::cancelarImpressao(int pImprime)
{
    struct Volta { TF_eDoc* t; ~Volta() { t->habilitaControlesImpressao(true, false); } } volta{this};
    plat::db::DataSet* selecao = selecionarNFe();
    try {
        if (!verificaSelecaoCancelamento(*selecao)) return;
        if (messageDlg(u("Deseja realmente Cancelar esta(s) Nota(s)?"), MsgType::Confirmation, Btn::YesNo) != Result::Yes)
            return;
        C_eDoc::respostaCancelamento.justificativa.clear();
        C_eDoc::respostaCancelamento.cancelamento_nota = false;
        habilitaControlesImpressao(false, false);
        imprimeCancelamento_ = pImprime;
        struct Zera { int& v; ~Zera() { v = 0; } } zera{imprimeCancelamento_};
        gerenciaCancelamento(*selecao);
        if (C_eDoc::respostaCancelamento.cancelamento_nota && PageControl1->activePage() == TabSheetNFe
            && PageControl1->tabVisible(TabSheetNFe)) {
            GroupCancelamento->setVisible(true);
            GroupCancelamento->setFixedHeight(50);
        }
    } catch (const plat::SilentAbort&) {
        restaurarSelecaoNFe(*selecao);
    } catch (const std::exception& e) {
        restaurarSelecaoNFe(*selecao);
        exibirLog(QString(), clRed);
        exibirLog(textoDe(e), clRed);
    }
}

void TF_eDoc::cancelarNotaImpressa(double id_nota)
{
    abrirCancelamento(id_nota);
    plat::db::Query& q = *Q_cancelamento_;
    if (campo(q, "SITUACAO") != u"A") {
        messageDlg(u("Atenção! Somente é permitido cancelar uma nota fiscal eletrônica na situação \"Impressa\"!"),
                   MsgType::Warning);
        return;
    }
    if (!C_eDoc::respostaCancelamento.cancelamento_nota) return;
    plat::db::Database* db = q.database();
    const bool propria = db && !db->inTransaction();
    try {
        if (propria) db->startTransaction();
        cancelarNFeBanco(id_nota, q.field(QStringLiteral("DATA_CANCELAMENTO_NFE")).asDateTime());
        if (propria) db->commit();
    } catch (const std::exception& e) {
        if (U_KALVO::LeConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA")).toString() != u"5860")
            messageBox(u("Ocorreu um erro durante o cancelamento da Nota.") + "\r"
                           + u("Verifique a mensagem destacada em vermelho no campo \"\"Progresso\"\" !"),
                       caption(), Btn::Ok, MsgType::Error);
        if (propria && db->inTransaction()) db->rollback();
        erro(textoDe(e));
    }
}

} // namespace U_eDoc
