#pragma once
// What a payable title is worth on the detail: the net value with fine, late interest, interest,
// discounts, rebate and slip fee; the exits of the value fields; the payment history with its
// summary per currency and the value panels of the history tab; the advance balance; the
// currency rates and the exchange-closing panel; the conversion grids; and the re-read of the
// title after the database changed it.
#include <functional>
#include <optional>
#include <QList>
#include <QObject>
#include <QString>
#include "platform/core/Currency.h"
#include "platform/core/Variant.h"

namespace plat::db { class DataSource; class Query; }
namespace plat::ui { class DbText; class Label; class Panel; }
namespace plat::ui::grid { class DataGrid; }
namespace U_Titulo_Pagar_Detalhe { class TF_Titulo_Pagar_Detalhe; }

namespace U_Titulo_Pagar_Detalhe_Valores {

// The values of a title the net value is computed from (dates as day numbers).
struct DadosValorLiquido {
    bool baixado = false;
    plat::Currency valor, abatimento, multa, moraDiaria, valorJuros, desconto, descontoDiario, taxaBoleto;
    std::optional<int> vencimentoOriginal;
    std::optional<int> dataDesconto;
    bool descontoPercentual = false;   // kind "%": a percentage of the value
};

// The due date the charges count from: a Saturday or Sunday due date moves to the Monday, and
// only when today is that Monday.
int VencimentoReferencia(int vencimentoOriginal, int hoje);

// The title's net value on the day: 0 once settled; the value less the rebate, plus the fine and
// the late interest once overdue, plus the interest, less the discount up to its date and the
// daily discount before the due date (with a rebate, the daily discount only when there is no
// fixed discount), plus the slip fee as it is. A title without an original due date is not overdue.
plat::Currency ValorLiquido(const DadosValorLiquido& d, int hoje);

// The detail's value logic, built once with the detail on its controls and datasets.
class TValoresTitulo : public QObject {
public:
    explicit TValoresTitulo(U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe& detalhe);

    // The cost distribution's step of the "Valor" exit (it runs first when set).
    std::function<void()> GeraCustoTituloPagar;

    plat::db::Query* Q_Resumo;
    plat::db::Query* Q_ConfigKalvo;
    plat::db::Query* Q_Cotacao;
    plat::db::Query* Q_ValorAtualizado;
    plat::db::DataSource* DS_Resumo;
    plat::db::DataSource* DS_ConversaoOrigem;
    plat::ui::Panel* pLegenda;
    plat::ui::Panel* pMoedaNacional;
    plat::ui::Panel* pCotacao;
    plat::ui::Panel* pMoedaEstrangeira;
    plat::ui::DbText* DBText11;       // "Em Aberto"
    plat::ui::grid::DataGrid* dbg_Origem;
    plat::ui::grid::DataGrid* dbg_Destino;

    plat::Currency ApuraValorLiquido() const;
    void Calcula_Valor_Liquido();
    plat::Currency TotalBrutoBaixado();
    void VerificaFechamentoCambio();
    void AjustaPaineisMoeda(bool estrangeira);
    static QString BuscaCifraMoeda(const plat::Variant& indice);
    static double CotacaoIndiceHoje(const plat::Variant& indice);
    void RecarregaTitulo();

    // The set-up's part: summary, rates, panels and the exchange-closing rule.
    void AbreConsultas();
    // Entering the history tab.
    void EntraHistorico();
    // The value part of the currency exit.
    void MoedaAlterada();

    // Exits of the value fields.
    void DBEdit7Exit();
    void dbMultaPercExit();
    void dbMoraPercExit();
    void DBEdit12Exit();
    void DBEdit9Exit();
    void DBEdit8Exit();
    void AdrockDBCalcEdit4Exit();
    void DBComboBox1Exit();
    void DBEdit16Exit();
    void dbEdtTaxaBoletoExit();

private:
    void criaHistorico();
    void criaConversao();
    void ligaSaidas();
    bool estrangeira() const;
    bool editando() const;
    void travaCabecalho();
    void abreCotacao();

    U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe& d_;
    QList<plat::ui::DbText*> textosLista_;
};

} // namespace U_Titulo_Pagar_Detalhe_Valores
