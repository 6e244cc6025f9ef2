#pragma once
// The bank-slip generation screen, a service object of the e-document managers (never shown):
// its queries (title selection, company parameters, issuing company, agency and observation),
// the slip number of a title, the assembly of the slip title from the selection row, the
// observation text with its placeholders, the eight stored instruction lines, the stored slip,
// the slip-number range warning and the hand-over to the alternative renderer.
#include <array>
#include <QString>
#include <QStringList>
#include "bank_slips/AlternativeSlipRenderer.h"
#include "bank_slips/api/GeracaoBoletos.h"
#include "bank_slips/gbCobranca.h"
#include "frame/C_Filter.h"
#include "frame/U_Relatorio_Default.h"
#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"

namespace plat::db { class Query; }
namespace plat::ui { class ToolButton; }

namespace U_EdocImpressaoBoleto {

using bank_slips::ErroCarregandoDll;
using bank_slips::TOperacaoBoleto;

// The warning about missing e-mail addresses was already logged in this run (cleared whenever
// the screen is created).
extern bool avisoConfiguracaoEmailDado;

// The digits of the text as a 14-digit number with leading zeros; "000000000000000" (fifteen
// zeros) when the text has no digit.
QString FormataDocumentoAvalista(const QString& texto);

// The range check of a slip's bank and account: shows the used-up or ending warning when due.
// Never fails its caller.
void verificarFaixaNossoNumero(const plat::Variant& bancoCodigo, const plat::Variant& sequencialConta);
// Shows the range warning modally (F_MensagemNossoNumero) and releases it.
void exibirMensagemNossoNumero(const QString& mensagem, const plat::Variant& sequencialConta);

class TF_eDocImpressaoBoleto : public C_Filter::TFilter, public bank_slips::IGeracaoBoletos {
public:
    explicit TF_eDocImpressaoBoleto(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_eDocImpressaoBoleto"));
    ~TF_eDocImpressaoBoleto() override;

    plat::ui::ToolButton* b_Sair;
    plat::ui::ToolButton* B_ImpressaoLaser;
    plat::db::Query* Q_Impressao_Boleto_Laser;
    plat::db::Query* Q_Impressao_Boleto_Avulsa_Laser;
    plat::db::Query* Q_Parametros;
    plat::db::Query* Q_ParametrosFinanceiro;
    plat::db::Query* Q_DadosCedente;
    plat::db::Query* Q_AgenciaBoleto;
    plat::db::Query* Q_Observacao_Banco;
    plat::db::Query* qryTituloReceberBoleto;
    plat::db::Query* Q_Indice;
    // The duplicatas of the invoices under key 8 and their report (device "Screen": the managers
    // show it with the preview).
    plat::db::Query* qDuplicata_;
    U_Relatorio_Default::TDataSetPipeline ppBDEPpDuplicata;
    plat::report::Report rpDuplicata_;
    plat::db::DataSet* Q_Duplicata() override;
    plat::report::Report& ppRpDuplicata() override { return rpDuplicata_; }

    // The slip being assembled.
    gbCobranca::TgbTitulo gbBoleto;

    // State (see FormCreate and the assembly).
    QString Calculo_Mora;
    QString Calculo_Multa;
    QString NumeroBoletoTitulo;
    QString Metodo_Faturamento;
    int ObservacaoValorAbatimento = 0;
    int ObservacaoDiasProtesto = 0;
    double Codigo_Banco = 0;
    plat::Variant CaminhoExe;
    int FEnviaBoletoApenasSeNaoExistir = 0;
    QString sql_boleto_laser, sql_boleto_avulso;
    plat::Variant Banco_Correspondente;
    plat::Variant conta_correspondente;
    double banco_NN = 0, sequencial_conta = 0;
    // Per assembled title, for the settings check of the slip (cleared at each title).
    QString V_ObservacaoBoleto, V_PostoAgencia, V_DadosAgenciaBoleto;
    // Printing started from the receivable-title screen: only then is each slip's settings key
    // checked, and a slip whose homologated settings changed is not rendered (no caller of this
    // system sets it).
    bool ImpressaoBoletoPelaTelaTituloReceber = false;
    // The slip being assembled had divergences: it is not rendered, stored or e-mailed.
    bool VDivergenciaHomologacao = false;
    // The run's value option (0 value, 1 open value, 2 value updated to the base date).
    int OpcaoValor = 0;
    // The eight instruction lines stored with the slip of the title last assembled.
    std::array<QString, 8> LinhasInstrucao;
    // The title's observation text after the placeholders (empty when it has none).
    QString ObservacaoTitulo;

    void FormCreate();
    void setEnviaBoletoApenasSeNaoExistir(int valor) override { FEnviaBoletoApenasSeNaoExistir = valor; }

    // ---- The run ----
    // Chooses the origin ("M" titles of key 10 when the open manager's NFS-e page shows and the
    // operation is a view, else "A" invoices of key 9) and the operation ("I" view, "N" send),
    // and runs GerarBoleto on today's date with the title's value.
    bool GerenciarGeracaoBoleto(TOperacaoBoleto Operacao, bool Enviar, bool SomenteLinhaDigitavel) override;
    // Each selected title once: reuses its stored slip or builds, stores and e-mails a new one,
    // then prints or opens the run's slips merged. Validation failures show their message and
    // abort silently; slips stored before stay.
    bool GerarBoleto(const QString& Origem, const QString& Operacao, int OpcaoValor, plat::DateTime DataBase,
                     const QString& Justificativa, bool regerar, bool Enviar, bool SomenteLinhaDigitavel);

    // ---- Stored slips and printing ----
    // The title's newest stored slip written into the temporary folder (under its stored name,
    // kept inside that folder, or "Tit<title><date and time digits>.pdf"); empty text when there
    // is none or it cannot be written.
    QString carregarBoleto(double SequencialTitulo);
    bool ImprimeBoletoGerado(double SequencialTitulo, bool Visualizar) override;
    // Merges the files into "Merge.pdf" and opens it (the user's e-document mode "V") or prints
    // it; false on any failure.
    bool ImprimeBoletosGerados(const QStringList& Boletos);
    // The hidden direct print: the invoices of key 9, each slip assembled and printed.
    void B_ImpressaoLaserClick();

    // ---- E-mail ----
    // Queues the slip e-mail of the title (the file, or its stored slip when empty); true when
    // nothing is to be sent or the request was queued.
    bool GerarNotificacaoEnvioBoleto(double SequencialTitulo, const QString& Caminho, bool Enviar);
    bool GerarNotificacaoEnvioBoleto(double SequencialTitulo, bool Enviar);
    // The entity's financial addresses joined by ";".
    QString emailsFinanceirosEntidade(const plat::Variant& idEntidade);

    // The title of the current selection row gets its slip number (committed at once); the
    // number as the title now holds it.
    QString gerarNossoNumero();
    // Records the current row's bank, correspondent bank and account, and opens Q_AgenciaBoleto.
    void preparaTituloAtual();
    // Fills gbBoleto from the current selection row (reset to its design-time values first).
    void montarBoleto();
    // The settings check of the assembled slip (when ImpressaoBoletoPelaTelaTituloReceber is
    // set): on divergences shows the error box and the divergence report and sets
    // VDivergenciaHomologacao. A failure of the check is raised after that.
    void verificarHomologacaoBoleto();
    // The observation text with its placeholders replaced, for the current selection row.
    QString substituirVariaveisObservacao(const QString& texto, int flag, int opcaoValor);
    // Stores the slip and the title's typeable line in one transaction; raises database errors.
    bool gravarBoletoGerado(const QString& arquivo, const QString& Origem, double SequencialTitulo, double Valor,
                            const QString& Justificativa, const QString& LinhaDigitavel,
                            const std::array<QString, 8>& linhas, const QStringList& mensagem);
    bool existeBoletoGerado(double SequencialTitulo);

    // The alternative renderer for the current selection row (the run ends after it).
    void imprimirCobreBemX();
    void configurarCobreBemX(bank_slips::BoletoAlternativo& boleto);
    void adicionarDocumentoCobreBemX(bank_slips::BoletoAlternativo& boleto);
    QString htmlBoletoCobreBemX(double banco);

private:
    plat::db::Query* novaQuery(const QString& nome, const QStringList& sql);
    void montarDuplicata();
    void linhasArmazenadas();
    // The correspondent bank of the title being processed, as the slip holds it.
    plat::Variant bancoObservacao() const;
};

extern TF_eDocImpressaoBoleto* F_eDocImpressaoBoleto;

} // namespace U_EdocImpressaoBoleto
