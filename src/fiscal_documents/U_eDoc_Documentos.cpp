// The papers the Manager screen prints after invoicing: the financial documents of the selected
// notes (duplicata, bank slips, customer-return voucher, the pending-stubs list, the pallet
// voucher), the CT-e documents dialog and the commitment term of the marked shipments.
#include "fiscal_documents/U_eDoc.h"

#include "bank_slips/api/GeracaoBoletos.h"
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/C_eDoc_RelatorioItens.h"
#include "fiscal_documents/C_eDoc_Relatorios.h"
#include "fiscal_documents/U_eDoc_Documentos.h"
#include "fiscal_documents/internal/Campos.h"
#include "frame/ScreenRegistry.h"
#include "frame/U_KALVO.h"
#include "frame/U_KALVO_Interface.h"
#include "frame/U_Preview.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/report/Output.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Handlers.h"

namespace U_eDoc {

using namespace plat::ui;
using plat::u;
using plat::Variant;
namespace reg = fiscal_dialogs::api::DialogRegistry;
namespace relatorio = C_eDoc::relatorio;

namespace {

using fiscal_documents::campos::campo;
using fiscal_documents::campos::numero;
using fiscal_documents::campos::inteiro;
using fiscal_documents::campos::temLinhas;
// Closing first forces the statement to run again on open, so the rows belong to the current
// click; any cursor position held on q is lost.
void reabrirDados(plat::db::DataSet& q)
{
    q.close();
    q.open();
}

// The duplicata layouts the manager knows: the standard report and three print routines the
// installation may export under these names (nothing else is ever looked up).
const QString kPadrao = QStringLiteral("PADRAO");
// The entries are in capitals because imprimirDuplicata trims and upper-cases the configured name
// before it searches this list; an entry with a lower-case letter would not match.
const QStringList kRotinasDuplicata = {QStringLiteral("EX_EDOC_IMPRESSAO_DUPLICATA_TRELDOVANE"),
                                       QStringLiteral("EX_EDOC_IMPRESSAO_DUPLICATA_MURTESCAL"),
                                       QStringLiteral("EX_IMPRESSAO_DUPLICATA_TRELDOVANE")};

// The company's commitment-term setting of its sales parameters.
struct ParametrosDocumentos {
    Variant documentoTermo;
};
// Returns a default ParametrosDocumentos when the company has no parameter row, so a missing row
// and a null column look the same to the caller: no document configured.
ParametrosDocumentos parametrosDocumentos(int empresa)
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT PV.ID_DOCUMENTO_TERMO_COMPROMISSO"),
                  QStringLiteral("  FROM KALVO_VEN.PARAMETROS PV WHERE PV.CODIGO_EMPRESA = :codigo_empresa")});
    q.param(QStringLiteral("codigo_empresa")).setAsInteger(empresa);
    q.open();
    ParametrosDocumentos p;
    if (q.isEmpty()) return p;
    p.documentoTermo = q.field(QStringLiteral("ID_DOCUMENTO_TERMO_COMPROMISSO")).value();
    return p;
}

// The bank-slip screen of one financial-documents action, released with the keys it read.
struct TelaBoletos {
    plat::ui::Form* tela = nullptr;
    // The same object as tela, seen through its slip interface. Only tela is deleted; this pointer
    // owns nothing and is invalid once liberar has run.
    bank_slips::IGeracaoBoletos* boletos = nullptr;
    // Clears keys 7 to 9 even when no screen was created, because documentosNFe fills key 7 before
    // it creates one. The form's queries are closed while the form still exists. Both pointers are
    // then nulled, so the destructor can call this again after an explicit release without
    // deleting twice.
    void liberar()
    {
        for (int chave : {7, 8, 9}) U_KALVO::LimpaClausulaIn(chave);
        if (tela) {
            U_KALVO::FechaQueriesForm(tela);
            delete tela;
        }
        tela = nullptr;
        boletos = nullptr;
    }
    // May run while another exception is unwinding the stack, when a second one leaving the
    // destructor would end the program; errors of the release are therefore dropped here.
    ~TelaBoletos()
    {
        try {
            liberar();
        } catch (const std::exception&) {
        }
    }
};

// The operation buttons off for the whole action, back on at its end (also after a failure).
struct Botoes {
    TF_eDoc& tela;
    // Read once at construction, so the destructor switches the buttons back through the same
    // function that switched them off.
    bool pais5860;
    Botoes(TF_eDoc& t, bool p) : tela(t), pais5860(p)
    {
        if (pais5860) tela.habilitaControlesImpressao(false, false);
        else tela.habilitarBotoes(false, false);
    }
    ~Botoes()
    {
        if (pais5860) tela.habilitaControlesImpressao(true, false);
        else tela.habilitarBotoes(true, false);
    }
};

} // namespace

// ---- buttons ----

void TF_eDoc::ligarDocumentos()
{
    for (QWidget* b : {static_cast<QWidget*>(btnDocumentos), static_cast<QWidget*>(btnDocumentosPy),
                       static_cast<QWidget*>(btnTermoCompromisso)}) {
        b->setProperty("kalvo_indisponivel", QVariant());
        b->setToolTip(QString());
        // kalvo_habilitado holds the last state an operation asked for. With no request stored the
        // button is enabled; with false stored it stays disabled even though it has just become
        // available.
        const QVariant pedido = b->property("kalvo_habilitado");
        b->setEnabled(!pedido.isValid() || pedido.toBool());
    }
    auto clique = [](QWidget* b, std::function<void()> f) { events(b).onClick = [f](QWidget*) { f(); }; };
    // The click is where errors stop. SilentAbort is caught first and shows nothing, since the
    // code that raised it has already told the user; anything else derived from std::exception
    // becomes an error dialog.
    auto documentos = [this] {
        try {
            btnDocumentosClick();
        } catch (const plat::SilentAbort&) {
        } catch (const std::exception& e) {
            messageDlg(plat::ui::errorText(e), MsgType::Error);
        }
    };
    clique(btnDocumentos, documentos);
    clique(btnDocumentosPy, documentos);
    clique(btnTermoCompromisso, [this] {
        try {
            btnTermoCompromissoClick();
        } catch (const plat::SilentAbort&) {
        } catch (const std::exception& e) {
            messageDlg(plat::ui::errorText(e), MsgType::Error);
        }
    });
}

// Builds the SQL candidates and the check query on first use and keeps them for later clicks.
// Callers get a reference to the one shared instance, which documentos_ owns.
TF_eDoc::TDocumentos& TF_eDoc::documentos()
{
    if (!documentos_) documentos_ = criarDocumentos();
    return *documentos_;
}

// ---- financial documents ----

void TF_eDoc::btnDocumentosClick()
{
    // The shipment type picks the path: PM, PA and PG only go to incluirBoletosPlugBoleto, SM goes
    // on to the CT-e dialog or the NF-e papers, and any other type does nothing. The button guard
    // is created only for SM.
    const QString tipo = obterTipoRemessa();
    if (tipo == u"PM" || tipo == u"PA" || tipo == u"PG") {
        incluirBoletosPlugBoleto();
        return;
    }
    if (tipo != u"SM") return;
    Botoes botoes(*this, U_KALVO::LeConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA")).toString() == u"5860");

    // The trip and MDF-e tabs count only when they are both visible and active, while a visible
    // CT-e tab is enough by itself. So with the CT-e tab visible and another page in front, the
    // CT-e dialog still opens.
    const bool viagem = PageControl1->tabVisible(TabSheetViagem) && PageControl1->activePage() == TabSheetViagem;
    const bool mdfe = PageControl1->tabVisible(TabSheetMDFe) && PageControl1->activePage() == TabSheetMDFe;
    if (PageControl1->tabVisible(TabSheetCTe) || viagem || mdfe) {
        U_KALVO::LimpaClausulaIn(16);
        // Key 16 was emptied just above, so ids of an earlier click cannot mix in. A failure while
        // reading the selection does not prevent the dialog; the key then holds the ids inserted
        // up to that point.
        try {
            plat::db::DataSet& sel = *selecionarCTe();
            for (sel.first(); !sel.eof(); sel.next()) U_KALVO::InsereClausulaIn(16, Variant(numero(sel, "ID_CTE")));
        } catch (const plat::SilentAbort&) {
        } catch (const std::exception&) {
        }
        using fiscal_dialogs::api::ITF_eDocImpressaoDocumentos;
        const QString nome = QString::fromLatin1(ITF_eDocImpressaoDocumentos::kNome);
        // The dialog is found by name at run time. Without a registered factory the reason goes to
        // the log in red, and a factory that returns null shows nothing; in each case the code
        // continues with the step after the dialog.
        if (const auto* f = reg::callable<ITF_eDocImpressaoDocumentos::Fabrica>(nome)) {
            if (auto dialogo = (*f)(*this)) dialogo->ShowModal();
        } else {
            exibirLog(reg::unavailableText(nome), U_ClienteManager::clRed);
        }
        // The freight letters the dialog printed get their incoming invoices.
        geraNotaEntradaCartaFrete();
        return;
    }
    documentosNFe();
}

// Works in a fixed order: key 7 receives the notes, the financial rows are split into keys 8 and
// 9, the slip screen prints duplicatas and slips, and the voucher, the pending list and the pallet
// voucher follow. The TelaBoletos local clears the keys and deletes the screen if a step throws.
void TF_eDoc::documentosNFe()
{
    TDocumentosNota& d = documentosNota();
    TelaBoletos boletos;
    plat::db::DataSet& sel = *selecionarNFe();
    U_KALVO::LimpaClausulaIn(7);
    // Notes of origin DE enter key 7 only if their company issues slips for them; notes of any
    // other origin enter without that check.
    for (sel.first(); !sel.eof(); sel.next())
        if (campo(sel, "ORIGEM") != u"DE" || devolucaoEntradaGeraBoleto(inteiro(sel, "CODIGO_EMPRESA")))
            U_KALVO::InsereClausulaIn(7, Variant(numero(sel, "ID_NOTA_FISCAL")));

    plat::db::Query& fin = *Q_Documentos_Financeiros;
    reabrirDados(fin);
    // Must be set before imprimirDuplicata, because an exported print routine reads the statement
    // from this field of the screen.
    sql_impressao_duplicata = escolherSqlDuplicata(fin);

    U_KALVO::LimpaClausulaIn(8);
    U_KALVO::LimpaClausulaIn(9);
    bool duplicata = false, boleto = false;
    // Rows marked S go to key 8 and all others to key 9, and each flag records that its key got
    // something. Rows S, N, S give two inserts in key 8, one in key 9, and both flags true.
    for (fin.first(); !fin.eof(); fin.next()) {
        const bool dup = campo(fin, "DUPLICATA") == u"S";
        U_KALVO::InsereClausulaIn(dup ? 8 : 9, Variant(numero(fin, "SEQUENCIAL_NOTA_SAIDA")));
        (dup ? duplicata : boleto) = true;
    }

    const QString nomeTela = QString::fromLatin1(bank_slips::kTelaBoletos);
    boletos.tela = ScreenRegistry::create(nomeTela);
    // The cast gives null both when no screen was created and when the screen lacks the interface,
    // so one test covers both. In the second case the local still owns the screen and deletes it
    // as the exception leaves.
    boletos.boletos = dynamic_cast<bank_slips::IGeracaoBoletos*>(boletos.tela);
    if (!boletos.boletos) throw std::runtime_error(ScreenRegistry::unavailableText(nomeTela).toStdString());
    if (temLinhas(&fin)) {
        // The last row sets company and return flag for the whole batch. Without rows, both
        // properties keep the values the new screen came with.
        fin.last();
        const int empresa = inteiro(fin, "CODIGO_EMPRESA");
        boletos.boletos->Empresa = empresa;
        boletos.boletos->NotaDevolucao = campo(fin, "ORIGEM") == u"DE" && devolucaoEntradaGeraBoleto(empresa) ? 1 : 0;
    }
    boletos.boletos->setEnviaBoletoApenasSeNaoExistir(0);

    if (duplicata) imprimirDuplicata(*boletos.boletos);

    // The selection is read again after the duplicatas and checked before slips and vouchers. The
    // id of its last row is the one passed to both vouchers: with notes 10, 11 and 12 in that
    // order, they are queried for 12.
    plat::db::DataSet& autorizadas = *selecionarNFe();
    autorizadas.first();
    verificaSelecaoAutorizada(autorizadas);
    autorizadas.last();
    const double ultimaNota = numero(autorizadas, "ID_NOTA_FISCAL");

    if (boleto) {
        // Settled receivables are tested first and lead to a warning instead of slips; the
        // accounts are checked only when the titles are still open.
        if (titulosReceberBaixados())
            messageDlg(u("Os Títulos a Receber estão baixados! Para reimprimir os boletos precisa ser feito direto no programa "
                         "de Títulos a Receber."),
                       MsgType::Warning);
        else if (verificarContasBoleto())
            boletos.boletos->GerenciarGeracaoBoleto(bank_slips::TOperacaoBoleto::opVisualizar, true, false);
    }

    d.QVoucher.close();
    d.QVoucher.param(QStringLiteral("ID_NOTAFISCAL")).setAsFloat(ultimaNota);
    d.QVoucher.open();
    if (!d.QVoucher.isEmpty()) relatorio::imprimir(d.ppVoucher, true);
    d.QVoucher.close();

    // Released here rather than at the end of the method. From this point boletos.boletos is null,
    // so code that needs the slip screen or keys 7 to 9 belongs above this line.
    boletos.liberar();

    // This list and the pallet voucher each have their own handler, so a failure in one neither
    // stops the other nor reaches the user. Errors of the voucher above do propagate.
    try {
        reabrirDados(d.Q_Relatorio);
        if (!d.Q_Relatorio.isEmpty()) relatorio::imprimir(d.ppRelatorio, true);
    } catch (const std::exception&) {
    }
    try {
        d.Q_ValePallet.close();
        d.Q_ValePallet.param(QStringLiteral("P_ID_NOTA_FISCAL")).setAsFloat(ultimaNota);
        d.Q_ValePallet.open();
        if (!d.Q_ValePallet.isEmpty()) relatorio::imprimir(d.ValePallet, true);
    } catch (const std::exception&) {
    }
}

// Decides from the first financial row alone. No rows, or a branch other than FRIG and SOAP, gives
// the standard statement. Otherwise MARCHANT above zero or DISTRIBUIR equal to C gives the
// marchant one, and only then is the shipment looked up in the database.
QString TF_eDoc::escolherSqlDuplicata(plat::db::DataSet& financeiros)
{
    TDocumentos& d = documentos();
    if (!temLinhas(&financeiros)) return d.Q_Impressao_Duplicata;
    financeiros.first();
    const QString ramo = U_KALVO::RamoAtividadeEmpresa(numero(financeiros, "CODIGO_EMPRESA"));
    if (ramo != u"FRIG" && ramo != u"SOAP") return d.Q_Impressao_Duplicata;
    if (inteiro(financeiros, "MARCHANT") > 0 || campo(financeiros, "DISTRIBUIR") == u"C") return d.Q_Duplicata_Marchant;
    d.Q_VerificaMarchant.close();
    d.Q_VerificaMarchant.param(QStringLiteral("SEQUENCIAL_ROMANEIO")).setAsFloat(numero(financeiros, "SEQUENCIAL_ROMANEIO"));
    d.Q_VerificaMarchant.open();
    // COUNT(*) returns one row even when nothing matches, so field 0 can be read without an empty
    // test. A count of 2 selects Q_DuplicataSemTitulo; 0 selects Q_Impressao_Duplicata_MetodoC.
    const bool semTitulo = d.Q_VerificaMarchant.field(0).asInteger() > 0;
    d.Q_VerificaMarchant.close();
    return semTitulo ? d.Q_DuplicataSemTitulo : d.Q_Impressao_Duplicata_MetodoC;
}

void TF_eDoc::imprimirDuplicata(bank_slips::IGeracaoBoletos& boletos)
{
    // An empty setting turns duplicata printing off. Spaces and case do not matter: " padrao "
    // becomes PADRAO.
    const QString layout = U_KALVO::LeConfiguracao(QStringLiteral("IMPRIME_DUPLICATA")).toString().trimmed().toUpper();
    if (layout.isEmpty()) return;
    if (layout == kPadrao) {
        plat::db::DataSet* q = boletos.Q_Duplicata();
        if (!q) return;
        reabrirDados(*q);
        if (!q->isEmpty()) U_Preview::Visualiza(boletos.ppRpDuplicata());
        q->close();
        return;
    }
    if (!kRotinasDuplicata.contains(layout)) {
        messageDlg(u("Layout de Duplicata (") + layout
                       + u(") não homologado para o eDoc! Verifique os parametros de configuração do sistema."),
                   MsgType::Warning);
        // The abort leaves documentosNFe as well, so after an unknown layout no slips or vouchers
        // are printed. It passes the click handler without a second message.
        plat::abortSilently();
    }
    try {
        const auto* rotina = GlobalRegistry::callable<TRotinaImpressaoDuplicata>(layout);
        // A routine that is not registered takes the same path as one that throws
        // ErroCarregandoDll itself. The message is shown and documentosNFe carries on with the
        // slips; other exceptions propagate.
        if (!rotina) throw bank_slips::ErroCarregandoDll(QStringLiteral("erro tratado"));
        (*rotina)(F_eDoc);
    } catch (const bank_slips::ErroCarregandoDll&) {
        messageDlg(u("Não foi possível executar a impressão da(s) duplicata(s)!"), MsgType::Error);
    }
}

// ---- commitment term ----

void TF_eDoc::btnTermoCompromissoClick()
{
    plat::db::DataSet* principal = datasetPrincipal();
    // The company comes from the current row of the main dataset, or from codigoEmpresaPrincipal
    // when there is no dataset or it has no rows.
    const Variant documento =
        parametrosDocumentos(principal && temLinhas(principal) ? inteiro(*principal, "CODIGO_EMPRESA") : codigoEmpresaPrincipal())
            .documentoTermo;
    if (documento.isEmptyOrNull()) {
        messageDlg(u("É necessário parametrizar o documento referente ao Termo de Compromisso nos Parâmetros Comerciais aba "
                     "Faturamento. Verifique!"),
                   MsgType::Warning);
        plat::abortSilently();
    }
    imprimirTermoCompromisso(documento, true);
}

} // namespace U_eDoc
