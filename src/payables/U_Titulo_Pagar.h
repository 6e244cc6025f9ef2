#pragma once
// The payable-title list: the query of the payable titles with its optional criteria blocks
// (status, user, species rights, company, electronic payments, key and the field/operator
// search), the defaults of a new title, the checks before a title is posted, the steps after
// insert, edit, post and scroll, the alter and delete rules, and the uses of the invoice detail
// (add a title pre-filled from an invoice, alter one, delete one). It owns the dataset that the
// title detail ("F_Titulo_Pagar.DS_TituloPagar") edits.
#include <functional>
#include <optional>
#include <vector>
#include <QPointer>
#include <QString>
#include <QStringList>
#include "frame/C_EntryGrid2.h"
#include "frame/U_KALVO.h"
#include "platform/core/Variant.h"

namespace plat::db { class DataSet; class DataSource; class Query; class UpdateSql; }
namespace plat::ui { class CheckBox; class ComboBox; class Edit; class Form; class RadioGroup; class ToolButton; }

namespace U_Titulo_Pagar {

// ---- The list's SQL ----

// The designed SQL of Q_TituloPagar, one line per entry, every criteria block switched on.
QStringList SqlTituloPagar();
// The update statements of the list's dataset.
QStringList SqlModificaTitulo();
QStringList SqlInsereTitulo();
QStringList SqlExcluiTitulo();
// The 23 criteria blocks, in the order the opening switches them off.
const QStringList& NomesCriterios();
// The status blocks for the three boxes "Abertos", "Liquidados", "Vencidos" (first match of the
// status table; none lists every title).
QStringList BlocosDoStatus(bool aberto, bool liquidado, bool vencido);

// ---- The field/operator search ----

// The search fields by index (the text of the field list) and whether a field gets only the
// comparison operators (numbers and dates).
const QStringList& CamposPesquisa();
bool CampoSoComparacao(int campo);
// The operator list of a field.
QStringList OperadoresDoCampo(int campo);
// The case options of the search text.
enum class Caixa { Maiusculas, Minusculas, Identico };
// The typed text made ready to bind: case, trimmed, and the "%" of the LIKE operators.
QString PreparaValorPesquisa(const QString& texto, const QString& operador, Caixa caixa);
// A line of a search block with its comparison rewritten for the operator: "=" becomes "LIKE"
// for "Contendo", "Iniciado" and "Finalizado", else the operator.
QString ReescreveComparacao(const QString& linha, const QString& operador);

// The condition that limits species to those permitted to the current user, for BuscaCampo on
// KALVO_FIN.ESPECIE_TITULO; the user travels as a bound value (ValoresEspeciePermitida), never
// inside the SQL text.
QString CondicaoEspeciePermitida(const QString& aliasEspecie = QStringLiteral("KALVO_FIN.ESPECIE_TITULO"));
std::vector<U_KALVO::ValorCondicao> ValoresEspeciePermitida();

// ---- What the list does on its detail ----

// The detail (TF_Titulo_Pagar_Detalhe) lives in its own unit and is created through the screen
// registry. Its unit installs what the list needs of it beyond its components (found by name)
// and the record-editor base: the editing mode, the "Adiantamento" flag, the cost distribution
// and the origin items of single expenses. Hooks not installed do nothing.
struct AcoesDetalhe {
    std::function<void(plat::ui::Form& detalhe, bool ativa)> defineAtivaOuDesativa;
    std::function<bool(plat::ui::Form& detalhe)> adiantamentoFornecedorDetalhe;
    std::function<void(plat::ui::Form& detalhe)> geraCustoTituloPagar;
    std::function<void(plat::ui::Form& detalhe)> desabilitaOrigemAvulso;
};
AcoesDetalhe& Detalhe();

// ---- The invoice detail's uses ----

// What the invoice detail hands over to add a title pre-filled from its open invoice.
struct NotaDoTitulo {
    double sequencialNota = 0;
    QString empenho;             // the invoice detail's commitment
};

class TF_Titulo_Pagar : public C_EntryGrid2::TF_EntryGrid2 {
public:
    explicit TF_Titulo_Pagar(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Titulo_Pagar"));
    ~TF_Titulo_Pagar() override;

    // Public state the detail reads.
    bool titulo = false;
    QString v_origem;
    QString sql_titulo_pagar;
    int utiliza_devolucao = 0;
    bool v_CadastroContrato = false;
    bool vCapitalGiro = false;
    bool v_atualiza_modalidade = false;
    double v_EmpresaDevolucao = 0, v_ClienteDevolucao = 0, v_ValorDevolucao = 0, v_ValorContrato = 0;

    plat::db::Query* Q_TituloPagar;
    plat::db::UpdateSql* UpdateSQL1;
    plat::db::DataSource* DS_TituloPagar;
    plat::db::Query* Q_Empresa;
    plat::db::DataSource* DSEmpresa;
    plat::db::Query* Q_BloqueiaAlteracaoTitulo;
    plat::db::Query* Q_Ocorrencias;
    plat::db::Query* Q_ValidaEmpresa;

    // The search controls.
    plat::ui::ComboBox* Combo_Empresa;
    plat::ui::CheckBox* CheckBox1;   // "Abertos"
    plat::ui::CheckBox* CheckBox2;   // "Liquidados"
    plat::ui::CheckBox* CheckBox3;   // "Vencidos"
    plat::ui::CheckBox* CheckBox4;   // "PagFor"
    plat::ui::ComboBox* ComboBox1;   // field
    plat::ui::ComboBox* ComboBox2;   // operator
    plat::ui::Edit* Word_Search;
    plat::ui::RadioGroup* RG_Caixa;  // "&Maiúsculas", "Mi&núsculas", "&Idêntico"
    plat::ui::ToolButton* B_Pesquisa;
    plat::ui::grid::DataGrid* DBGrid1;

    // The detail, created with the list (null when its screen is not available).
    QPointer<plat::ui::Form> F_Titulo_Pagar_Detalhe;

    // Handlers.
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void Combo_EmpresaCloseUp();
    void ComboBox1Change();
    void B_PesquisaClick();
    void B_NovoClick();
    void B_AlteraClick();
    void B_ExcluiClick();

    // The company chosen in the combo (0 for "<Todas>"); selects one (false when not listed).
    double EmpresaSelecionada() const;
    bool SelecionaEmpresa(double codigo);

    // Methods of the list.
    bool habilitarDataEmissao(plat::db::DataSet& dataSet);
    int DiasEmissaoTituloAvulso();
    bool ValidaDataEmissao(plat::db::DataSet& dataSet);
    void AjustaTipoDesconto();
    bool RestringeTitulosDoUsuario();
    void AplicaOperadorPesquisa(const QString& bloco);
    void Registra_Log_Kalvo(QString& log, const QString& acao, const QString& form);

    // The delete checks of a title (origin rule when `regraOrigem`, then the approval counts);
    // each refusal shows its message and aborts silently.
    void VerificaExclusao(bool regraOrigem);

    // The invoice detail's uses. Each opens the list's dataset on one key (CHAVE), as the
    // invoice detail does, then works through it and the detail.
    // Adds a title pre-filled from the invoice and shows the detail on it; false when the
    // invoice's customer is not a supplier (after the message).
    bool AdicionaTituloDaNota(const NotaDoTitulo& nota);
    // Opens the title for altering through the list's alter rules; false when the list does
    // not hold it for this user (after the message).
    bool AlteraTituloDaNota(double chave);
    // Deletes the title through the list's dataset, so that the list's delete checks run
    // (approvals; titles of contracts, advances and conversions belong to their own screens);
    // false when the list does not hold it for this user (after the message).
    bool ExcluiTituloDaNota(double chave);
    // Opens the list's dataset on one key with every status (the uses of the invoice detail).
    void AbrePorChave(double chave);

private:
    bool abreTituloDaNota(double chave, const QString& semDireito);
    void antesDeAbrir();
    void aposAbrir();
    void aposInserir();
    void aposEditar();
    void antesDeGravar();
    void aposGravar();
    void antesDeExcluir();
    void aposRolar();
    void itensOrigemDoDetalhe();
    void criaDetalhe();
    QWidget* componenteDoDetalhe(const char* nome) const;
    void defineAtivaOuDesativa(bool ativa);
    QString textoData(const char* campo) const;

    bool regraOrigemNaExclusao_ = false;
};

extern TF_Titulo_Pagar* F_Titulo_Pagar;

} // namespace U_Titulo_Pagar
