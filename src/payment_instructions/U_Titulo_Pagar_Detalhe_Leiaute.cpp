// Bar-code layout of a bank's type: the cut, the layout grid and the default type.
#include "payment_instructions/U_Titulo_Pagar_Detalhe_Leiaute.h"

#include <array>
#include "payment_instructions/U_Titulo_Pagar_Detalhe_CodBarra.h"
#include "platform/core/Formats.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

namespace U_Titulo_Pagar_Detalhe_Leiaute {

using plat::Variant;
using plat::db::DataSet;
using plat::db::DataSetState;
using plat::db::Field;
using plat::db::FieldType;
using plat::db::Query;

namespace {

// Every number column counts as floating-point, as the database's NUMBER columns are read.
bool ehReal(const Field& f) { return plat::db::isNumericType(f.dataType()); }

bool ehData(const Field& f) { return f.dataType() == FieldType::Date || f.dataType() == FieldType::DateTime; }

// A date column takes the due date of a 4-digit piece read as the slip's due-date factor
// (factor 0: no due date); the date nearest today of the factor's cycles.
void poeVencimentoDoFator(Field& f, const QString& fator)
{
    // DataFatorVencimento answers DateTime(0) for any factor outside 1000 to 9999, so a piece such
    // as "0500" clears the column just as "0000" does.
    const plat::DateTime data = U_Titulo_Pagar_Detalhe_CodBarra::DataFatorVencimento(
        int(plat::strToFloat(fator)), plat::DateTime::today());
    if (data.days() == 0) f.clear();
    else f.setAsDateTime(data);
}


// Blanks are not trimmed here: AplicaCampos needs to know whether a piece was already stored, and
// a piece made of spaces counts as one.
bool semValor(const Field& f) { return f.isNull() || f.asString().isEmpty(); }

// The order of this array, of kParametros and of the three texts MontaGrade stores per row must
// agree, since a single index m walks through them together.
const QString kMarcadores[3] = {QStringLiteral("/*DESCRICAO_CAMPO*/"), QStringLiteral("/*VALOR_CAMPO*/"),
                                QStringLiteral("/*NOME_CAMPO*/")};
const char* const kParametros[3] = {"DESCRICAO_CAMPO", "VALOR_CAMPO", "NOME_CAMPO"};

} // namespace

bool Editando(const DataSet& ds) { return ds.state() == DataSetState::Edit || ds.state() == DataSetState::Insert; }

void EmEdicao(DataSet& ds)
{
    // A row being inserted stays in the insert state, which MudancaPagamentoFGTS relies on to
    // recognise a new row.
    if (!Editando(ds)) ds.edit();
}

QString SQL_BoletoPadrao()
{
    // The markers stand inside quotes here; MontaGrade replaces them, quotes included, with
    // parameters. DUAL gives one row, so each copy of the template makes one grid row.
    return QStringLiteral("SELECT /*PRG #6018 */ '/*DESCRICAO_CAMPO*/' DESCRICAO_CAMPO, '/*VALOR_CAMPO*/' VALOR_CAMPO,"
                          " '/*NOME_CAMPO*/' NOME_CAMPO FROM DUAL");
}

std::vector<CampoLeiaute> CamposDoTipo(const Variant& idTipoCodBar, int tipo)
{
    std::vector<CampoLeiaute> campos;
    if (idTipoCodBar.isEmptyOrNull()) return campos;
    Query q;
    // ORDER BY ORDEM matters beyond display: AplicaCampos joins the pieces of a column in the
    // order in which they arrive.
    q.sql.assign({QStringLiteral("SELECT /*PRG #6018 */ ORDEM, DESCRICAO, NOME_CAMPO, POSICAO, TAMANHO"),
                  QStringLiteral("  FROM KALVO_FIN.V_CONFIG_BOLETO"),
                  QStringLiteral(" WHERE ID_TIPO_CODBAR = :Id_Tipo_CodBar"),
                  QStringLiteral("   AND TIPO = :Tipo"),
                  QStringLiteral(" ORDER BY ORDEM")});
    q.param(QStringLiteral("Id_Tipo_CodBar")).setAsFloat(idTipoCodBar.toDouble());
    q.param(QStringLiteral("Tipo")).setAsInteger(tipo);
    q.open();
    for (; !q.eof(); q.next())
        campos.push_back({q.field(QStringLiteral("ORDEM")).asInteger(), q.field(QStringLiteral("DESCRICAO")).asString(),
                          q.field(QStringLiteral("NOME_CAMPO")).asString().trimmed(),
                          q.field(QStringLiteral("POSICAO")).asInteger(), q.field(QStringLiteral("TAMANHO")).asInteger()});
    return campos;
}

int PosicaoMaxima(const std::vector<CampoLeiaute>& campos)
{
    int maxima = 0;
    // Positions are 1-based, so a field at 34 with size 11 ends at 44. Without fields the result
    // is 0.
    for (const CampoLeiaute& c : campos) maxima = std::max(maxima, c.posicao + c.tamanho - 1);
    return maxima;
}

QString MensagemEntradaInsuficiente(int posicaoMaxima, int tamanhoEntrada)
{
    return QString::fromUtf8("Atenção! Quantidade de dígitos do Código de Barra é insuficiente para a parametrização "
                             "desse banco!\rExistem campos parametrizados que vão até a posição ")
         + QString::number(posicaoMaxima) + QString::fromUtf8(" e o código de barras informado possui apenas ")
         + QString::number(tamanhoEntrada) + QString::fromUtf8(" posições.");
}

void AplicaCampos(DataSet& linha, const QString& entrada, const std::vector<CampoLeiaute>& campos)
{
    // Clearing needs its own pass. A column may appear in several layout rows, and the loop below
    // takes an empty column to mean that its first piece is being stored; clearing inside that
    // loop would wipe the earlier pieces.
    for (const CampoLeiaute& c : campos) linha.field(c.nomeCampo).clear();
    for (const CampoLeiaute& c : campos) {
        Field& f = linha.field(c.nomeCampo);
        const QString pedaco = entrada.mid(c.posicao - 1, c.tamanho);
        if (semValor(f)) {
            // The amount is cut in cents: "0000012345" is stored as 123.45.
            if (c.nomeCampo.compare(u"VALOR_DOCUMENTO", Qt::CaseInsensitive) == 0)
                f.setAsFloat(plat::strToFloat(pedaco) / 100.0);
            else if (ehData(f) && pedaco.size() == 4)
                poeVencimentoDoFator(f, pedaco);
            else
                f.setAsString(pedaco);
        } else if (ehReal(f)) {
            // Later pieces of a numeric column are appended as digits, not added: a stored 12
            // followed by the piece "34" becomes 1234. The "0.##" format keeps a whole number free
            // of decimals that would end up in the middle.
            f.setAsString(plat::formatFloat(QStringLiteral("0.##"), f.asFloat()) + pedaco);
        } else {
            f.setAsString(f.asString() + pedaco);
        }
    }
}

QString CortaEntrada(DataSet& linha, const QString& entrada, int tipo)
{
    const std::vector<CampoLeiaute> campos = CamposDoTipo(linha.field(QStringLiteral("ID_TIPO_CODBAR")).value(), tipo);
    // An empty result therefore means either that the entry was cut or that the type has no
    // layout, in which case the row is untouched.
    if (campos.empty()) return {};
    const int maxima = PosicaoMaxima(campos);
    // Checked before the row enters edit and before AplicaCampos clears its columns, so a short
    // entry does not cost the row its present values.
    if (entrada.size() < maxima) return MensagemEntradaInsuficiente(maxima, int(entrada.size()));
    EmEdicao(linha);
    AplicaCampos(linha, entrada, campos);
    return {};
}

QString ValorParaGrade(const DataSet& linha, const QString& nomeCampo)
{
    const Field& f = linha.field(nomeCampo);
    // A null number shows as "0" and an empty text as one blank. GravaValoresGrade compares
    // against this same function to detect changes, so both must keep using it.
    if (ehReal(f)) return plat::formatFloat(QStringLiteral("0.##"), f.isNull() ? 0.0 : f.asFloat());
    const QString t = f.asString();
    return t.isEmpty() ? QStringLiteral(" ") : t;
}

void MontaGrade(Query& grade, const DataSet& linha, const QString& sqlBoleto, int tipo)
{
    const Variant idTipo = linha.field(QStringLiteral("ID_TIPO_CODBAR")).value();
    // With no type chosen the grid keeps what it was showing, whereas a type without layout rows
    // leaves it closed further down.
    if (idTipo.isEmptyOrNull() || idTipo.toString().trimmed().isEmpty()) return;
    Query pares;
    // DISTINCT folds the several pieces of one column into a single grid row when they share a
    // description, and a null TIPO counts as 0.
    pares.sql.assign({QStringLiteral("SELECT /*PRG #6018 */ DISTINCT DESCRICAO, NOME_CAMPO"),
                      QStringLiteral("  FROM KALVO_FIN.V_CONFIG_BOLETO"),
                      QStringLiteral(" WHERE ID_TIPO_CODBAR = :Id_Tipo_CodBar"),
                      QStringLiteral("   AND NVL(TIPO, 0) = :Tipo")});
    pares.param(QStringLiteral("Id_Tipo_CodBar")).setAsFloat(idTipo.toDouble());
    pares.param(QStringLiteral("Tipo")).setAsInteger(tipo);
    pares.open();

    grade.close();
    if (pares.isEmpty()) return;
    // Every value the template receives is a bound text: quoted markers become parameters.
    QStringList selects;
    std::vector<std::array<QString, 3>> valores;
    for (int i = 0; !pares.eof(); pares.next(), ++i) {
        // Trimmed because the name is used to find the column in the row, here and again when the
        // grid is written back.
        const QString nome = pares.field(QStringLiteral("NOME_CAMPO")).asString().trimmed();
        valores.push_back({pares.field(QStringLiteral("DESCRICAO")).asString(), ValorParaGrade(linha, nome), nome});
        QString s = sqlBoleto;
        for (int m = 0; m < 3; ++m) {
            // The row number makes each name unique across the joined selects: the first row uses
            // :VALOR_CAMPO_0, the second :VALOR_CAMPO_1.
            const QString parametro = QStringLiteral(":%1_%2").arg(QLatin1String(kParametros[m])).arg(i);
            // The quoted form must go first. Replacing the bare marker first would leave
            // ':VALOR_CAMPO_0' between quotes, which is a literal text and not a parameter.
            s.replace(u'\'' + kMarcadores[m] + u'\'', parametro);
            s.replace(kMarcadores[m], parametro);
        }
        selects << s;
    }
    // UNION ALL keeps one grid row per pair, even when two of the selects give the same values.
    grade.sql.setText(selects.join(QStringLiteral(" UNION ALL ")));
    // Values are bound once the joined text is in place; the names are rebuilt as above, without
    // the colon.
    for (size_t i = 0; i < valores.size(); ++i)
        for (int m = 0; m < 3; ++m)
            grade.param(QStringLiteral("%1_%2").arg(QLatin1String(kParametros[m])).arg(i)).setAsString(valores[i][m]);
    grade.open();
}

void GravaValoresGrade(Query& grade, DataSet& linha, bool todosCampos)
{
    if (!Editando(linha) || !grade.active() || grade.isEmpty()) return;
    // The lambda works on the grid's current row, so one body serves both the single-row save and
    // the loop that moves through the grid.
    auto grava = [&] {
        const QString nome = grade.field(QStringLiteral("NOME_CAMPO")).asString().trimmed();
        if (nome.isEmpty()) return;
        // A value left as the grid shows the column changes nothing: an empty column stays null
        // rather than taking the blank (or the zero) that stands for it in the grid.
        const QString valor = grade.field(QStringLiteral("VALOR_CAMPO")).asString();
        if (valor == ValorParaGrade(linha, nome)) return;
        linha.field(nome).setAsString(valor);
    };
    if (!todosCampos) {
        grava();
        return;
    }
    // The loop ends past the last row; the bookmark puts the user back on the row they were on.
    const auto marca = grade.bookmark();
    for (grade.first(); !grade.eof(); grade.next()) grava();
    grade.gotoBookmark(marca);
}

double TipoCodBarPadrao(double banco)
{
    Query q;
    q.sql.assign({QStringLiteral("SELECT /*PRG #6018 */ ID_TIPO_CODBAR FROM KALVO_FIN.TIPO_CODBAR"),
                  QStringLiteral(" WHERE CODIGO_BANCO = :CODIGO_BANCO AND CODIGO_BARRA_PADRAO = 1")});
    q.param(QStringLiteral("CODIGO_BANCO")).setAsFloat(banco);
    q.open();
    // 0 stands for a bank without a default type, and SaidaBancoBoleto tests for it. If several
    // rows are marked as default, the first one fetched is used.
    return q.isEmpty() ? 0.0 : q.field(QStringLiteral("ID_TIPO_CODBAR")).asFloat();
}

} // namespace U_Titulo_Pagar_Detalhe_Leiaute
