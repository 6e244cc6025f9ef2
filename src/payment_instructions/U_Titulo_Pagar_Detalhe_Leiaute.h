#pragma once
// The bar-code layout of a bank's bar-code type inside the payment-instruction editor: the cut
// of an entered bar code or typeable line into the instruction's columns, the grid of layout
// fields with the row's values (built from a one-row statement template whose markers receive
// bound values) and its write-back, and the bank's default type.
#include <vector>
#include <QString>
#include "platform/core/Variant.h"

namespace plat::db { class DataSet; class Query; }

namespace U_Titulo_Pagar_Detalhe_Leiaute {

// The instruction row is being edited or inserted; EmEdicao puts a browsed row into edit.
bool Editando(const plat::db::DataSet& ds);
void EmEdicao(plat::db::DataSet& ds);

// One layout field of KALVO_FIN.V_CONFIG_BOLETO.
struct CampoLeiaute {
    int ordem = 0;
    QString descricao;
    QString nomeCampo;
    int posicao = 0;
    int tamanho = 0;
};

// The statement template of one grid row: three text constants with the markers
// "/*DESCRICAO_CAMPO*/", "/*VALOR_CAMPO*/" and "/*NOME_CAMPO*/", tagged "/*PRG #6018 */".
QString SQL_BoletoPadrao();

// The fields of a type and kind (0 bar code, 1 typeable line) in ORDEM order.
std::vector<CampoLeiaute> CamposDoTipo(const plat::Variant& idTipoCodBar, int tipo);
// The highest POSICAO + TAMANHO - 1 of the fields (0 without fields): the shortest entry they fit.
int PosicaoMaxima(const std::vector<CampoLeiaute>& campos);
// The message of an entry shorter than the layout needs.
QString MensagemEntradaInsuficiente(int posicaoMaxima, int tamanhoEntrada);

// Steps of the cut on the instruction row (being edited or inserted): every named column is
// cleared, then each field's piece goes into its column in order; a second piece for the same
// column is appended (a floating-point column as its value formatted "0.##" followed by the
// piece); a first VALOR_DOCUMENTO piece is read as cents, and a 4-digit piece
// for a date column as the slip's due-date factor. A piece of VALOR_DOCUMENTO that is not
// a number raises plat::ConversionError (the fields before it keep their pieces).
void AplicaCampos(plat::db::DataSet& linha, const QString& entrada, const std::vector<CampoLeiaute>& campos);

// The whole cut of an entry of the given kind by the row's ID_TIPO_CODBAR: no field, nothing;
// an entry too short gives the insufficiency message (returned, the row unchanged); else the
// pieces are applied and an empty text is returned.
QString CortaEntrada(plat::db::DataSet& linha, const QString& entrada, int tipo);

// The value a column shows in the layout grid: a floating-point column formatted "0.##", any
// other its text, or one blank when empty.
QString ValorParaGrade(const plat::db::DataSet& linha, const QString& nomeCampo);

// Rebuilds the grid dataset (closed first) from the distinct (DESCRICAO, NOME_CAMPO) pairs of the
// type and kind with the row's values: one template select per pair joined by " UNION ALL ", the
// markers replaced by bound parameters. Without pairs (or without a type) the grid stays closed.
void MontaGrade(plat::db::Query& grade, const plat::db::DataSet& linha, const QString& sqlBoleto, int tipo);

// Writes the grid's VALOR_CAMPO back into the row's column NOME_CAMPO: all grid rows, or the
// current one; only while the row is being edited or inserted and the grid is open and not empty.
// A value equal to what the column shows in the grid is not written (an empty column stays null).
void GravaValoresGrade(plat::db::Query& grade, plat::db::DataSet& linha, bool todosCampos);

// ID_TIPO_CODBAR of the bank's default type; 0 when it has none.
double TipoCodBarPadrao(double banco);

} // namespace U_Titulo_Pagar_Detalhe_Leiaute
