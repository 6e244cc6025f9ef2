// The payment instructions of a payable title: rows, totals, portfolio value, new-row defaults,
// the checks before a row is stored and the grid commands of the "Modalidade Pagamento" tab.
#include "payables/U_Titulo_Pagar_Detalhe_Instrucoes.h"

#include <cmath>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include "frame/C_DetailGrid.h"
#include "frame/C_DetailGrid2.h"
#include "frame/Rotinas.h"
#include "frame/ScreenRegistry.h"
#include "frame/U_KALVO.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payables/U_Titulo_Pagar_Detalhe_Valores.h"
#include "platform/core/DateTime.h"
#include "platform/core/Formats.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/Menus.h"
#include "platform/ui/grid/DataGrid.h"

namespace U_Titulo_Pagar_Detalhe_Instrucoes {

using plat::Currency;
using plat::Variant;
using plat::db::Field;
using plat::db::Query;
using namespace plat::ui;

namespace {

using plat::u;

// Every stored column of an instruction row, in the order of the insert.
const char* const Colunas[] = {
    "ID_TITULO_PAGAR_MODALIDADE", "SEQUENCIAL_TITULO_PAGAR", "VALOR", "MODALIDADE_PAGAMENTO", "RAZAO_SOCIAL_FAVORECIDO",
    "TIPO_PESSOA_FAVORECIDO", "CNPJ_CPF_FAVORECIDO", "CODIGO_BANCO_FORNECEDOR", "CODIGO_AGENCIA_FORNECEDOR",
    "DIGITO_AGENCIA_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR", "TIPO_DOCUMENTO", "CAMPO_LIVRE",
    "FINALIDADE_DOC", "TIPO_CONTA", "INSTRUCAO", "CARTEIRA", "VALOR_DOCUMENTO", "FATOR_VENCIMENTO", "CODIGO_BANCO",
    "CODIGO_EMPRESA_LOCAL", "DIGITO_CODIGO_BARRA", "NOSSO_NUMERO", "HORA_CONSULTA_SALDO", "CODIGO_BANCO_MODALIDADE",
    "CODIGO_COMPENSACAO", "ID_PARAMETRO_PAGAMENTO_INSS", "DESCRICAO_MODALIDADE", "TIPO_CONTRIBUINTE", "ID_CONTRIBUINTE",
    "NOME_CONTRIBUINTE", "CODIGO_RECEITA_TRIBUTO", "NUMERO_REFERENCIA_TRIBUTO", "CODIGO_DIVIDA_ATIVA", "INSCRICAO_ESTADUAL",
    "NUMERO_PARCELA_NOTIFICACAO", "EXERCICIO", "RENAVAM", "UNIDADE_FEDERATIVA", "CODIGO_MUNICIPIO", "PLACA",
    "VALOR_RECEITA_BRUTA_ACUMULADA", "PAGAMENTO_FGTS", "ID_FGTS", "NUMERO_LACRE_CONECT_SOCIAL", "DIGITO_LACRE_CONECT_SOCIAL",
    "CODIGO_FILIAL", "LINHA_DIGITAVEL_BOLETO", "VALOR_HONORARIO", "CODIGO_INDICE", "CODIGO_BARRA_BOLETO",
    "VALOR_OUTRAS_ENTIDADES", "ID_TIPO_CODBAR", "NOVO_RENAVAM", "CODIGO_RASTREAMENTO", "RECONHECIMENTO_DIVIDA",
    "CODIGO_MOTIVO_ALEGACAO", "MOEDA", "DATA_VENCIMENTO_BOLETO", "DATA_PAGAMENTO_BOLETO", "RAZAO_SOCIAL_PAGADOR",
    "TIPO_PESSOA_PAGADOR", "CNPJ_CPF_PAGADOR", "RAZAO_SOCIAL_SACADOR", "TIPO_PESSOA_SACADOR", "CNPJ_CPF_SACADOR",
    "TIPO_CHAVE", "CHAVE_PIX", "PIX_QRCODE", "INDICATIVO_FORMA_PAGAMENTO", "COMP_TIPO_SERVICO", "FINALIDADE_TED",
};

// Columns the SELECT fills from the supplier (and its entity's account) when the row has none.
struct Substituta {
    // Compared byte for byte with the names in Colunas, so a spelling that differs there would
    // leave the column without its fallback.
    const char* coluna;
    // SQL text that relies on the aliases M, F and CCE of the FROM clause in sqlLinhas. Account
    // and branch numbers pass through TO_CHAR on the row's side so that NVL yields text whichever
    // source supplies the value.
    const char* expressao;
};
// The first entry is also read by position: sqlLinhas joins the crediting bank on Substitutas[0],
// so the shown bank name follows the supplier's bank when the row has none. Another entry put in
// front would join that name on the wrong column.
const Substituta Substitutas[] = {
    {"CODIGO_BANCO_FORNECEDOR", "NVL(M.CODIGO_BANCO_FORNECEDOR, NVL(F.CODIGO_BANCO, CCE.CODIGO_BANCO))"},
    {"CODIGO_AGENCIA_FORNECEDOR", "NVL(TO_CHAR(M.CODIGO_AGENCIA_FORNECEDOR), NVL(F.CODIGO_AGENCIA, CCE.AGENCIA))"},
    {"DIGITO_AGENCIA_FORNECEDOR", "NVL(M.DIGITO_AGENCIA_FORNECEDOR, NVL(F.DIGITO_AGENCIA, CCE.DIGITO_AGENCIA))"},
    {"CONTA_CORRENTE_FORNECEDOR", "NVL(TO_CHAR(M.CONTA_CORRENTE_FORNECEDOR), NVL(F.CONTA_CORRENTE_FORNECEDOR, CCE.CONTA))"},
    {"DIGITO_CONTA_FORNECEDOR", "NVL(M.DIGITO_CONTA_FORNECEDOR, NVL(F.DIGITO_CONTA_CORRENTE, CCE.DIGITO_CONTA))"},
    {"TIPO_PESSOA_FAVORECIDO", "NVL(M.TIPO_PESSOA_FAVORECIDO, F.TIPO_PESSOA)"},
    {"TIPO_CHAVE", "NVL(M.TIPO_CHAVE, F.TIPO_CHAVE)"},
    {"CHAVE_PIX", "NVL(M.CHAVE_PIX, F.CHAVE_PIX)"},
};

// Null means the column has no fallback, and sqlLinhas then selects it straight from M.
const char* substituta(const char* coluna)
{
    for (const Substituta& s : Substitutas)
        if (qstrcmp(s.coluna, coluna) == 0) return s.expressao;
    return nullptr;
}

// Sum of the title's rows whose electronic-payment item came back with the return code.
QString somaPorRetorno(const QString& titulo, const char* retorno)
{
    // The first argument goes into the SQL as text, which lets the same sum serve as a correlated
    // subquery (M.SEQUENCIAL_TITULO_PAGAR) and as a query with a bind variable
    // (:SEQUENCIAL_TITULO_PAGAR). EXISTS counts a row once even when several of its items carry
    // the code, where a join would add its value again for each. NVL turns a sum over no rows into
    // 0.
    return QStringLiteral(
               "NVL((SELECT SUM(M2.VALOR) FROM KALVO_FIN.TITULO_PAGAR_MODALIDADE M2"
               " WHERE M2.SEQUENCIAL_TITULO_PAGAR = %1"
               "   AND EXISTS (SELECT 1 FROM KALVO_FIN.ITEM_PAGAMENTO_ELETRONICO I"
               "                WHERE I.ID_TITULO_PAGAR_MODALIDADE = M2.ID_TITULO_PAGAR_MODALIDADE AND I.RETORNO = '%2')), 0)")
        .arg(titulo, QString::fromLatin1(retorno));
}

// The stored columns come from Colunas and are followed by display and total columns that exist
// only in this SELECT. Those extra names are absent from the insert and the update, so a value set
// in them is not stored.
QStringList sqlLinhas()
{
    QStringList s;
    s << QStringLiteral("SELECT /*PRG #4044*/");
    QStringList cols;
    for (const char* c : Colunas) {
        const char* e = substituta(c);
        // A fallback expression is given the column's own name as alias, so the rest of the code
        // finds the field under the same name whether the value came from the row or from the
        // supplier.
        cols << (e ? QStringLiteral("       %1 %2").arg(QString::fromLatin1(e), QString::fromLatin1(c))
                   : QStringLiteral("       M.%1").arg(QString::fromLatin1(c)));
    }
    s << cols.join(QStringLiteral(",\n")) + QLatin1Char(',');
    const QString titulo = QStringLiteral("M.SEQUENCIAL_TITULO_PAGAR");
    // The three totals concern the whole title and are repeated on each row, which is why
    // remanescente can read them from whatever row is current. The typed line of the slip is cut
    // into four blocks of 12 characters, starting at 1, 13, 25 and 37.
    s << QStringLiteral("       BC.NOME BANCO_CREDITO, BM.NOME BANCO_MODALIDADE, BM.LEIAUTE_PAGFOR,")
      << QStringLiteral("       PI.CODIGO CODIGO_PARAMETRO_PAG_INSS, SUBSTR(PI.DESCRICAO, 1, 250) DESCRICAO_PARAMETRO_PAG_INSS,")
      << somaPorRetorno(titulo, "O") + QStringLiteral(" VALOR_TOTAL_LIQUIDADO,")
      << somaPorRetorno(titulo, "R") + QStringLiteral(" VALOR_TOTAL_REJEITADO,")
      << QStringLiteral("       NVL((SELECT SUM(M3.VALOR) FROM KALVO_FIN.TITULO_PAGAR_MODALIDADE M3"
                        " WHERE M3.SEQUENCIAL_TITULO_PAGAR = M.SEQUENCIAL_TITULO_PAGAR), 0) VALOR_TOTAL_LANCADO,")
      << QStringLiteral("       SUBSTR(M.LINHA_DIGITAVEL_BOLETO, 1, 12) LINHA_DIGITAVEL_BLOCO1,")
      << QStringLiteral("       SUBSTR(M.LINHA_DIGITAVEL_BOLETO, 13, 12) LINHA_DIGITAVEL_BLOCO2,")
      << QStringLiteral("       SUBSTR(M.LINHA_DIGITAVEL_BOLETO, 25, 12) LINHA_DIGITAVEL_BLOCO3,")
      << QStringLiteral("       SUBSTR(M.LINHA_DIGITAVEL_BOLETO, 37, 12) LINHA_DIGITAVEL_BLOCO4")
      << QStringLiteral("  FROM KALVO_FIN.TITULO_PAGAR_MODALIDADE M")
      << QStringLiteral(" INNER JOIN KALVO_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = M.SEQUENCIAL_TITULO_PAGAR")
      << QStringLiteral(" INNER JOIN KALVO_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR")
      // The first active account of the supplier's entity.
      << QStringLiteral("  LEFT JOIN (SELECT C.ID_ENTIDADE, MIN(C.ID_CONTA_CORRENTE_ENTIDADE) ID_CONTA_CORRENTE_ENTIDADE")
      << QStringLiteral("               FROM KALVO_FIN.CONTA_CORRENTE_ENTIDADE C WHERE C.ATIVA = 1 GROUP BY C.ID_ENTIDADE) PC")
      << QStringLiteral("    ON PC.ID_ENTIDADE = F.ID_ENTIDADE")
      << QStringLiteral("  LEFT JOIN KALVO_FIN.CONTA_CORRENTE_ENTIDADE CCE ON CCE.ID_CONTA_CORRENTE_ENTIDADE = PC.ID_CONTA_CORRENTE_ENTIDADE")
      << QStringLiteral("  LEFT JOIN KALVO_FIN.BANCO BC ON BC.CODIGO_BANCO = %1").arg(QString::fromLatin1(Substitutas[0].expressao))
      << QStringLiteral("  LEFT JOIN KALVO_FIN.BANCO BM ON BM.CODIGO_BANCO = M.CODIGO_BANCO_MODALIDADE")
      << QStringLiteral("  LEFT JOIN KALVO_RH.PARAMETRO_PAGAMENTO_INSS PI ON PI.ID_PARAMETRO_PAGAMENTO_INSS = M.ID_PARAMETRO_PAGAMENTO_INSS")
      << QStringLiteral(" WHERE M.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR")
      << QStringLiteral(" ORDER BY M.ID_TITULO_PAGAR_MODALIDADE");
    return s;
}

// Names and bind variables are built in one pass over Colunas, so they cannot get out of step. A
// new stored column has to be added to that list only, and the SELECT and the UPDATE pick it up as
// well.
QStringList sqlInsere()
{
    QStringList nomes, valores;
    for (const char* c : Colunas) {
        nomes << QString::fromLatin1(c);
        valores << QLatin1Char(':') + QString::fromLatin1(c);
    }
    return {QStringLiteral("INSERT /*PRG #4044*/ INTO KALVO_FIN.TITULO_PAGAR_MODALIDADE (") + nomes.join(QStringLiteral(", ")) + u')',
            QStringLiteral("VALUES (") + valores.join(QStringLiteral(", ")) + u')'};
}

// The key is left out of the SET list and the row is found by its OLD_ value, the one it had when
// it was read. The argument fills both places of the marker, giving for instance VALOR = :VALOR.
QStringList sqlAltera()
{
    QStringList sets;
    for (const char* c : Colunas)
        if (qstrcmp(c, "ID_TITULO_PAGAR_MODALIDADE") != 0)
            sets << QStringLiteral("%1 = :%1").arg(QString::fromLatin1(c));
    return {QStringLiteral("UPDATE /*PRG #4044*/ KALVO_FIN.TITULO_PAGAR_MODALIDADE SET ") + sets.join(QStringLiteral(", ")),
            QStringLiteral(" WHERE ID_TITULO_PAGAR_MODALIDADE = :OLD_ID_TITULO_PAGAR_MODALIDADE")};
}

// Selecting from DUAL gives exactly one row, even for a title without instructions, where both
// columns are 0. With rows of 100, 50 and 30, the 30 returned as R and the 50 already having a
// payment, VALOR_TOTAL is 180 - 30 = 150 and VALOR_MODALIDADE_BAIXADA is 50. Callers subtract one
// from the other and get 100 still to be paid by instructions.
QStringList sqlTotais()
{
    const QString titulo = QStringLiteral(":SEQUENCIAL_TITULO_PAGAR");
    return {QStringLiteral("SELECT /*PRG #4044*/"),
            QStringLiteral("       NVL((SELECT SUM(M.VALOR) FROM KALVO_FIN.TITULO_PAGAR_MODALIDADE M"
                           " WHERE M.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR), 0)"),
            QStringLiteral("     - ") + somaPorRetorno(titulo, "R") + QStringLiteral(" VALOR_TOTAL,"),
            QStringLiteral("       NVL((SELECT SUM(M.VALOR) FROM KALVO_FIN.TITULO_PAGAR_MODALIDADE M"
                           " WHERE M.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR"
                           "   AND EXISTS (SELECT 1 FROM KALVO_FIN.PAGAMENTO_TITULO P"
                           "                WHERE P.ID_TITULO_PAGAR_MODALIDADE = M.ID_TITULO_PAGAR_MODALIDADE)), 0) VALOR_MODALIDADE_BAIXADA"),
            QStringLiteral("  FROM DUAL")};
}

QString texto(const Query& q, const char* campo)
{
    Field* f = q.findField(QString::fromLatin1(campo));
    return f ? f->asString() : QString();
}

// An absent column and a null both read as 0, so a row without a bank compares as bank 0 and
// matches none of the bank rules.
double numero(const Query& q, const char* campo)
{
    Field* f = q.findField(QString::fromLatin1(campo));
    return f && !f->isNull() ? f->asFloat() : 0.0;
}

Currency moeda(const Query& q, const char* campo)
{
    Field* f = q.findField(QString::fromLatin1(campo));
    return f && !f->isNull() ? Currency::fromDouble(f->asFloat()) : Currency();
}

// Blanks count as empty here, and so does a column the query does not have.
bool vazio(const Query& q, const char* campo)
{
    Field* f = q.findField(QString::fromLatin1(campo));
    return !f || f->isNull() || f->asString().trimmed().isEmpty();
}

void limpa(Query& q, const char* campo)
{
    if (Field* f = q.findField(QString::fromLatin1(campo))) f->clear();
}

// The modality's integer value, -1 when it is not a number (letters of some banks).
int numeroModalidade(const QString& modalidade)
{
    // Leading zeros vanish, so "01" gives 1 and "16" gives 16, while an empty text or one with
    // letters gives -1. No exemption list in Q_Titulo_ModalidadeBeforePost holds -1, so such
    // modalities still have their payee's document checked.
    bool ok = false;
    const int n = modalidade.trimmed().toInt(&ok);
    return ok ? n : -1;
}

bool contem(std::initializer_list<int> conjunto, int v)
{
    for (int c : conjunto)
        if (c == v) return true;
    return false;
}

// Compares the exact text, unlike contem on converted numbers: "1" does not match "01".
bool umDe(const QString& v, std::initializer_list<const char*> textos)
{
    for (const char* t : textos)
        if (v == QLatin1String(t)) return true;
    return false;
}

// The digits of a document when it holds only digits and the usual marks; empty otherwise.
QString digitosDoDocumento(const QString& documento)
{
    // For example "123.456.789-09" becomes "12345678909". One letter or other mark makes the whole
    // result empty, which the length tests of CPFValido and CNPJValido then refuse.
    QString d;
    for (QChar c : documento) {
        if (c.isDigit()) d += c;
        else if (c != u'.' && c != u'-' && c != u'/' && !c.isSpace()) return QString();
    }
    return d;
}

// Modulo 11 over as many leading digits as there are weights, so the text must be at least that
// long; both callers test the length first. For 12345678909 the weights 10 to 2 give 210,
// remainder 1, hence digit 0. The weights 11 to 2, now including that 0, give 255, remainder 2,
// hence digit 9. Remainders 0 and 1 both yield 0, since 11 - r would not be a single digit.
int digitoVerificador(const QString& digitos, const std::initializer_list<int>& pesos)
{
    int soma = 0;
    int i = 0;
    for (int p : pesos) soma += (digitos[i++].unicode() - u'0') * p;
    const int r = soma % 11;
    return r < 2 ? 0 : 11 - r;
}

// Numbers such as 11111111111 satisfy the check-digit arithmetic and have to be refused
// separately. The text must not be empty, because its first character is read.
bool repetido(const QString& d) { return d.count(d[0]) == d.size(); }

} // namespace

// ---- pure rules ----

Currency ArredondaValor(Currency valor)
{
    // The raw value counts ten-thousandths, so dividing by 100 gives centavos and leaves the part
    // to round. An exact half goes to the even centavo: 10.1250 has 1012 centavos and a rest of 50
    // and stays 10.12, while 10.1350 has the odd 1013 and becomes 10.14. Division and remainder
    // both truncate toward zero, so a negative value is handled by its absolute rest.
    const std::int64_t r = valor.raw();
    std::int64_t centavos = r / 100;
    const std::int64_t resto = r % 100;
    const std::int64_t absResto = resto < 0 ? -resto : resto;
    // The step follows the sign of the rest, so -10.1350 moves away from zero to -10.14, mirroring
    // the positive case.
    if (absResto > 50 || (absResto == 50 && (centavos % 2 != 0))) centavos += resto < 0 ? -1 : 1;
    return Currency::fromRaw(centavos * 100);
}

bool CPFValido(const QString& documento)
{
    const QString d = digitosDoDocumento(documento);
    // The length is tested first because repetido reads the first character, which an empty result
    // from digitosDoDocumento does not have.
    if (d.size() != 11 || repetido(d)) return false;
    return digitoVerificador(d, {10, 9, 8, 7, 6, 5, 4, 3, 2}) == d[9].digitValue() &&
           digitoVerificador(d, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2}) == d[10].digitValue();
}

// The second check digit is computed over 13 digits, the first check digit among them. For
// 11222333000181 the first sum is 102, remainder 3, digit 8; the second is 120, remainder 10,
// digit 1.
bool CNPJValido(const QString& documento)
{
    const QString d = digitosDoDocumento(documento);
    if (d.size() != 14 || repetido(d)) return false;
    return digitoVerificador(d, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}) == d[12].digitValue() &&
           digitoVerificador(d, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}) == d[13].digitValue();
}

// Comparing the formatted texts makes two amounts equal when they show the same two decimals, so
// the binary noise of a double does not count: 100.001 equals 100.00, and 100.01 does not.
bool MesmoValor(double a, double b)
{
    const QString mascara = QStringLiteral("0.00");
    return plat::formatFloat(mascara, a) == plat::formatFloat(mascara, b);
}

// ---- construction ----

TInstrucoesTitulo::TInstrucoesTitulo(U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe& detalhe)
    : QObject(&detalhe), d_(detalhe)
{
    setObjectName(QStringLiteral("Instrucoes"));
    Query& linhas = *d_.Q_Titulo_Modalidade;
    // The SELECT joins several tables, so writing goes through the statements of
    // Upd_Titulo_Modalidade, which touch TITULO_PAGAR_MODALIDADE alone. The names bound there are
    // field names of this SELECT, and both are built from Colunas.
    linhas.sql.assign(sqlLinhas());
    linhas.cachedUpdates = true;
    Upd_Titulo_Modalidade = new plat::db::UpdateSql(&d_);
    Upd_Titulo_Modalidade->setObjectName(QStringLiteral("Upd_Titulo_Modalidade"));
    Upd_Titulo_Modalidade->insertSql.assign(sqlInsere());
    Upd_Titulo_Modalidade->modifySql.assign(sqlAltera());
    Upd_Titulo_Modalidade->deleteSql.assign({QStringLiteral("DELETE /*PRG #4044*/ FROM KALVO_FIN.TITULO_PAGAR_MODALIDADE"),
                                             QStringLiteral(" WHERE ID_TITULO_PAGAR_MODALIDADE = :OLD_ID_TITULO_PAGAR_MODALIDADE")});
    linhas.setUpdateObject(Upd_Titulo_Modalidade);
    linhas.keyFields = QStringLiteral("ID_TITULO_PAGAR_MODALIDADE");

    Q_Total_Modalidade = new Query(&d_);
    Q_Total_Modalidade->setObjectName(QStringLiteral("Q_Total_Modalidade"));
    Q_Total_Modalidade->sql.assign(sqlTotais());
    Q_Total_Modalidade->cachedUpdates = true;
    DS_Total_Modalidade = new plat::db::DataSource(&d_);
    DS_Total_Modalidade->setObjectName(QStringLiteral("DS_Total_Modalidade"));
    DS_Total_Modalidade->setDataSet(Q_Total_Modalidade);

    // These three hooks carry the rules of the rows: each opening refreshes the portfolio value,
    // each insert fills the defaults and each post runs the checks. They belong to the query
    // itself, so they apply whichever screen or command works on it.
    linhas.afterOpen = [this](plat::db::DataSet&) { Q_Titulo_ModalidadeAfterOpen(); };
    linhas.afterInsert = [this](plat::db::DataSet&) { Q_Titulo_ModalidadeAfterInsert(); };
    linhas.beforePost = [this](plat::db::DataSet&) { Q_Titulo_ModalidadeBeforePost(); };

    // The tab: the portfolio header, the buttons and the read-only grid with its menu.
    d_.SpeedButton1->setText(u("Ad&iciona"));
    d_.SpeedButton2->setText(u("&Modifica"));
    d_.SpeedButton3->setText(u("Excl&ui"));
    QWidget* aba = d_.TabSheet4;
    auto* cabecalho = new QHBoxLayout;
    lblValorCarteira = new Label(u("Valor Carteira"), aba);
    lblValorCarteira->setObjectName(QStringLiteral("lblValorCarteira"));
    // Only the field name is set at this point. The data source is looked up when the rows open,
    // in Q_Titulo_ModalidadeAfterOpen.
    DBTextValorCarteira = new DbText(aba);
    DBTextValorCarteira->setObjectName(QStringLiteral("DBTextValorCarteira"));
    DBTextValorCarteira->setDataField(QStringLiteral("VALOR_CARTEIRA"));
    cabecalho->addWidget(lblValorCarteira);
    cabecalho->addWidget(DBTextValorCarteira);
    cabecalho->addStretch(1);
    // Position 0 puts the portfolio value above what the tab already contains.
    if (auto* v = qobject_cast<QVBoxLayout*>(aba->layout())) v->insertLayout(0, cabecalho);

    grid::DataGrid* g = d_.gridModalidade;
    // The caption "Dígito" occurs twice, for the branch and for the account, so it is the order
    // that tells the two apart: each digit has to stay right after its number.
    static const struct { const char* caption; const char* campo; } colunas[] = {
        {"Banco", "CODIGO_BANCO_MODALIDADE"},
        {"Modalidade", "MODALIDADE_PAGAMENTO"},
        {"Descrição", "DESCRICAO_MODALIDADE"},
        {"Valor", "VALOR"},
        {"Banco Fornecedor", "CODIGO_BANCO_FORNECEDOR"},
        {"Agencia Fornecedor", "CODIGO_AGENCIA_FORNECEDOR"},
        {"Dígito", "DIGITO_AGENCIA_FORNECEDOR"},
        {"CC Fornecedor", "CONTA_CORRENTE_FORNECEDOR"},
        {"Dígito", "DIGITO_CONTA_FORNECEDOR"},
    };
    for (const auto& c : colunas) g->addColumn(QString::fromLatin1(c.campo), u(c.caption));
    // Rows are not typed into the grid; they change through the editor that the three commands
    // open.
    g->setReadOnly(true);
    g->columnsChanged();

    // The grid's menu: its keys act inside the grid only, where they come before the screen's
    // (Ins adds an instruction instead of a new title).
    PopupMenu3 = new PopupMenu(QStringLiteral("PopupMenu3"), g);
    auto item = [&](const char* nome, const char* caption, const char* tecla) {
        return PopupMenu3->addItem(QString::fromLatin1(nome), u(caption), QString::fromLatin1(tecla));
    };
    Adiciona3 = item("Adiciona3", "Ad&iciona", "Ins");
    Modifica3 = item("Modifica3", "&Modifica", "Enter");
    Exclui3 = item("Exclui3", "Excl&ui", "Ctrl+Del");
    PopupMenu3->attachTo(g);

    events(d_.SpeedButton1).onClick = [this](QWidget*) { SpeedButton1Click(); };
    events(d_.SpeedButton2).onClick = [this](QWidget*) { SpeedButton2Click(); };
    events(d_.SpeedButton3).onClick = [this](QWidget*) { SpeedButton3Click(); };
    // The menu's commands act as their buttons, and only while those are enabled.
    auto comoBotao = [](ToolButton* b) { return [b](auto&&...) { if (b->isEnabled()) b->click(); }; };
    // Going through the button keeps one path for mouse, menu and key. The Add command in
    // particular stays blocked while atualizaCarteira has disabled its button because nothing
    // remains to be covered.
    Adiciona3->onClick = comoBotao(d_.SpeedButton1);
    Modifica3->onClick = comoBotao(d_.SpeedButton2);
    Exclui3->onClick = comoBotao(d_.SpeedButton3);
    g->onDoubleClick = [this](grid::DataGrid&) { DBGrid3DblClick(); };
    // Installed after the screen's own filter, so it runs first.
    new GridMenuKeys(g, {Adiciona3, Modifica3, Exclui3});
}

// Shown by the add and change commands when no editor can be had. Both look for the editor before
// they save the title, which keeps the closing statement that nothing was stored true.
QString TInstrucoesTitulo::TextoEditorIndisponivel()
{
    return u("A edição das modalidades de pagamento ainda não está disponível nesta versão. Nada foi gravado.");
}

// ---- helpers ----

IEditorModalidade* TInstrucoesTitulo::Editor() const
{
    // Finds an editor that already exists and never creates one, so a post made without the editor
    // gets null. Callers must test for it.
    return dynamic_cast<IEditorModalidade*>(plat::db::findComponent(QString::fromLatin1(NomeEditor)));
}

namespace {

// The editor as a record editor: the one that exists, or the one the library can create.
C_DetailGrid2::TF_DetailGrid2* editorDeRegistro()
{
    // An existing editor is reused before a new one is created. Null comes back when the name is
    // not registered or the screen found is not a TF_DetailGrid2, and each grid command has its
    // own answer to that.
    const QString nome = QString::fromLatin1(NomeEditor);
    if (auto* e = dynamic_cast<C_DetailGrid2::TF_DetailGrid2*>(plat::db::findComponent(nome))) return e;
    if (!ScreenRegistry::contains(nome)) return nullptr;
    return dynamic_cast<C_DetailGrid2::TF_DetailGrid2*>(ScreenRegistry::create(nome));
}

} // namespace

// Without a title the parameter is null, the comparison matches no row and both totals come out as
// 0. The sums are read from the table, so a row still being typed is not part of them.
void TInstrucoesTitulo::reabreTotais()
{
    Q_Total_Modalidade->close();
    Field* chave = d_.MainTable ? d_.MainTable->findField(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")) : nullptr;
    Q_Total_Modalidade->params.byName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).setValue(chave ? chave->value() : Variant::null());
    Q_Total_Modalidade->open();
}

// Opening triggers Q_Titulo_ModalidadeAfterOpen, so this call also recalculates the portfolio
// value, may put the title in edit and may save it. It is more than a refresh of the grid.
void TInstrucoesTitulo::reabreLinhas()
{
    Query& l = *d_.Q_Titulo_Modalidade;
    l.close();
    Field* chave = d_.MainTable ? d_.MainTable->findField(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")) : nullptr;
    l.params.byName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).setValue(chave ? chave->value() : Variant::null());
    l.open();
}

void TInstrucoesTitulo::reabreBaixa()
{
    Query& b = *d_.Q_Baixa;
    b.close();
    // The text is assigned again from the form's sql_baixa before the parameters are set, since
    // they are looked up by the names it contains.
    b.sql.assign(d_.sql_baixa.split(u'\n'));
    Field* chave = d_.MainTable ? d_.MainTable->findField(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")) : nullptr;
    b.params.byName(QStringLiteral("sequencial")).setValue(chave ? chave->value() : Variant::null());
    // The floor drops the time of day from the server's clock: 45000.75 days becomes 45000, so the
    // query receives a plain date.
    b.params.byName(QStringLiteral("HOJE")).setValue(Variant(plat::DateTime(std::floor(U_KALVO::DataHoraServidor().days()))));
    b.open();
}

// Refuses the current operation after telling the user why. Callers write no return after it and
// count on abortSilently leaving the handler, which is what keeps the row from being stored.
void TInstrucoesTitulo::recusa(const QString& texto, bool aviso)
{
    messageDlg(texto, aviso ? MsgType::Warning : MsgType::Error);
    plat::abortSilently();
}

// Puts the cursor on the offending control when the editor is there, and does nothing otherwise.
// It has to be called before abortSilently, as code after that call is not reached.
void TInstrucoesTitulo::focaNoEditor(const char* controle)
{
    auto* editor = dynamic_cast<Form*>(plat::db::findComponent(QString::fromLatin1(NomeEditor)));
    if (!editor) return;
    auto* w = editor->findChild<QWidget*>(QString::fromLatin1(controle));
    if (w && editor->canFocus(w)) editor->setActiveControl(w);
}

// ---- the rows as they are read ----

void TInstrucoesTitulo::Q_Titulo_ModalidadeAfterOpen()
{
    Query& l = *d_.Q_Titulo_Modalidade;
    for (const char* c : {"VALOR", "VALOR_DOCUMENTO", "VALOR_RECEITA_BRUTA_ACUMULADA", "VALOR_HONORARIO", "VALOR_OUTRAS_ENTIDADES"})
        if (Field* f = l.findField(QString::fromLatin1(c))) f->displayFormat = QStringLiteral("##,###,##0.00");
    // Looked up by name on each opening until the text has its field, then left alone.
    if (!DBTextValorCarteira->field())
        DBTextValorCarteira->setDataSource(plat::db::findDataSource(QStringLiteral("F_Titulo_Pagar.DS_TituloPagar")));
    // The payee of the title can be changed only while it has no instructions.
    const bool semLinhas = l.isEmpty();
    d_.edtFavorecido->setEnabled(semLinhas);
    d_.btnFavorecido->setEnabled(semLinhas);
    // The rows can be opened with no title at hand, and atualizaCarteira uses the title's table
    // without testing it.
    if (!d_.MainTable || !d_.MainTable->active() || d_.MainTable->isEmpty()) return;
    atualizaCarteira();
}

// With 1000 to pay, 700 in instructions and 200 of those rejected, 1000 - (700 - 200) leaves 500.
// A rejected instruction thus frees its amount for a new one. The result is negative when the live
// instructions exceed the amount.
Currency TInstrucoesTitulo::remanescente(Currency liquidoMenosBaixado) const
{
    const Query& l = *d_.Q_Titulo_Modalidade;
    // The totals are columns of the rows themselves, so an empty result has none to read and the
    // whole amount is still open.
    if (l.isEmpty()) return liquidoMenosBaixado;
    return liquidoMenosBaixado - (moeda(l, "VALOR_TOTAL_LANCADO") - moeda(l, "VALOR_TOTAL_REJEITADO"));
}

void TInstrucoesTitulo::atualizaCarteira()
{
    Query& t = *d_.MainTable;
    const Query& l = *d_.Q_Titulo_Modalidade;
    // N - P: the net value less the payments made outside the instructions.
    const Currency n = d_.Valores->ApuraValorLiquido();
    const Currency p = d_.Valores->TotalBrutoBaixado();
    reabreBaixa();
    const Currency zero;
    const Currency saldo = n - p;
    const Currency resta = remanescente(saldo);
    // Set before the early returns below, so the button follows the remaining amount even for a
    // title whose portfolio value is left alone.
    d_.SpeedButton1->setEnabled(resta > zero);

    Field* baixa = t.findField(QStringLiteral("DATA_BAIXA"));
    // A title with a settlement date keeps the portfolio value it has.
    if (baixa && !baixa->isNull()) return;
    // Without rows the value is the balance, never below 0: 1000 stays 1000 and -5 becomes 0. With
    // rows it is what they leave open: a balance of 1000 with 500 live gives 500, and with 1100
    // live gives 0. With rows but no positive balance the function ends and the stored value
    // stays.
    Currency carteira;
    if (l.isEmpty()) carteira = saldo > zero ? saldo : zero;
    else if (saldo > zero) carteira = resta > zero ? resta : zero;
    else return;
    if (t.state() != plat::db::DataSetState::Edit && t.state() != plat::db::DataSetState::Insert) t.edit();
    t.field(QStringLiteral("VALOR_CARTEIRA")).setAsFloat(carteira.toDouble());
    d_.Calcula_Valor_Liquido();
    // A title still being inserted gets the value in its field only; it is written when the title
    // itself is saved.
    if (t.state() != plat::db::DataSetState::Edit) return;
    // The stored title gets its portfolio value at once; never while a save of the session is
    // half done (the title's save would commit it), nor for a user who may not alter titles.
    plat::db::Database* db = t.database();
    if (d_.NO_Update || (db && db->inTransaction())) return;
    runHandler(&d_, [this, &t] {
        d_.GravaTitulo();
        // Saving can leave the title in Browse, so it is put back in edit for the user to go on
        // working.
        if (t.state() == plat::db::DataSetState::Browse) t.edit();
    });
}

// ---- a new row ----

void TInstrucoesTitulo::Q_Titulo_ModalidadeAfterInsert()
{
    Query& l = *d_.Q_Titulo_Modalidade;
    Query& t = *d_.MainTable;
    // The key is assigned at insertion, not at storing, so the new row is identified from the
    // start.
    l.field(QStringLiteral("ID_TITULO_PAGAR_MODALIDADE"))
        .setAsFloat(U_KALVO::ProximoSequencial(QStringLiteral("KALVO_FIN.SQ_TITULO_PAGAR_MODALIDADE")));
    l.field(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).setValue(t.field(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).value());
    // Code and description are both stored columns and nothing derives one from the other, so they
    // are set as a pair.
    l.field(QStringLiteral("MODALIDADE_PAGAMENTO")).setAsString(QStringLiteral("01"));
    l.field(QStringLiteral("DESCRICAO_MODALIDADE")).setAsString(u("Crédito Conta Corrente"));
    for (const char* c : {"VALOR_RECEITA_BRUTA_ACUMULADA", "PAGAMENTO_FGTS", "VALOR_OUTRAS_ENTIDADES"})
        l.field(QString::fromLatin1(c)).setAsFloat(0);
    l.field(QStringLiteral("CODIGO_INDICE")).setAsInteger(1);
    // The part of the updated value that the live instructions do not cover yet.
    reabreTotais();
    // VALOR_TOTAL already excludes rejected rows. With a total of 800 of which 300 is settled, 500
    // is still covered, and an updated value of 1000 proposes 500 for the new row.
    const Currency cobertas = moeda(*Q_Total_Modalidade, "VALOR_TOTAL") - moeda(*Q_Total_Modalidade, "VALOR_MODALIDADE_BAIXADA");
    l.field(QStringLiteral("VALOR")).setAsFloat((moeda(t, "VALOR_ATUALIZADO") - cobertas).toDouble());
    Query f;
    f.sql.assign({QStringLiteral("SELECT /*PRG #4044*/ TIPO_CONTA FROM KALVO_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR")});
    f.params.byName(QStringLiteral("CODIGO_FORNECEDOR")).setValue(t.field(QStringLiteral("CODIGO_FORNECEDOR")).value());
    f.open();
    // Only "2" at the supplier gives "2"; a null, any other value or a supplier not found gives
    // "1". For PIX modalities regrasPix later changes these into "02" and "01".
    const bool poupanca = !f.isEmpty() && f.field(0).asString().trimmed() == u"2";
    l.field(QStringLiteral("TIPO_CONTA")).setAsString(poupanca ? QStringLiteral("2") : QStringLiteral("1"));
}

// ---- checks before a row is stored ----

void TInstrucoesTitulo::ValidaCPFCNPJFavorecido()
{
    // The check is optional: it runs only when the setting is exactly 1, and a missing setting
    // turns it off.
    const Variant v = U_KALVO::LeConfiguracao(QStringLiteral("validar_cnpj_cpf"));
    if (v.isEmptyOrNull() || v.toDouble() != 1) return;
    const Query& l = *d_.Q_Titulo_Modalidade;
    const QString documento = texto(l, "CNPJ_CPF_FAVORECIDO").trimmed();
    // A row that names no payee at all passes. A name without a document does not, because the
    // tests below refuse an empty document.
    if (texto(l, "RAZAO_SOCIAL_FAVORECIDO").trimmed().isEmpty() && documento.isEmpty()) return;
    // Only "J" selects the CNPJ rule. Every other person type, an empty one included, is checked
    // as a CPF.
    if (texto(l, "TIPO_PESSOA_FAVORECIDO") == u"J") {
        if (documento.isEmpty() || !CNPJValido(documento)) recusa(u("CNPJ do Favorecido inválido !"), false);
    } else if (documento.isEmpty() || !CPFValido(documento)) {
        recusa(u("CPF do Favorecido inválido !"), false);
    }
}

// Concerns modalities 45 (by key) and 47 (by QR code) only. The flag conjuntoA makes the account
// type mandatory as well: the caller sets it for bank 237 and not for 341.
void TInstrucoesTitulo::regrasPix(int modalidade, bool conjuntoA)
{
    Query& l = *d_.Q_Titulo_Modalidade;
    if (modalidade != 45 && modalidade != 47) return;
    if (modalidade == 45) {
        const QString tipo = texto(l, "TIPO_CHAVE");
        const QString chave = texto(l, "CHAVE_PIX");
        // The specific messages about the key come before the general one on required fields, so
        // the user first learns what is wrong with the type chosen.
        if (!tipo.trimmed().isEmpty() && chave.isEmpty())
            recusa(u("O tipo de chave está marcado, necessário informar a chave pix."), true);
        if (tipo == u"02" && !chave.contains(u'@'))
            recusa(u("O padrão do Tipo Chave E-mail está incorreto\r\nFavor verificar."), false);
        if (tipo == u"03") {
            // Characters are counted, marks included, so a CNPJ typed as 11.222.333/0001-81 has 18
            // and is refused, while its 14 bare digits pass.
            const qsizetype n = chave.trimmed().size();
            if (n != 11 && n != 14) recusa(u("Tipo Chave CPF/CNPJ precisa conter 11 ou 14 caracteres!\r\nFavor verificar."), false);
        }
    }
    Field& conta = l.field(QStringLiteral("TIPO_CONTA"));
    // New rows carry "1" or "2", and these modalities store the two-character form. A value
    // already converted matches neither test and stays as it is, so posting again changes nothing.
    if (conta.asString() == u"1") conta.setAsString(QStringLiteral("01"));
    else if (conta.asString() == u"2") conta.setAsString(QStringLiteral("02"));
    // FINALIDADE_DOC is the field that the messages call "Tipo de serviço".
    const bool servico = !vazio(l, "FINALIDADE_DOC");
    if (modalidade == 45) {
        const bool ok = !vazio(l, "TIPO_CHAVE") && !vazio(l, "CHAVE_PIX") && servico && (!conjuntoA || !vazio(l, "TIPO_CONTA"));
        if (!ok)
            recusa(conjuntoA ? u("Os Campos: Tipo de Chave, Chave Pix, Tipo de Conta e Tipo de serviço são obrigatórios para a modalidade 45.\r\nFavor Verificar!")
                             : u("Os Campos: Tipo de Chave, Chave Pix e Tipo de serviço são obrigatórios para a modalidade 45.\r\nFavor Verificar!"),
                   true);
    } else {
        const bool ok = !vazio(l, "PIX_QRCODE") && servico && (!conjuntoA || !vazio(l, "TIPO_CONTA"));
        if (!ok)
            recusa(conjuntoA ? u("Os Campos: Pix QR-CODE, Tipo de Conta e Tipo de serviço são obrigatórios para a modalidade 47.\r\nFavor Verificar!")
                             : u("Os Campos: Pix QR-CODE e Tipo de serviço são obrigatórios para a modalidade 47.\r\nFavor Verificar!"),
                   true);
    }
}

// Called for modality 11 by bank 237 under the CNAB 240 layout and by bank 756. The first missing
// item ends the post, so the user sees one message at a time.
void TInstrucoesTitulo::regrasBoleto240()
{
    const Query& l = *d_.Q_Titulo_Modalidade;
    if (vazio(l, "CODIGO_BARRA_BOLETO"))
        recusa(u("Atenção! É obrigatório o preenchimento do código de barras. Por favor verique."), false);
    // A date stored as 0 counts as missing, just like a null.
    auto semData = [&l](const char* c) {
        Field* f = l.findField(QString::fromLatin1(c));
        return !f || f->isNull() || f->asFloat() == 0;
    };
    if (semData("DATA_VENCIMENTO_BOLETO"))
        recusa(u("Atenção! É obrigatório o preenchimento da data vencimento Por favor verique."), false);
    if (semData("DATA_PAGAMENTO_BOLETO"))
        recusa(u("Atenção! É obrigatório o preenchimento da data pagamento Por favor verique."), false);
}

// The steps run in order and the first refusal ends the post. Some of them also write to the row,
// such as the account type, the check digits or a cleared bar code, so a step that fills a field
// must stay ahead of those that read it, and a refused row may already hold changes from earlier
// steps.
void TInstrucoesTitulo::Q_Titulo_ModalidadeBeforePost()
{
    Query& l = *d_.Q_Titulo_Modalidade;
    Query& t = *d_.MainTable;
    // A row without a paying bank gets 0 here and passes the bank switch untouched; step 6 is what
    // refuses it.
    const int banco = int(numero(l, "CODIGO_BANCO_MODALIDADE"));
    const QString modalidade = texto(l, "MODALIDADE_PAGAMENTO");
    const int mod = numeroModalidade(modalidade);

    // 1. The payee's document and the PIX data, by paying bank.
    switch (banco) {
    case 237:
        regrasPix(mod, true);
        ValidaCPFCNPJFavorecido();
        break;
    case 399:
        // For this bank the exemption depends on FINALIDADE_DOC being 22, where the others look at
        // the modality.
        if (numeroModalidade(texto(l, "FINALIDADE_DOC")) != 22) ValidaCPFCNPJFavorecido();
        break;
    case 1:
        if (!contem({11, 16, 17, 18, 21, 22, 23, 24}, mod)) ValidaCPFCNPJFavorecido();
        break;
    case 275:
        if (!contem({16, 17, 18, 22, 23, 24, 25, 26, 27}, mod)) ValidaCPFCNPJFavorecido();
        break;
    case 409:
        if (!contem({5, 6, 7}, mod)) ValidaCPFCNPJFavorecido();
        break;
    case 341:
        // Here the payee's document is checked before the PIX data, the reverse of bank 237, so a
        // row failing both shows a different message first.
        if (!contem({16, 17, 18, 19, 22, 25, 27, 28}, mod)) ValidaCPFCNPJFavorecido();
        regrasPix(mod, false);
        break;
    default:
        break;
    }

    // 2. The bar-code layout fields of the editor.
    if (IEditorModalidade* editor = Editor()) editor->SetaValorCampoBoleto(true);

    // 3. The instructions stay within the title's net value.
    reabreTotais();
    // The totals come from the table, so on an edit they still contain the row's old amount, which
    // must come out before the new one goes in. With 400 and 300 stored and the 300 changed to
    // 350, the sum is 700 - 300 + 350 = 750. Inserting 350 instead gives 700 + 350 = 1050.
    Currency soma = moeda(*Q_Total_Modalidade, "VALOR_TOTAL") - moeda(*Q_Total_Modalidade, "VALOR_MODALIDADE_BAIXADA");
    const Currency valor = moeda(l, "VALOR");
    if (l.state() == plat::db::DataSetState::Edit) {
        const Variant antigo = l.field(QStringLiteral("VALOR")).oldValue();
        soma = soma - (antigo.isEmptyOrNull() ? Currency() : Currency::fromDouble(antigo.toDouble())) + valor;
    } else {
        soma += valor;
    }
    // Both sides are rounded to centavos first, so a sum of 100.004 still fits a net value of
    // 100.00. Equal amounts are accepted.
    if (ArredondaValor(moeda(t, "VALOR_LIQUIDO")) < ArredondaValor(soma)) {
        messageDlg(u("O valor a pagar não pode ser maior que o valor do título!"), MsgType::Warning);
        focaNoEditor("DBEdit1");
        plat::abortSilently();
    }

    // 4. The slip's amount is one of the title's.
    const double documento = numero(l, "VALOR_DOCUMENTO");
    // The rule applies only when the slip states an amount and the supplier's bank is not 33.
    // Matching one of the three title values is enough: a slip of 105.00 fits a title of 100.00
    // whose updated value is 105.00.
    if (numero(l, "CODIGO_BANCO_FORNECEDOR") != 33 && documento > 0 && !MesmoValor(documento, numero(t, "VALOR")) &&
        !MesmoValor(documento, numero(t, "VALOR_ABERTO")) && !MesmoValor(documento, numero(t, "VALOR_ATUALIZADO"))) {
        messageDlg(u("Atenção! O valor aberto do título é diferente do valor contido na linha digitável do Boleto. Verifique!"),
                   MsgType::Warning);
        focaNoEditor("DBComboBox1");
        plat::abortSilently();
    }

    // 5. A credit to a Bradesco account: its check digits are computed.
    if (numero(l, "CODIGO_BANCO_FORNECEDOR") == 237 && modalidade == u"31") {
        // It is the supplier's bank that leads here, whichever bank pays.
        const QString conta = texto(l, "CONTA_CORRENTE_FORNECEDOR").trimmed();
        const QString agencia = texto(l, "CODIGO_AGENCIA_FORNECEDOR").trimmed();
        // An empty text counts as digits only, so a missing branch or account passes these tests
        // and simply gets no check digit computed below.
        auto soDigitos = [](const QString& s) {
            for (QChar c : s)
                if (!c.isDigit()) return false;
            return true;
        };
        if (conta.contains(u'.') || conta.contains(u'-') || !soDigitos(conta))
            recusa(u("Atenção! A Conta Corrente informada(") + conta +
                       u(") possui caracteres especiais. Verifique o cadastro de Entidades!"),
                   true);
        if (!soDigitos(agencia))
            recusa(u("Atenção! A Agência informada(") + agencia + u(") possui caracteres especiais. Verifique o cadastro de Entidades!"),
                   true);
        // The check digit is defined for numbers of at most 7 digits.
        for (const QString& n : {agencia, conta})
            if (n.size() > 7)
                recusa(u("Atenção! A Agência ou Conta Corrente informada(") + n +
                           u(") possui mais de 7 dígitos. Verifique o cadastro de Entidades!"),
                       true);
        // The computed digit replaces the one in the row, whether typed or taken from the
        // supplier. With no branch number the existing digit stays.
        if (!agencia.isEmpty())
            l.field(QStringLiteral("DIGITO_AGENCIA_FORNECEDOR")).setAsString(Rotinas::DigitoModulo11Sete(agencia));
        if (!conta.isEmpty())
            l.field(QStringLiteral("DIGITO_CONTA_FORNECEDOR")).setAsString(Rotinas::DigitoModulo11Sete(conta));
    }

    // 6. The paying bank is required.
    if (vazio(l, "CODIGO_BANCO_MODALIDADE")) recusa(u("É necessário informar o Banco! "), false);

    // 7. Modalities between accounts of the same bank, or of different banks.
    const double bancoFornecedor = numero(l, "CODIGO_BANCO_FORNECEDOR");
    // A missing supplier bank reads as 0 and differs from 399, so it is refused for the modalities
    // that need the same bank and accepted for those that need different ones.
    if (banco == 399 && umDe(modalidade, {"01", "02", "05", "07", "34", "30"}) && bancoFornecedor != banco)
        recusa(u("Atenção! Esta modalidade de pagamento só é permitida entre contas do mesmo banco"), true);
    if (banco == 399 && umDe(modalidade, {"03", "31"}) && bancoFornecedor == banco)
        recusa(u("Atenção! Esta modalidade de pagamento só é permitida entre contas de bancos diferentes"), true);
    if (banco == 409 && umDe(modalidade, {"02", "03", "04"}) && bancoFornecedor != 409)
        recusa(u("Atenção! Esta modalidade de pagamento só é permitida entre contas do banco 409-Unibanco!."), true);

    // 8. Santander keeps a bar code only for slips and collections.
    if (banco == 33 && !umDe(modalidade, {"11", "30", "31"})) limpa(l, "CODIGO_BARRA_BOLETO");

    // 9. Bradesco's CNAB 240 layout.
    if (banco == 237) {
        // The layout the editor loaded; without the editor, the paying bank's own.
        IEditorModalidade* editor = Editor();
        QString leiaute;
        if (editor) {
            leiaute = editor->leiaute_pagfor();
        } else {
            // A bank not found or without a layout gives an empty text, and the CNAB 240 rules are
            // then skipped.
            const Variant v = U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIN.BANCO"), QStringLiteral("LEIAUTE_PAGFOR"),
                                                  QStringLiteral("CODIGO_BANCO"), QString(), Variant(banco));
            leiaute = v.isEmptyOrNull() ? QString() : v.toString();
        }
        if (leiaute == u"CNAB 240") {
            // Filled only when blank, so a bank code already in the row is kept.
            if (vazio(l, "CODIGO_BANCO")) l.field(QStringLiteral("CODIGO_BANCO")).setAsInteger(237);
            if (modalidade == u"11") regrasBoleto240();
        }
    }

    // 10. SICOOB.
    if (banco == 756) {
        // Bank 756 has no case in the switch of step 1, so its payee's document is checked here,
        // for every modality and after the amount rules.
        ValidaCPFCNPJFavorecido();
        if (vazio(l, "CODIGO_BANCO")) l.field(QStringLiteral("CODIGO_BANCO")).setAsInteger(756);
        if (modalidade == u"11") regrasBoleto240();
        // Only modality 16 keeps the INSS data. The parameter's code and description are display
        // columns from the join; clearing them with the stored id keeps the row on screen
        // consistent.
        if (modalidade != u"16")
            for (const char* c : {"NUMERO_REFERENCIA_TRIBUTO", "CODIGO_PARAMETRO_PAG_INSS", "DESCRICAO_PARAMETRO_PAG_INSS",
                                  "ID_PARAMETRO_PAGAMENTO_INSS"})
                limpa(l, c);
    }
}

// ---- grid commands ----

void TInstrucoesTitulo::SpeedButton1Click()
{
    if (!d_.SpeedButton1->isEnabled() || !d_.MainTable) return;
    C_DetailGrid2::TF_DetailGrid2* editor = editorDeRegistro();
    if (!editor) {
        messageDlg(TextoEditorIndisponivel(), MsgType::Information);
        return;
    }
    Query& t = *d_.MainTable;
    // The state is taken before the save, since GravaTitulo can change it.
    const auto estado = t.state();
    if (estado == plat::db::DataSetState::Edit || estado == plat::db::DataSetState::Insert) {
        // The title is saved before the editor opens, so that the new instruction refers to a
        // title that exists in the database. NovoRegistro then triggers the defaults of
        // Q_Titulo_ModalidadeAfterInsert.
        d_.GravaTitulo();
        if (t.state() == plat::db::DataSetState::Browse) t.edit();
        editor->NovoRegistro(*d_.Q_Titulo_Modalidade);
    }
    if (t.state() == plat::db::DataSetState::Browse) t.edit();
    // Reading the rows again brings the repeated totals up to date, and with them the portfolio
    // value and the state of the Add button.
    reabreLinhas();
    reabreTotais();
}

void TInstrucoesTitulo::SpeedButton2Click()
{
    if (!d_.MainTable) return;
    Query& l = *d_.Q_Titulo_Modalidade;
    if (!l.active() || l.isEmpty()) return;
    C_DetailGrid2::TF_DetailGrid2* editor = editorDeRegistro();
    if (!editor) {
        messageDlg(TextoEditorIndisponivel(), MsgType::Information);
        return;
    }
    Query& t = *d_.MainTable;
    // Only a title not yet stored is saved first. One already in edit is left as it is, unlike in
    // the add command, which saves in both states.
    if (t.state() == plat::db::DataSetState::Insert) {
        d_.GravaTitulo();
        if (t.state() == plat::db::DataSetState::Browse) t.edit();
    }
    editor->AlteraRegistro(l);
    reabreLinhas();
    reabreTotais();
}

void TInstrucoesTitulo::SpeedButton3Click()
{
    if (!d_.SpeedButton3->isEnabled() || !d_.MainTable) return;
    Query& l = *d_.Q_Titulo_Modalidade;
    if (!l.active() || l.isEmpty()) return;
    // Deleting does not depend on the editor: when it is missing, the confirmation and the delete
    // are done here, whereas adding and changing stop with a message.
    if (C_DetailGrid2::TF_DetailGrid2* editor = editorDeRegistro()) {
        editor->ExcluiRegistro(l);
    } else if (messageDlg(QStringLiteral("Deseja excluir registro?"), MsgType::Confirmation, Btn::YesNo) == Result::Yes) {
        // The base's transactional delete of the row.
        C_DetailGrid::ExcluiNaTransacao(l, nullptr);
    }
    // Runs after a "No" as well. After a delete the instruction total falls, so the portfolio
    // value rises and the Add button can become enabled again.
    reabreLinhas();
    reabreTotais();
}

void TInstrucoesTitulo::DBGrid3DblClick()
{
    // Clicking the button, not calling its handler, makes the double click respect the button's
    // enabled state.
    if (d_.SpeedButton2->isEnabled()) d_.SpeedButton2->click();
}

} // namespace U_Titulo_Pagar_Detalhe_Instrucoes
