#pragma once
// The four A4 slip layouts as band reports built in code (design 794 x 1123 screen pixels, Arial,
// printed without data): the generic TBoleto, TBoleto104, TBoleto021 and TBoletoSemRegistro
// (bank 399, unregistered collection), each with its fill operation. Sections, top to bottom:
// delivery receipt (QRBandComprovanteEntrega, when enabled), payer's receipt (QRSubDetail1),
// registration form (QRFichaRegistro, when enabled) and the compensation stub (bandDetalhe, at
// the foot of the page). Component names end in "" (payer's receipt), "2" (registration form),
// "3" (stub) and "Entrega" (delivery receipt).
//
// The bank pictures ("banco033.png" ...) and the bank-104 customer-service memo
// ("atendimento104.txt") are placeholders drawn here; a file of the same name in the folder that
// KALVO_BOLETO_RECURSOS names takes their place.
#include <memory>
#include <QImage>
#include <QString>
#include <QStringList>
#include "bank_slips/gbCobPreparacao.h"
#include "bank_slips/gbCobranca.h"
#include "platform/report/DataSource.h"
#include "platform/report/Report.h"

namespace gbBoleto {

// Design pixels (96 per inch) in the report's millimetres.
double mm(double pixels);

// What the four layouts share: the band report and its sections.
class TBoletoLeiaute {
public:
    virtual ~TBoletoLeiaute();
    TBoletoLeiaute(const TBoletoLeiaute&) = delete;
    TBoletoLeiaute& operator=(const TBoletoLeiaute&) = delete;

    gbCobPreparacao::TLeiauteBoleto Tipo() const { return tipo_; }

    plat::report::Report Relatorio;
    plat::report::Band* QRBandComprovanteEntrega = nullptr;
    plat::report::Band* QRSubDetail1 = nullptr;
    plat::report::Band* QRFichaRegistro = nullptr;
    plat::report::Band* bandDetalhe = nullptr;
    // The layout's printer; empty: the default printer.
    QString Impressora;
    // The bar-code picture the stub shows, already at its box's pixels (415 x 49).
    QImage ImagemCodigoBarras;

    // The component of that name; raises when the layout has none.
    plat::report::Printable& Item(const QString& nome);
    const plat::report::Printable& Item(const QString& nome) const;
    bool Tem(const QString& nome) const;
    // The lines of a memo component (txtInstrucoes ...).
    QStringList Linhas(const QString& nome) const;
    void DefineLinhas(const QString& nome, const QStringList& linhas);
    // Draws the component over (true) or under (false) the others of its band.
    void Frente(const QString& nome, bool frente);
    plat::report::Band& BandaDe(const QString& nome);

    // Layouts alive in this process (each printing operation frees its own).
    static int Vivos();

protected:
    explicit TBoletoLeiaute(gbCobPreparacao::TLeiauteBoleto tipo);

private:
    gbCobPreparacao::TLeiauteBoleto tipo_;
    // The sub-detail sections print once: a source of one row without fields.
    plat::report::MemoryDataSource umaLinha_;
};

class TBoleto : public TBoletoLeiaute {
public:
    TBoleto();
};
class TBoleto104 : public TBoletoLeiaute {
public:
    TBoleto104();
};
class TBoleto021 : public TBoletoLeiaute {
public:
    TBoleto021();
};
class TBoletoSemRegistro : public TBoletoLeiaute {
public:
    TBoletoSemRegistro();
};

// The layout chosen for the title (gbCobPreparacao::EscolherLeiaute), new and empty.
std::unique_ptr<TBoletoLeiaute> CriarLeiaute(gbCobPreparacao::TLeiauteBoleto tipo);

// Fill the layout from the title: shared texts, report title, delivery receipt (when enabled),
// payer's receipt, registration form (when enabled), stub; the stub's bar code last. Reading the
// bar code writes the title's ChaveASBACE. Raise gbCobranca::EBoleto as the preparation does,
// before any section is filled.
void PreencherBoleto(TBoleto& ABoleto, gbCobranca::TgbTitulo& ATitulo);
void PreencherBoleto104(TBoleto104& ABoleto, gbCobranca::TgbTitulo& ATitulo);
void PreencherBoleto021(TBoleto021& ABoleto, gbCobranca::TgbTitulo& ATitulo);
void PreencherBoletoSemRegistro(TBoletoSemRegistro& ABoleto, gbCobranca::TgbTitulo& ATitulo);
// The fill operation of the layout's kind.
void Preencher(TBoletoLeiaute& ABoleto, gbCobranca::TgbTitulo& ATitulo);

// ---- Resources ----

// The picture of a bank's box ("banco033.png"), and the placeholder drawn when the resource
// folder has none.
QImage ImagemBanco(const QString& codigo);
// The bank-104 customer-service memo, three lines.
QStringList MemoAtendimento104();

} // namespace gbBoleto
