#pragma once
// The sanitary certificate and transit guide of an outgoing note, filled on the inspection
// service's pre-printed form by a text printer: the values the form needs beyond the invoice,
// the printer's geometry for the configured form, and the print routine the configuration names,
// which fills the page with the dialog's data and layout blocks.
#include <functional>
#include <stdexcept>
#include <QString>
#include "frame/C_Print_Form.h"
#include "platform/core/DateTime.h"
#include "platform/report/TextPrinter.h"

class QSpinBox;
class QTimeEdit;
namespace plat::db { class Query; }
namespace plat::ui { class Edit; class Label; class Memo; class RadioGroup; }

namespace U_Rel_Nota_Avulsa_Certificado_Inspecao {

// A print routine that cannot be found.
class ErroCarregandoDll : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TF_Rel_Nota_Avulsa_Certificado_Inspecao;
struct Bloco;
struct Pos;

// A print routine: fills the open job of the dialog's printer.
using TRotinaImpressao = std::function<void(TF_Rel_Nota_Avulsa_Certificado_Inspecao& dialogo)>;
// The routine registered under the name (trimmed); throws ErroCarregandoDll for an empty or
// unknown one. The library's routines are fixed: nothing is looked up outside this list.
const TRotinaImpressao& rotinaImpressao(const QString& nome);
// The library's own routine: the lines of Q_Relatorio and the generic certificate block.
inline constexpr const char* kRotinaGenerica = "kalvo_impressao_guia_certificado";

class TF_Rel_Nota_Avulsa_Certificado_Inspecao : public C_Print_Form::TF_Print_Form {
public:
    explicit TF_Rel_Nota_Avulsa_Certificado_Inspecao(QWidget* owner = nullptr,
                                                     const QString& name = QStringLiteral("F_Rel_Nota_Avulsa_Certificado_Inspecao"));
    ~TF_Rel_Nota_Avulsa_Certificado_Inspecao() override;

    plat::ui::RadioGroup* rgTipoDocumento;   // "Guia Trânsito" (0), "Certificado Sanitário" (1)
    plat::ui::Edit* edSerie;
    plat::ui::Edit* edGrau1;
    plat::ui::Edit* edGrau2;
    QSpinBox* edVias;
    QTimeEdit* AdrockDateTimeEdit3;          // the seal's time
    plat::ui::Edit* edNumeroLacre;
    plat::ui::Edit* edtEstabelecimentoOrigem;
    plat::ui::Edit* edMeioTransporte;
    plat::ui::Edit* edPlaca;
    plat::ui::Memo* Memo1;
    plat::ui::Label* LblSIF;
    plat::ui::Edit* EdtSif;

    plat::db::Query* Q_Relatorio;
    plat::db::Query* Q_RelatorioMestil;
    plat::db::Query* Q_Verifica_Imprime_Dados;
    plat::db::Query* Q_Parametro_Impressao;

    // The text printer as designed: LPT1, 44 lines by 142 columns, 6 lines and 17 characters per
    // inch, no accents.
    plat::report::TextPrinter RDprint1{142, 44};

    // State for the print routine.
    int LinIni = 0;
    int Lin = 0;
    int Col = 0;
    double Total_Quantidade = 0;
    double Total_Peso = 0;
    double Total_Formulario_Qtde = 0;
    double Total_Formulario_Peso = 0;
    QString Consignatario_Ini, Consignatario_Fim, Destino_Ini, Destino_Fim;
    bool ImprimeDiversos = false;
    bool ChecouDiversos = false;
    int layout_comestivel = 0;

    // The note and company the dialog prints for (from the opening screen's selected NF-e).
    int SEQUENCIAL_NOTA_SAIDA = 0;
    int NOTA_SAIDA = 0;
    int CODIGO_EMPRESA = 0;
    QString NOME_EMPRESA;
    QString CIDADE;

    // Today, for the date of the form (tests fix it).
    static std::function<plat::DateTime()>& hoje();

    void FormShow();
    // Both buttons: a preview from B_Visualiza, else a print.
    void B_VisualizaClick(QWidget* sender);

    // Layout checks and blocks.
    void VerificaDiversos();
    static QString RemoveChar(const QString& Line);
    int VerificaProdutoComestivelNaoComestivel();
    void ImprimeTotaisCertificadoSanitario();
    void ImprimeTotaisCertificadoSanitarioBrisQuel();
    void ImprimeTotaisGuiaTransitoBrisQuel();
    void ImprimeTotaisGuiaTransitoMestil();
    void ImprimeTotaisGuiaTransitoMestilPradovesque();
    void ImprimeTotaisGuiaTransitoLastraven();

    // The geometry of the configured form (the tables of the two document kinds).
    void aplicarGeometriaGuia(const QString& nome);
    void aplicarGeometriaCertificado(const QString& nome);

private:
    bool imprimeDados();
    bool metodoC() const;
    QString campo(const char* nome) const;
    void imprime(int linha, int coluna, const QString& texto, bool normal = false);
    void imprime(const Pos& p, const QString& texto, bool normal = false);
    void imprimeBloco(const Bloco& b);
    void chamarRotina(const QString& nome, const QString& mensagem);
};

extern TF_Rel_Nota_Avulsa_Certificado_Inspecao* F_Rel_Nota_Avulsa_Certificado_Inspecao;

void registrar();

} // namespace U_Rel_Nota_Avulsa_Certificado_Inspecao
