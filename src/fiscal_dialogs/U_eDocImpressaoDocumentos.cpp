/*
 * Offers up to four kinds of documents for the CT-e under key 16 and previews or prints the ticked
 * ones. One query drives everything: on show its rows decide which boxes are available, and in a
 * run its current row tells the document engine what to produce. Contracts and declarations have a
 * model and go through the engine row by row, while freight letters and fuellings have none and
 * are handed to the e-document screen once per run. The caller must fill key 16 before showing the
 * form, because nothing here writes it.
 */
#include "fiscal_dialogs/U_eDocImpressaoDocumentos.h"

#include <memory>
#include <QVBoxLayout>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/api/TelaEDoc.h"
#include "frame/C_Global_Form.h"
#include "frame/ScreenRegistry.h"
#include "frame/U_KALVO.h"
#include "platform/core/Variant.h"
#include "platform/db/Query.h"
#include "platform/office/Office.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"

namespace U_eDocImpressaoDocumentos {

using namespace plat::ui;
using plat::Variant;
using U_ImprimeDocumentoMotor::kAdvertencia;
using U_ImprimeDocumentoMotor::kAviso;
using U_ImprimeDocumentoMotor::kConcluido;

TF_eDocImpressaoDocumentos* F_eDocImpressaoDocumentos = nullptr;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// The documents of the CT-e under key 16, by CT-e and kind: the service contract of a trip
// handed to an outside carrier (CO), the declarations for the payer (DE), the freight letter of
// a CT-e carried by an outside carrier (CA) and the trip's fuellings (AB). A model is offered only
// from a folder of one of the user's document groups. The model's DESCRICAO names a report
// model's template.
const char* const kDocumentos[] = {
    "SELECT * FROM (",
    "SELECT M.ID_MODELO_DOCUMENTO, 'CO' TIPO, M.NOME_ARQUIVO || '-' || C.ID_CTE NOME_ARQUIVO, M.MODELO, M.TIPO TIPO_DOCUMENTO,",
    "       M.DESCRICAO, C.ID_CTE, C.SITUACAO, C.FORMA_EMISSAO, C.NUMERO_DOCUMENTO",
    "  FROM KALVO_FIS.CTE C, KALVO_VEN.PARAMETROS P, KALVO.MODELO_DOCUMENTO M",
    " WHERE C.ID_CTE IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 16)",
    "   AND NVL(C.TIPO_CTE, 0) IN (0, 3)",
    "   AND P.CODIGO_EMPRESA = C.CODIGO_EMPRESA AND M.ID_MODELO_DOCUMENTO = P.ID_MODELO_DOCUMENTO_CONTRATO",
    "   AND EXISTS (SELECT 1 FROM KALVO.GRUPO_DOCUMENTO_PASTA PASTA, KALVO.GRUPO_DOCUMENTO_USUARIO GRUPO",
    "                WHERE PASTA.ID_GRUPO_DOCUMENTO_PASTA = M.ID_GRUPO_DOCUMENTO_PASTA",
    "                  AND GRUPO.ID_GRUPO_DOCUMENTO = PASTA.ID_GRUPO_DOCUMENTO AND GRUPO.USUARIO = TRIM(USER))",
    "   AND EXISTS (SELECT 1 FROM KALVO_FIS.CTE_VIAGEM_PEDIDO VP, KALVO_FIS.CTE_VIAGEM V, KALVO_VEN.ENTIDADE E, KALVO_VEN.TRANSPORTADORA T",
    "                WHERE VP.ID_CTE = C.ID_CTE AND V.ID_CTE_VIAGEM = VP.ID_CTE_VIAGEM AND NVL(V.SUBCONTRATACAO, 0) = 1",
    "                  AND E.ID_ENTIDADE = V.SUBCONTRATADO_ID_ENTIDADE AND T.ID_ENTIDADE = E.ID_ENTIDADE",
    "                  AND NOT EXISTS (SELECT 1 FROM KALVO_FIS.EMPRESA EMP WHERE EMP.CGC = E.CNPJ_CPF))",
    "UNION ALL",
    "SELECT M.ID_MODELO_DOCUMENTO, 'DE' TIPO, M.NOME_ARQUIVO || '-' || C.ID_CTE NOME_ARQUIVO, M.MODELO, M.TIPO TIPO_DOCUMENTO,",
    "       M.DESCRICAO, C.ID_CTE, C.SITUACAO, C.FORMA_EMISSAO, C.NUMERO_DOCUMENTO",
    "  FROM KALVO_FIS.CTE C, KALVO_VEN.DOCUMENTOS_TRANSPORTADORA D, KALVO.MODELO_DOCUMENTO M",
    " WHERE C.ID_CTE IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 16)",
    "   AND NVL(C.TIPO_CTE, 0) IN (0, 3)",
    "   AND NOT EXISTS (SELECT 1 FROM KALVO_FIS.CTE S WHERE S.ID_CTE_SUBSTITUIDO = C.ID_CTE)",
    "   AND D.CODIGO_EMPRESA = C.CODIGO_EMPRESA",
    "   AND D.ID_ENTIDADE = DECODE(C.TOMADOR_PAPEL, 0, C.REMETENTE_ID_ENTIDADE, 1, C.EXPEDIDOR_ID_ENTIDADE, 2, C.RECEBEDOR_ID_ENTIDADE,",
    "                              3, C.DESTINATARIO_ID_ENTIDADE, 4, C.TOMADOR_ID_ENTIDADE)",
    "   AND M.ID_MODELO_DOCUMENTO = D.ID_MODELO_DOCUMENTO",
    "   AND EXISTS (SELECT 1 FROM KALVO.GRUPO_DOCUMENTO_PASTA PASTA, KALVO.GRUPO_DOCUMENTO_USUARIO GRUPO",
    "                WHERE PASTA.ID_GRUPO_DOCUMENTO_PASTA = M.ID_GRUPO_DOCUMENTO_PASTA",
    "                  AND GRUPO.ID_GRUPO_DOCUMENTO = PASTA.ID_GRUPO_DOCUMENTO AND GRUPO.USUARIO = TRIM(USER))",
    "UNION ALL",
    "SELECT 0 ID_MODELO_DOCUMENTO, 'CA' TIPO, NULL NOME_ARQUIVO, NULL MODELO, NULL TIPO_DOCUMENTO, NULL DESCRICAO,",
    "       C.ID_CTE, C.SITUACAO, C.FORMA_EMISSAO, C.NUMERO_DOCUMENTO",
    "  FROM KALVO_FIS.CTE C",
    " WHERE C.ID_CTE IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 16)",
    "   AND NVL(C.TIPO_CTE, 0) IN (0, 3)",
    "   AND EXISTS (SELECT 1 FROM KALVO_FIS.CTE_CARTA_FRETE CF, KALVO_VEN.ENTIDADE E",
    "                WHERE CF.ID_CTE = C.ID_CTE AND E.ID_ENTIDADE = CF.SUBCONTRATADO_ID_ENTIDADE",
    "                  AND NOT EXISTS (SELECT 1 FROM KALVO_FIS.EMPRESA EMP WHERE EMP.CGC = E.CNPJ_CPF))",
    "UNION ALL",
    "SELECT 0 ID_MODELO_DOCUMENTO, 'AB' TIPO, NULL NOME_ARQUIVO, NULL MODELO, NULL TIPO_DOCUMENTO, NULL DESCRICAO,",
    "       C.ID_CTE, C.SITUACAO, C.FORMA_EMISSAO, C.NUMERO_DOCUMENTO",
    "  FROM KALVO_FIS.CTE C, KALVO_FIS.CTE_VIAGEM_ABASTECIMENTO A",
    " WHERE C.ID_CTE IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 16)",
    "   AND A.ID_CTE_VIAGEM = C.ID_CTE_VIAGEM",
    ") ORDER BY ID_CTE, TIPO",
};

} // namespace

TF_eDocImpressaoDocumentos::TF_eDocImpressaoDocumentos(U_ControleTipoDocumento::ITelaEDoc* tela, QWidget* owner,
                                                       const QString& name)
    : TF_Print_Form5(owner, name), Motor(*this, U_ImprimeDocumentoMotor::TConfiguracao::TelaCTe), tela_(tela)
{
    setCaption(u("Impressão de Documentos"));
    auto caixa = [this](const char* nome, const char* texto) {
        auto* c = new CheckBox(u(texto), this);
        c->setObjectName(QString::fromLatin1(nome));
        return c;
    };
    chkCartaFrete = caixa("chkCartaFrete", "Carta Frete");
    chkAbastecimento = caixa("chkAbastecimento", "Abastecimento Viagem");
    chkContrato = caixa("chkContrato", "Contrato Prestação Serviço");
    chkDeclaracao = caixa("chkDeclaracao", "Declaração");
    QVBoxLayout* l = C_Global_Form::LayoutTela(*this);
    for (CheckBox* c : {chkCartaFrete, chkAbastecimento, chkContrato, chkDeclaracao}) l->addWidget(c);
    ppQ_Reports = new plat::db::Query(this);
    ppQ_Reports->setObjectName(QStringLiteral("ppQ_Reports"));
    QStringList sql;
    // This array has no null terminator, so it is walked by its size.
    for (const char* linha : kDocumentos) sql << QString::fromUtf8(linha);
    ppQ_Reports->sql.assign(sql);
    // The engine shares the query and does not get a copy, so moving the cursor in executa also
    // changes the model row the engine sees. The buttons and the print dialog are shared in the
    // same way and belong to this form.
    Motor.Modelo = ppQ_Reports;
    Motor.B_Visualiza = B_Visualiza;
    Motor.B_Imprime = B_Imprime;
    Motor.PrintDialog1 = &PrintDialog1;
    // The inherited show handler is kept and runs first; FormShow then adds the work of this form.
    auto mostrar = onShow;
    onShow = [this, mostrar](Form& f) {
        if (mostrar) mostrar(f);
        FormShow();
    };
    resize(320, 190);
}

TF_eDocImpressaoDocumentos::~TF_eDocImpressaoDocumentos()
{
    // Cleared only when it still points to this form, so destroying one instance does not wipe the
    // pointer to another.
    if (F_eDocImpressaoDocumentos == this) F_eDocImpressaoDocumentos = nullptr;
}

// Reopens the query so that the CT-e now under key 16 are read, then derives the boxes from its
// rows. All four are first cleared and disabled; each row switches on the box of its kind. With
// rows CA and CO, the freight letter and contract boxes are enabled and ticked and the other two
// stay grey. Several rows of one kind simply set the same box again.
void TF_eDocImpressaoDocumentos::FormShow()
{
    ppQ_Reports->close();
    ppQ_Reports->open();
    for (CheckBox* c : {chkCartaFrete, chkAbastecimento, chkContrato, chkDeclaracao}) {
        c->setChecked(false);
        c->setEnabled(false);
    }
    for (ppQ_Reports->first(); !ppQ_Reports->eof(); ppQ_Reports->next()) {
        const QString tipo = ppQ_Reports->field(QStringLiteral("TIPO")).asString();
        CheckBox* c = tipo == u"CO" ? chkContrato : tipo == u"DE" ? chkDeclaracao : tipo == u"CA" ? chkCartaFrete
                    : tipo == u"AB" ? chkAbastecimento : nullptr;
        if (!c) continue;
        c->setEnabled(true);
        c->setChecked(true);
    }
    // Kept for executa, which compares it with WORD and OPENOFFICE to decide which office program
    // to start.
    Software = Motor.VerificaSoftware();
}

// Both buttons share one routine; the button passed is what tells preview from print, and it is
// also handed on to the engine.
void TF_eDocImpressaoDocumentos::B_VisualizaClick() { executa(B_Visualiza); }
void TF_eDocImpressaoDocumentos::B_ImprimeClick() { executa(B_Imprime); }

void TF_eDocImpressaoDocumentos::executa(QObject* botao)
{
    const bool visualizar = botao == B_Visualiza;
    if (!chkCartaFrete->isChecked() && !chkAbastecimento->isChecked() && !chkContrato->isChecked() && !chkDeclaracao->isChecked()) {
        messageDlg(u("É Necessário Informar um Tipo de Documento!"), MsgType::Warning);
        return;
    }
    // Every selected CT-e in normal emission must be authorized; contingency passes.
    for (ppQ_Reports->first(); !ppQ_Reports->eof(); ppQ_Reports->next()) {
        if (ppQ_Reports->field(QStringLiteral("SITUACAO")).asString() != u"A" &&
            ppQ_Reports->field(QStringLiteral("FORMA_EMISSAO")).asString() == u"1") {
            messageDlg(u("O CT-e ") + ppQ_Reports->field(QStringLiteral("NUMERO_DOCUMENTO")).asString() +
                           u(" Não esta com situação Autorizada! Por favor Verifique."),
                       MsgType::Warning);
            return;
        }
    }
    // Only these two kinds carry a model id. CA and AB rows have 0 there and are skipped by the
    // loop below.
    if (chkContrato->isChecked() || chkDeclaracao->isChecked()) {
        Motor.cont = 0;
        // Started once for all documents and not once per row. With any other value of Software
        // neither program is started here.
        if (Software == u"WORD") Motor.IniciaWord();
        else if (Software == u"OPENOFFICE") Motor.IniciaOpenOffice();
        for (ppQ_Reports->first(); !ppQ_Reports->eof(); ppQ_Reports->next()) {
            const QString tipo = ppQ_Reports->field(QStringLiteral("TIPO")).asString();
            if (!((tipo == u"CO" && chkContrato->isChecked()) || (tipo == u"DE" && chkDeclaracao->isChecked()))) continue;
            double id = 0;
            QString tipoDocumento;
            try {
                id = ppQ_Reports->field(QStringLiteral("ID_MODELO_DOCUMENTO")).asFloat();
                // Key 17 is narrowed to the CT-e of this row before its document is produced,
                // whereas key 16 keeps the full selection. With 100 and 101 under key 16, key 17
                // holds 100 during the first document and 101 during the next. Without the
                // clearing, the second document would find both.
                U_KALVO::LimpaClausulaIn(17);
                U_KALVO::InsereClausulaIn(17, Variant(int(ppQ_Reports->field(QStringLiteral("ID_CTE")).asFloat())));
                ++Motor.cont;
                tipoDocumento = ppQ_Reports->field(QStringLiteral("TIPO_DOCUMENTO")).asString();
            } catch (const plat::SilentAbort&) {
                // Let through so that a silent abort ends the run instead of showing the message
                // about the model.
                throw;
            } catch (const std::exception&) {
                messageBox(u("Problemas ao buscar o modelo. Verifique o cadastro de modelos!"), u(kAdvertencia), Btn::Ok,
                           MsgType::Error);
            }
            // The row is the engine's model row while its document is produced.
            if (visualizar) {
                // Type R is a report and needs only its id; any other type is treated as a text
                // model and also needs the office program.
                if (tipoDocumento == u"R") Motor.VisualizaRelatorio(id);
                else Motor.VisualizaModelo(botao, id, Software);
            } else {
                if (tipoDocumento == u"R") Motor.ImprimeRelatorio(id);
                else Motor.ImprimeModelo(botao, id, Software);
            }
            Motor.DestroiQuerys(id);
        }
        if (visualizar) {
            // Word is made visible only after the last document has been produced, and it is left
            // open for the user to read. Printing has nothing to show, so it closes the office
            // session through the engine instead.
            if (Software == u"WORD" && Motor.MSWord) Motor.MSWord->setVisible(true);
        } else {
            Motor.FinalizaOffice();
        }
    }
    // Called once for the whole run, not per CT-e; the CA and AB rows only decided whether the
    // boxes could be ticked. The argument is true for printing and false for preview. Without a
    // screen these two kinds are passed over.
    if (tela_ && chkCartaFrete->isChecked()) tela_->imprimeCartaFrete(!visualizar);
    if (tela_ && chkAbastecimento->isChecked()) tela_->previewAbastecimentoViagem(!visualizar);
    messageBox(u(kConcluido), u(kAviso), Btn::Ok, MsgType::Information);
}

namespace {

namespace api = fiscal_dialogs::api;

// Owns the form for as long as the registry's caller keeps the dialog. The screen is held by the
// form as a plain pointer, so it must outlive this object.
class ImpressaoDocumentos : public api::ITF_eDocImpressaoDocumentos {
public:
    explicit ImpressaoDocumentos(U_ControleTipoDocumento::ITelaEDoc& tela)
        : form_(plat::ui::createForm(F_eDocImpressaoDocumentos, &tela))
    {
    }
    int ShowModal() override { return form_->showModal(); }

private:
    std::unique_ptr<TF_eDocImpressaoDocumentos> form_;
};

} // namespace

// Makes the dialog available under its interface name; each request to the factory builds a new
// form bound to the screen that asked.
void registrar()
{
    api::DialogRegistry::add(QString::fromLatin1(api::ITF_eDocImpressaoDocumentos::kNome),
                             api::ITF_eDocImpressaoDocumentos::Fabrica([](U_ControleTipoDocumento::ITelaEDoc& tela) {
                                 return std::unique_ptr<api::ITF_eDocImpressaoDocumentos>(std::make_unique<ImpressaoDocumentos>(tela));
                             }));
}

} // namespace U_eDocImpressaoDocumentos
