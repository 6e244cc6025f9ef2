// Supplier-bank, branch, FGTS and INSS payment-code look-ups of the instruction row.
#include "payment_instructions/U_Titulo_Pagar_Detalhe_Consultas.h"

#include <cmath>
#include "frame/C_PesquisaGlobal.h"
#include "payment_instructions/U_Titulo_Pagar_Detalhe_Leiaute.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"

namespace U_Titulo_Pagar_Detalhe_Consultas {

using plat::Variant;
using plat::db::DataSet;
using plat::db::DataSetState;
using plat::db::Field;
using plat::db::Query;
using plat::ui::MsgType;

namespace {

using plat::u;

using U_Titulo_Pagar_Detalhe_Leiaute::Editando;
using U_Titulo_Pagar_Detalhe_Leiaute::EmEdicao;

// Blanks alone count as empty, so a field holding spaces is treated like a null one.
bool vazio(const Field& f) { return f.isNull() || f.asString().trimmed().isEmpty(); }

Field& campo(DataSet& ds, const char* nome) { return ds.field(QString::fromLatin1(nome)); }

// Runs a search on the shared F_PesquisaGlobal dialog, replacing whatever query it held. resultado
// is the 1-based column whose value comes back, and palavras turns on the word search that fills
// the :WordSearch parameter.
Variant pesquisa(const QString& sql, int resultado, bool palavras)
{
    auto* dlg = C_PesquisaGlobal::F_PesquisaGlobal;
    // Without the dialog the result is Null, which the callers here handle as a search with
    // nothing chosen.
    if (!dlg) return Variant::null();
    dlg->Query->close();
    dlg->Query->sql.setText(sql);
    dlg->ResultField = resultado;
    dlg->WordSearch = palavras;
    return dlg->Open();
}

} // namespace

QString NomeBanco(const Variant& codigo)
{
    if (codigo.isEmptyOrNull() || codigo.toString().trimmed().isEmpty()) return {};
    double numero = 0;
    bool ok = false;
    // The code is converted before it is bound as a number; text that is not numeric gives an
    // empty name without reaching the database.
    numero = codigo.toString().trimmed().toDouble(&ok);
    if (!ok) return {};
    Query q;
    q.sql.assign({QStringLiteral("SELECT /*PRG #6018 */ NOME FROM KALVO_FIN.BANCO WHERE CODIGO_BANCO = :CODIGO_BANCO")});
    q.param(QStringLiteral("CODIGO_BANCO")).setAsFloat(numero);
    q.open();
    return q.isEmpty() ? QString() : q.field(QStringLiteral("NOME")).asString();
}

Variant PesquisaBanco(bool maiusculas)
{
    const QStringList sql = maiusculas
        ? QStringList{QStringLiteral("SELECT /*PRG #6018 */ NOME \"Nome\", CODIGO_BANCO \"Código\""),
                      QStringLiteral("FROM KALVO_FIN.BANCO"), QStringLiteral("WHERE NOME LIKE :WORDSEARCH")}
        : QStringList{QStringLiteral("Select /*PRG #6018 */ nome \"Nome\", codigo_banco \"Código\""),
                      QStringLiteral("from KALVO_FIN.Banco"), QStringLiteral("where nome like :wordsearch")};
    // Result column 2 is "Código" in both spellings of the statement, so a change to the select
    // list must keep its place.
    return pesquisa(sql.join(u'\n'), 2, true);
}

QString SaidaBancoBoleto(DataSet& linha, const QString& textoEdit, double& novoCodBanco,
                         const std::function<void()>& saidaTipo)
{
    Field& banco = campo(linha, "CODIGO_BANCO_FORNECEDOR");
    const QString nome = NomeBanco(banco.value());
    // A null bank compares as 0, so it matches a novoCodBanco of 0 and takes the short path below.
    const double codigo = banco.isNull() ? 0.0 : banco.asFloat();
    // novoCodBanco is the caller's memory of the last bank handled. Leaving the edit again with
    // the same bank ends here, so a type picked by hand is not overwritten by the bank's default.
    if (textoEdit.trimmed().isEmpty() || codigo == novoCodBanco) {
        if (!vazio(campo(linha, "ID_TIPO_CODBAR")) && saidaTipo) saidaTipo();
        return nome;
    }
    const double tipo = U_Titulo_Pagar_Detalhe_Leiaute::TipoCodBarPadrao(codigo);
    // Stored before saidaTipo runs, so a callback that looks at the caller's variable already
    // finds the new bank.
    novoCodBanco = codigo;
    // TipoCodBarPadrao gives 0 for a bank without a default type; ID_TIPO_CODBAR then keeps its
    // value and the row is not put into edit here.
    if (tipo > 0) {
        EmEdicao(linha);
        campo(linha, "ID_TIPO_CODBAR").setAsFloat(tipo);
        if (saidaTipo) saidaTipo();
    }
    if (saidaTipo) saidaTipo();
    return nome;
}

bool SaidaBancoCredito(DataSet& linha, SaidaCredito variante, const QString& textoEdit, bool naoZero)
{
    Field& banco = campo(linha, "CODIGO_BANCO_FORNECEDOR");
    Field& nome = campo(linha, "BANCO_CREDITO");
    switch (variante) {
    case SaidaCredito::A:
    case SaidaCredito::C:
        EmEdicao(linha);
        if (!vazio(banco)) nome.setAsString(NomeBanco(banco.value()));
        else nome.clear();
        // The name is empty both when no bank was entered and when the bank was not found, so
        // variant C shows the error in either case.
        if (variante == SaidaCredito::C && vazio(nome)) {
            plat::ui::messageDlg(u("Banco não encontrado. Verifique!"), MsgType::Error);
            return false;
        }
        return true;
    case SaidaCredito::ABB:
        // Returning before EmEdicao leaves the row's state and its old name as they were when
        // there is no bank.
        if (vazio(banco)) return true;
        EmEdicao(linha);
        nome.setAsString(NomeBanco(banco.value()));
        if (banco.asFloat() == 1) campo(linha, "CODIGO_COMPENSACAO").setAsString(QString());
        return true;
    case SaidaCredito::B: {
        // The test is on the text in the edit, not on the field: an edit left blank skips the
        // look-up and the error.
        if (textoEdit.trimmed().isEmpty()) return true;
        const QString n = NomeBanco(banco.value());
        EmEdicao(linha);
        if (n.isEmpty()) {
            plat::ui::messageDlg(u("Banco do Fornecedor não Localizado! Por favor, verifique!"), MsgType::Error);
            // Cleared before the abort, so the name of an earlier bank does not stay beside a code
            // that was not found.
            nome.clear();
            plat::abortSilently();
        }
        nome.setAsString(n);
        return true;
    }
    case SaidaCredito::D:
        try {
            // Without naoZero a null bank goes on, and NomeBanco's empty result overwrites the
            // name.
            if (naoZero && (banco.isNull() || banco.asFloat() == 0)) return true;
            EmEdicao(linha);
            nome.setAsString(NomeBanco(banco.value()));
        } catch (const std::exception&) {
        }
        return true;
    }
    return true;
}

QString NomeFilialCitiBank(const QString& sqlFilial, const QString& codigoFilial)
{
    if (codigoFilial.isEmpty() || sqlFilial.isEmpty()) return {};
    Query q;
    // The caller's branch list becomes a subquery, so it must expose columns named exactly
    // "Código" and "Filial": Oracle treats quoted names as case-sensitive. The branch code itself
    // is bound.
    q.sql.setText(QStringLiteral("select /*PRG #6018 */ * from (") + sqlFilial
                  + QStringLiteral(") where \"Código\" = :codigo_filial"));
    q.param(QStringLiteral("codigo_filial")).setAsString(codigoFilial);
    q.open();
    return q.isEmpty() ? QString() : q.field(QStringLiteral("Filial")).asString();
}

bool MudancaPagamentoFGTS(DataSet& linha)
{
    if (!Editando(linha)) return false;
    Field& fgts = campo(linha, "PAGAMENTO_FGTS");
    // The contributor type is set on a new row only; on an existing row a change of the box leaves
    // the stored type alone.
    if (linha.state() == DataSetState::Insert && !fgts.isNull() && fgts.asFloat() == 1)
        campo(linha, "TIPO_CONTRIBUINTE").setAsInteger(2);
    return true;
}

QStringList SQL_PesquisaParametroInss()
{
    // The 250-character cut matches the one SaidaCodigoPagamentoInss makes when it stores the
    // description.
    return {QStringLiteral("SELECT /*PRG #6018 */ codigo \"Código\", substr(descricao,1,250) \"Descrição\"  "),
            QStringLiteral("FROM KALVO_RH.PARAMETRO_PAGAMENTO_INSS WHERE "),
            QStringLiteral("descricao Like :WordSearch")};
}

bool PesquisaParametroInss(DataSet& linha)
{
    const Variant codigo = pesquisa(SQL_PesquisaParametroInss().join(u'\n'), 1, true);
    if (codigo.isEmptyOrNull()) return false;
    EmEdicao(linha);
    campo(linha, "CODIGO_PARAMETRO_PAG_INSS").setAsFloat(codigo.toDouble());
    return true;
}

void SaidaCodigoPagamentoInss(DataSet& linha, bool semMensagem)
{
    Field& codigo = campo(linha, "CODIGO_PARAMETRO_PAG_INSS");
    if (codigo.isNull() || codigo.asString().trimmed().isEmpty()) return;
    try {
        // Decimals are dropped before the test, so 0.5 counts as 0 and does nothing, while 2100.7
        // is looked up as 2100.
        const double numero = std::trunc(codigo.asFloat());
        if (numero == 0) return;
        Query q;
        q.sql.assign({QStringLiteral("SELECT /*PRG #6018 */ ID_PARAMETRO_PAGAMENTO_INSS, DESCRICAO   FROM "
                                     "KALVO_RH.PARAMETRO_PAGAMENTO_INSS  WHERE CODIGO = :CODIGO_PARAMETRO_PAG_INSS")});
        q.param(QStringLiteral("CODIGO_PARAMETRO_PAG_INSS")).setAsInteger(int(numero));
        q.open();
        // Edit mode starts after the query has opened, so a query that fails leaves the row as it
        // was.
        EmEdicao(linha);
        if (!q.isEmpty()) {
            campo(linha, "ID_PARAMETRO_PAGAMENTO_INSS").setValue(q.field(QStringLiteral("ID_PARAMETRO_PAGAMENTO_INSS")).value());
            campo(linha, "DESCRICAO_PARAMETRO_PAG_INSS").setAsString(q.field(QStringLiteral("DESCRICAO")).asString().left(250));
            return;
        }
        if (!semMensagem) plat::ui::messageDlg(u("Atenção! \rCódigo de Pagamento não localizado!"), MsgType::Error);
        campo(linha, "ID_PARAMETRO_PAGAMENTO_INSS").clear();
        campo(linha, "DESCRICAO_PARAMETRO_PAG_INSS").clear();
    } catch (const plat::SilentAbort&) {
        // Rethrown ahead of the general handler, so a silent abort still reaches the caller while
        // other standard exceptions end here.
        throw;
    } catch (const std::exception&) {
    }
}

Variant PesquisaListaGPS(const QString& sqlListaGPS, int coluna)
{
    const Variant v = pesquisa(sqlListaGPS, coluna, false);
    if (v.isEmptyOrNull()) return Variant::null();
    // Returned as text whatever the column's type, so one function serves both the code and the
    // document type.
    return Variant(v.toString());
}

} // namespace U_Titulo_Pagar_Detalhe_Consultas
