#pragma once
// The incoming-invoice list: invoices of the permitted companies filtered by company, book-date
// range and situation; it owns the invoice dataset the detail and the item editors edit.
#include <functional>
#include <optional>
#include <vector>
#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include "frame/C_EntryGrid2.h"

namespace plat::db { class DataSet; class DataSource; class Query; class StoredProc; class UpdateSql; }
namespace plat::ui { class CheckBox; class ComboBox; class Form; class MenuItem; class ToolButton; }
class QDateEdit;

namespace U_NotasEntradaDetalhe { class TF_NotasEntradaDetalhe; }

namespace U_NotasEntrada {

// The SQL of the list (shared by the grid's query and the invoice dataset), one line per entry.
QStringList SqlNotasEntrada();
// Every listed row's identity (invoice, customer return) and its situation, over the same rows.
QStringList SqlChavesNotasEntrada();
// The update statement of the invoice dataset.
QStringList SqlAtualizaNotaEntrada();

// The situation text of an invoice: a filled divergence write-off date, or an unknown letter,
// read "FECHADA".
QString DescricaoSituacao(const QString& letra, bool possuiBaixaDivergencia);

// Which situation box colours a grid row, by the row's "Situação" text.
enum class CaixaSituacao { Nenhuma, Fechadas, Canceladas, Denegadas };
CaixaSituacao CaixaDaSituacao(const QString& textoSituacao);

// The colour of a selected row of the grid.
QColor CorLinhaSelecionada();

// The values the posting checks compare: the row as edited, its values before the edit and the
// stored values of its NF-e (present only for an invoice linked to an NF-e row).
struct ValoresGravados {
    QString notaEntrada, situacaoNfe, serie, especie;
    double codigoEmpresa = 0, codigoFornecedor = 0;
    int imprimeNotaDevolucao = 0;
};
struct NotaEmEdicao {
    QString modeloDocumento;
    QString notaEntrada, serie, especie;
    double codigoEmpresa = 0, codigoFornecedor = 0;
    std::optional<double> dataEmissao, dataEntrada;   // day numbers
    std::optional<ValoresGravados> gravado;
    bool chaveAcessoHabilitada = false;               // the detail's key edit is enabled
    QString chaveAcesso;
    // A changed emission date on a category that validates it: a delivered purchase order of
    // the invoice was issued after the invoice.
    bool ordemCompraPosterior = false;
    // The first row of the returned sales orders (number, earliest invoicing date).
    struct PedidoDevolvido { QString numero; double dataFaturamento = 0; };
    std::optional<PedidoDevolvido> pedidoDevolvido;
    // A changed category: the old and new codes with their print and asset-control flags.
    struct TrocaCategoria { QString antiga, nova; int imprimeAntiga = 0, imprimeNova = 0, patrimonioAntiga = 0, patrimonioNova = 0; };
    std::optional<TrocaCategoria> trocaCategoria;
};
// The outcome of a failing check: the message, whether it is a warning and the detail control
// to focus; abort false means the checks go on after the message.
struct FalhaValidacao {
    QString mensagem;
    bool advertencia = false;
    QString controleFoco;
    bool mudaParaDados = false;
    bool aborta = true;
};
// Runs the checks that need only the row, in order; the messages of the non-aborting ones are
// appended to avisos. Nothing when the row may be posted.
std::optional<FalhaValidacao> ValidaNota(const NotaEmEdicao& nota, std::vector<FalhaValidacao>* avisos = nullptr);
// The same checks in two steps: the model and the numbering (before the supplier and customer
// codes are taken from their tax numbers), then the dates, the category and the access key.
std::optional<FalhaValidacao> ValidaModeloENumeracao(const NotaEmEdicao& nota);
std::optional<FalhaValidacao> ValidaDatasCategoriaEChave(const NotaEmEdicao& nota, std::vector<FalhaValidacao>* avisos);

class TF_NotasEntrada : public C_EntryGrid2::TF_EntryGrid2 {
public:
    explicit TF_NotasEntrada(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_NotasEntrada"));
    ~TF_NotasEntrada() override;

    plat::db::Query* qryGrid;
    plat::db::UpdateSql* updGrid;
    plat::db::DataSource* dsGrid;
    plat::db::Query* Q_Nota_Entrada;
    plat::db::UpdateSql* Upd_Nota_Entrada;
    plat::db::DataSource* DS_Nota_Entrada;
    plat::db::Query* Q_Empresa;
    plat::db::DataSource* DSEmpresa;
    plat::db::Query* Q_ConfigKalvo;
    plat::db::Query* Q_NotaEntradaParametro;
    plat::db::Query* Q_Historico;
    plat::db::Query* Q_Categoria;
    plat::db::StoredProc* SP_DESCRICAO_SITUACAO_TELAS;
    plat::ui::ComboBox* Combo_Empresa;
    QDateEdit* AdrockDateTimeEdit1;
    QDateEdit* AdrockDateTimeEdit2;
    plat::ui::CheckBox* CkbFechadas;
    plat::ui::CheckBox* CkbCanceladas;
    plat::ui::CheckBox* CkbDenegadas;
    plat::ui::grid::DataGrid* gridNotas;
    plat::ui::ToolButton* b_executa;
    plat::ui::ToolButton* BtneDoc;
    plat::ui::ToolButton* btnCartaCorrecao;
    plat::ui::ToolButton* btnHistorico;
    plat::ui::ToolButton* btnEventos;
    plat::ui::ToolButton* btnExportar;
    plat::ui::ToolButton* btnVisualizar;
    plat::ui::ToolButton* btnSelecionarTodos;
    plat::ui::ToolButton* btnDesmarcarTodos;
    plat::ui::ToolButton* btnInverterSelecao;
    plat::ui::MenuItem* ExecutaConsulta1;
    plat::ui::MenuItem* eDoc1;
    plat::ui::MenuItem* CartaCorreo1;
    plat::ui::MenuItem* Histrico1;

    // The invoice detail, created once with the list.
    U_NotasEntradaDetalhe::TF_NotasEntradaDetalhe* Detalhe() const;

    // The selected company's code (0 for "<Todas>").
    double EmpresaSelecionada() const;
    // Selects the company in the combo and moves Q_Empresa to it; false when it is not listed.
    bool SelecionaEmpresa(double codigo);

    void FormCreate();
    void FormShow();
    void B_AlteraClick();
    // The e-document manager of the selected company on the grid's invoice.
    void BtneDocClick();
    // The correction letters of the grid's invoice on the screen of its company's back-end; the
    // grid's count of letters follows (U_NotasEntrada_CartaCorrecao.cpp).
    void btnCartaCorrecaoClick();
    // Offers the correction letters when their screens are part of this installation.
    void habilitaCartaCorrecao();
    // The NF-e events, change history, export and view buttons (U_NotasEntrada_Documentos.cpp).
    void habilitaDocumentos();
    void btnEventosClick();
    void btnHistoricoClick();
    void btnExportarClick();
    void btnVisualizarClick();
    // The selected invoices' NF-e under key 25 of the IN-list, then the export dialog or, to view
    // them, their DANFEs merged and opened.
    void ExportaNotasSelecionadas(bool visualiza);
    plat::db::Query* Q_ParametrosNFe = nullptr;
    void b_executaClick();
    // Moves Q_Nota_Entrada to the grid's invoice; false when it is not there.
    bool LocalizaNotaDoGrid();
    // Selection marks of the grid: 1 select all, 0 clear all, -1 invert.
    void MarcaNotas(int modo);
    int ContaNotasSelecionadas();
    // The colour a grid row's font takes from the situation boxes (invalid: the default).
    QColor CorDaSituacao(const QString& textoSituacao) const;

private:
    void defineParametros(plat::db::Query& q);
    void aposAbrirNota();
    void aposRolarNota();
    void exigeNotaDoGrid();
    void antesDeGravar();
    void aposGravar();
    // Check of the unified chart of accounts (commitments are ledger accounts).
    void validaPlanoUnificado();
    // A failed check's message, then the detail's page and control it names.
    void mostraFalha(const FalhaValidacao& falha);

    U_NotasEntradaDetalhe::TF_NotasEntradaDetalhe& detalhe();
    QPointer<plat::ui::Form> detalhe_;
};

extern TF_NotasEntrada* F_NotasEntrada;


} // namespace U_NotasEntrada
