// The copy of a bar-code type with its layout to another bank.
#include "payment_instructions/U_Copia_Config_Boleto.h"

#include <QGridLayout>
#include "frame/C_Global_Form.h"
#include "frame/C_PesquisaGlobal.h"
#include "payment_instructions/U_Titulo_Pagar_Detalhe_Consultas.h"
#include "platform/core/Utf8.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Handlers.h"

namespace U_Copia_Config_Boleto {

using namespace plat::ui;
using plat::Variant;
using plat::db::Query;

// Copies a bar-code type and its layout fields to a bank chosen in the dialog. The user types the
// destination code or finds it through the search, and the bank's name is shown beside it for
// confirmation. OK looks the code up in the bank table and only then passes it, with the source id
// the dialog holds, to CopiaTipoCodBar. That function does the whole copy in a single PL/SQL
// block, so the rows are never brought to the client, and ends the transaction itself.
TF_Copia_Config_Boleto* F_Copia_Config_Boleto = nullptr;

namespace {

using plat::u;

const QString kAdvertencia = QString::fromUtf8(".:: Advertência ::.");

// Looks for the exact code in the bank table. Database errors are not caught here and pass to the
// caller, so false means that no row matched.
bool bancoExiste(double codigo)
{
    Query q;
    q.sql.assign({QStringLiteral("select /*PRG #3564*/ codigo_banco from KALVO_FIN.Banco where codigo_banco = :codigo_banco")});
    q.param(QStringLiteral("codigo_banco")).setAsFloat(codigo);
    q.open();
    return !q.isEmpty();
}

} // namespace

// The work is done on the server; this side binds two ids, handles the transaction and turns an
// error into a message. For example, copying type 7 with three layout fields to bank 99, when the
// sequence gives 50, adds type 50 for bank 99 and three CONFIG_BOLETO rows that point to type 50.
bool CopiaTipoCodBar(double idTipoCodBarOrigem, double codigoBancoDestino)
{
    Query q;
    // The count comes first because SELECT INTO raises an error when no row is found; with it, a
    // missing source simply skips the block. The new id is kept in v_id_novo, as the type and all
    // its fields must carry the same one. The loop inserts into the table it reads, but Oracle
    // fixes the cursor's rows when it opens, so the copies are not copied again.
    // CODIGO_BARRA_PADRAO is 0, so the copy does not become the destination's default.
    q.sql.assign({
        QStringLiteral("DECLARE /*PRG #3564*/"),
        QStringLiteral("  v_id_novo NUMBER;"),
        QStringLiteral("  v_descricao VARCHAR2(100);"),
        QStringLiteral("  v_existe NUMBER;"),
        QStringLiteral("BEGIN"),
        QStringLiteral("  SELECT COUNT(*) INTO v_existe FROM KALVO_FIN.TIPO_CODBAR WHERE ID_TIPO_CODBAR = :id_tipo_codbar_origem;"),
        QStringLiteral("  IF v_existe > 0 THEN"),
        QStringLiteral("    SELECT DESCRICAO INTO v_descricao FROM KALVO_FIN.TIPO_CODBAR WHERE ID_TIPO_CODBAR = :id_tipo_codbar_origem;"),
        QStringLiteral("    SELECT KALVO_FIN.SQ_TIPO_CODBAR.NEXTVAL INTO v_id_novo FROM DUAL;"),
        QStringLiteral("    INSERT INTO KALVO_FIN.TIPO_CODBAR (ID_TIPO_CODBAR, CODIGO_BANCO, DESCRICAO, CODIGO_BARRA_PADRAO)"),
        QStringLiteral("      VALUES (v_id_novo, :Codigo_Banco_Destino, v_descricao, 0);"),
        QStringLiteral("    FOR r IN (SELECT ORDEM, DESCRICAO, NOME_CAMPO, POSICAO, TAMANHO, TIPO FROM KALVO_FIN.CONFIG_BOLETO"),
        QStringLiteral("               WHERE ID_TIPO_CODBAR = :id_tipo_codbar_origem) LOOP"),
        QStringLiteral("      INSERT INTO KALVO_FIN.CONFIG_BOLETO (SEQUENCIAL_CONFIG_BOLETO, CODIGO_BANCO, ID_TIPO_CODBAR, ORDEM,"),
        QStringLiteral("                                           DESCRICAO, NOME_CAMPO, POSICAO, TAMANHO, TIPO)"),
        QStringLiteral("        VALUES (KALVO_FIN.SQ_CONFIG_BOLETO.NEXTVAL, :Codigo_Banco_Destino, v_id_novo, r.ORDEM,"),
        QStringLiteral("                r.DESCRICAO, r.NOME_CAMPO, r.POSICAO, r.TAMANHO, r.TIPO);"),
        QStringLiteral("    END LOOP;"),
        QStringLiteral("  END IF;"),
        QStringLiteral("END;")});
    // Each name occurs several times in the block but is bound once, so every use gets the same
    // value.
    q.param(QStringLiteral("id_tipo_codbar_origem")).setAsFloat(idTipoCodBarOrigem);
    q.param(QStringLiteral("Codigo_Banco_Destino")).setAsFloat(codigoBancoDestino);
    // The connection is the query's own, so the transaction covers the block it runs. Each use
    // below allows for there being none.
    plat::db::Database* db = q.database();
    bool ok = true;
    try {
        // A transaction already open is joined rather than started again. It is also ended here,
        // by the commit or the rollback, so a caller's earlier pending work shares the outcome of
        // the copy.
        if (db && !db->inTransaction()) db->startTransaction();
        q.execSql();
    } catch (const plat::SilentAbort&) {
        // A silent abort is passed on without a message; this handler has to stay ahead of the
        // general one to keep it that way.
        throw;
    } catch (const std::exception& e) {
        ok = false;
        // Rolling back before the message releases the locks, which would otherwise be held until
        // the user closes the box.
        if (db && db->inTransaction()) db->rollback();
        messageBox(u("Problemas ao Copiar Tipo. Processo Cancelado!\r\r") + QString::fromUtf8(e.what()), kAdvertencia,
                   Btn::Ok, MsgType::Warning);
    }
    // Reached after an error too, but the rollback has then ended the transaction and the test
    // skips the commit.
    if (db && db->inTransaction()) db->commit();
    return ok;
}

// The two source labels start out empty and the source id is 0. Whoever opens the dialog must set
// idTipoCodBarOrigem before OK is pressed, since B_OKClick copies from that id.
TF_Copia_Config_Boleto::TF_Copia_Config_Boleto(QWidget* owner, const QString& name) : TFilter(owner, name)
{
    setCaption(u("Copiar Configuração do Boleto de um Banco para Outro"));
    auto* corpo = new QWidget(this);
    corpo->setObjectName(QStringLiteral("PanelDados"));
    auto* g = new QGridLayout(corpo);
    L_BancoOrigem = new Label(QString(), corpo);
    L_BancoOrigem->setObjectName(QStringLiteral("L_BancoOrigem"));
    L_TipoCodBarOrigem = new Label(QString(), corpo);
    L_TipoCodBarOrigem->setObjectName(QStringLiteral("L_TipoCodBarOrigem"));
    edtBanco = new NumericEdit(corpo, 0);
    edtBanco->setObjectName(QStringLiteral("edtBanco"));
    b_banco = new ToolButton(QStringLiteral("..."), corpo);
    b_banco->setObjectName(QStringLiteral("b_banco"));
    b_banco->setFocusPolicy(Qt::NoFocus);
    Label36 = new Label(QString(), corpo);
    Label36->setObjectName(QStringLiteral("Label36"));
    g->addWidget(new Label(QStringLiteral("Banco Origem"), corpo), 0, 0);
    g->addWidget(L_BancoOrigem, 0, 1, 1, 3);
    g->addWidget(new Label(QStringLiteral("Tipo CodBar Origem"), corpo), 1, 0);
    g->addWidget(L_TipoCodBarOrigem, 1, 1, 1, 3);
    g->addWidget(new Label(QStringLiteral("Banco Destino"), corpo), 2, 0);
    g->addWidget(edtBanco, 2, 1);
    g->addWidget(b_banco, 2, 2);
    g->addWidget(Label36, 2, 3);
    g->setColumnStretch(3, 1);
    C_Global_Form::LayoutTela(*this)->addWidget(corpo, 1);
    resize(520, 180);

    events(edtBanco).onExit = [this](QWidget*) { edtBancoExit(); };
    events(edtBanco).onKeyDown = [this](QWidget*, int& key, Qt::KeyboardModifiers) { edtBancoKeyDown(key); };
    events(b_banco).onClick = [this](QWidget*) { b_bancoClick(); };
    events(B_OK).onClick = [this](QWidget*) { B_OKClick(); };
    events(B_Cancela).onClick = [this](QWidget*) { B_CancelaClick(); };
}

TF_Copia_Config_Boleto::~TF_Copia_Config_Boleto()
{
    if (F_Copia_Config_Boleto == this) F_Copia_Config_Boleto = nullptr;
}

void TF_Copia_Config_Boleto::edtBancoExit()
{
    const double codigo = edtBanco->value();
    // A value of 0 stands for no bank entered and blanks the name without a look-up.
    Label36->setText(codigo != 0 ? U_Titulo_Pagar_Detalhe_Consultas::NomeBanco(Variant(codigo)) : QString());
}

void TF_Copia_Config_Boleto::edtBancoKeyDown(int& key)
{
    if (key == Qt::Key_F3) b_bancoClick();
}

// Searches banks by name and takes the second column, the code. With no shared search form or no
// choice, the typed code stays as it was.
void TF_Copia_Config_Boleto::b_bancoClick()
{
    auto* dlg = C_PesquisaGlobal::F_PesquisaGlobal;
    if (!dlg) return;
    dlg->Query->close();
    dlg->Query->sql.assign({QStringLiteral("Select /*PRG #3564*/ Nome \"Nome\", codigo_banco \"Código\""),
                            QStringLiteral("from KALVO_FIN.Banco"), QStringLiteral("where nome like :wordsearch")});
    dlg->ResultField = 2;
    dlg->WordSearch = true;
    const Variant escolha = dlg->Open();
    if (escolha.isEmptyOrNull()) return;
    edtBanco->setValue(escolha.toDouble());
    // Called directly because setting the value from code does not mean the field is left, and the
    // name beside it would still belong to the previous bank.
    edtBancoExit();
}

// Checks the bank again at this point, since leaving the field only shows a name and blocks
// nothing. When the code is unknown no modal result is set, so the dialog stays open with focus on
// the code.
void TF_Copia_Config_Boleto::B_OKClick()
{
    const double destino = edtBanco->value();
    if (!bancoExiste(destino)) {
        messageBox(u("Banco Destino informado (") + edtBanco->text() + u(") não encontrado !") + u'\r'
                       + u("Informe um Banco válido!"),
                   kAdvertencia, Btn::Ok, MsgType::Warning);
        setActiveControl(edtBanco);
        return;
    }
    setModalResult(Result::Ok);
    CopiaTipoCodBar(idTipoCodBarOrigem, destino);
}

void TF_Copia_Config_Boleto::B_CancelaClick() { setModalResult(Result::Cancel); }

} // namespace U_Copia_Config_Boleto
