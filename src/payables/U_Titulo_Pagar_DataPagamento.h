#pragma once
// The payment receipt of the payable-title list: the date dialog ("Informe a data") that holds
// the receipt's queries over the selected titles (key 0 of KALVO.CLAUSULA_IN) and its six
// layouts, LAYOUT_A to LAYOUT_F (IMPRIME_RECIBO_PAGAR of KALVO.CONFIG_KALVO). The list prepares
// every print (selection, company, date, payment check); the band steps here compute what each
// receipt prints: the amount in words, the payment history's wording and amounts.
#include <map>
#include <memory>
#include <optional>
#include <QImage>
#include <QString>
#include "frame/C_Filter.h"
#include "frame/U_Relatorio_Default.h"
#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"
#include "platform/report/Report.h"

namespace plat::db { class Query; }
namespace plat::ui { class Edit; class Label; }

namespace U_Titulo_Pagar_DataPagamento {

// What a receipt's printables read: the fields of the report's own query, "QUERY.FIELD" of the
// dialog's other queries (their current row) and "VAR.NAME" of the values the band steps compute.
class FonteRecibo : public plat::report::DataSource {
public:
    explicit FonteRecibo(plat::db::DataSet* principal) : principal_(principal) {}
    void outra(const QString& nome, plat::db::DataSet* ds) { outras_[nome.toUpper()] = ds; }
    void define(const QString& nome, const QString& valor) { vars_[nome.toUpper()] = valor; }
    void limpa() { vars_.clear(); }
    QString var(const QString& nome) const;

    void first() override { principal_.first(); }
    void next() override { principal_.next(); }
    bool eof() const override { return principal_.eof(); }
    bool isEmpty() const override { return principal_.isEmpty(); }
    QVariant value(const QString& field) const override;
    QString displayText(const QString& field, const QString& format) const override;

private:
    U_Relatorio_Default::TDataSetPipeline principal_;
    std::map<QString, plat::db::DataSet*> outras_;
    std::map<QString, QString> vars_;
};

// The reference text of a payee's payments on the date (layouts C and D).
QString TextoReferencia(int qtdBaixas, const plat::Variant& dataBaixa, const plat::Variant& dataPagamento);
// The money format of the receipts.
QString FormataValor(double valor);
// Puts the current company's logo into the report's images of resource LOGO; false when there is
// none (errors too: the report then prints without it).
bool CarregaLogotipo(plat::report::Report& r);

class TF_Titulo_Pagar_DataPagamento : public C_Filter::TFilter {
public:
    explicit TF_Titulo_Pagar_DataPagamento(QWidget* owner = nullptr,
                                           const QString& name = QStringLiteral("F_Titulo_Pagar_DataPagamento"));
    ~TF_Titulo_Pagar_DataPagamento() override;

    QString v_lista_valor_liquidado;
    double v_valor_titulo = 0;

    plat::ui::Label* Label1;            // "Data Pagamento"
    plat::ui::Edit* data_pagamento;     // typed date, dd/mm/yyyy

    plat::db::Query* Q_Empresa_Report;
    plat::db::Query* Q_Firma;
    plat::db::Query* Q_Recibo;
    plat::db::Query* Q_HistoricoPagamento;
    plat::db::Query* Q_Recibo_layoutA;
    plat::db::Query* Q_FormaPagamento;
    plat::db::Query* Q_Pagamento;

    // The six layouts: B, C, D, A, E and F.
    plat::report::Report ppReport1, ppReport2, ppReport3, ppReport4, ppReport5, ppRLayout_F;

    void FormCreate();
    void B_OKClick();
    void Q_ReciboBeforeOpen();
    void Q_FormaPagamentoBeforeOpen();

    // The report of a layout setting ("LAYOUT_B" ... "LAYOUT_F"; anything else is layout A).
    plat::report::Report& Relatorio(const QString& layout);
    static bool PedeData(const QString& layout);   // C and D ask for the payment date

    // The typed date: empty text gives nothing; a date that cannot be read, or lies outside
    // 1 January 1970 to today plus 3650 days, is refused with its message (silent abort).
    std::optional<plat::DateTime> DataDigitada() const;

    // Band steps, public for the tests.
    void HistoricoDoFornecedor(int copias, bool quatroPrimeiros);   // layouts C and D
    void PagamentoDoFornecedor();                                   // layouts B, E and F
    void FormasDoFornecedor();                                      // layout F

    FonteRecibo& FonteDoRecibo() { return *fonteRecibo_; }

private:
    void montaRelatorios();
    void carregaLogotipo(plat::report::Report& r);
    plat::db::Query* query(const char* nome, const QString& sql);

    std::unique_ptr<FonteRecibo> fonteRecibo_;
    std::unique_ptr<FonteRecibo> fonteLayoutA_;
    std::map<const plat::report::Report*, bool> logoCarregado_;
};

extern TF_Titulo_Pagar_DataPagamento* F_Titulo_Pagar_DataPagamento;

} // namespace U_Titulo_Pagar_DataPagamento
