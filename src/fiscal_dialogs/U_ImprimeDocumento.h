#pragma once
// "Impressão de Documentos": one document model of the user's folders, chosen by its code, with
// a panel of one control per parameter; the preview and print buttons run it through the
// document model engine. Callers without the dialog hand the id and the values to
// ImprimeDocumentoSemTela / VisualizaDocumentoSemTela.
#include <memory>
#include <QList>
#include <QPair>
#include <QString>
#include "fiscal_dialogs/U_ImprimeDocumentoMotor.h"
#include "frame/C_Print_Form5.h"

namespace plat::db { class Params; class Query; }
namespace plat::ui { class Edit; class GroupBox; class Label; class ToolButton; }

namespace U_ImprimeDocumento {

// The parameter values of a call without the screen: (name, value) each.
using TParams = QList<QPair<QString, QString>>;

class TF_ImprimeDocumento : public C_Print_Form5::TF_Print_Form5 {
public:
    explicit TF_ImprimeDocumento(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_ImprimeDocumento"));
    ~TF_ImprimeDocumento() override;

    plat::ui::Label* Label1;
    plat::ui::Edit* edtDocumento;
    plat::ui::ToolButton* btnDocumento;
    plat::ui::Label* lblDocumento;
    plat::ui::GroupBox* gbParametros;
    plat::db::Query* qryParametros;
    plat::db::Query* Q_Reports;

    QString NovoDocumento;      // the code as typed
    QString AntigoDocumento;    // the code whose panel is built
    U_ImprimeDocumentoMotor::TMotorModelo Motor;

    void ImprimeDocumentoSemTela(double ID, const TParams& Params, QObject* Sender);
    void VisualizaDocumentoSemTela(double ID, const TParams& Params, QObject* Sender);

    // Handlers.
    void btnDocumentoClick();
    void edtDocumentoExit();
    void edtDocumentoKeyDown(int& key, Qt::KeyboardModifiers mods);
    void gbParametrosEnter();
    void B_VisualizaClick() override;
    void B_ImprimeClick() override;
    void FormClose();

    // Private operations, public for the tests' sake.
    void CriaParametros(double id);
    void LimpaParametros();
    QString BuscaComandoPesquisa(int id, const QString& nome);
    void PesquisaParametro(QWidget* botao);
    void PesquisaLista(QWidget* botao);
    void DescricaoParametro(QWidget* edit);

private:
    // Looks the model up and builds its panel; false when it is not one of the user's models.
    bool escolheModelo();
    void executa(QObject* botao);
    // Reads the model row and runs it: preview or print by the button.
    void roda(QObject* botao, bool visualizar);
    void semTela(double ID, const TParams& Params, QObject* Sender, bool visualizar);
    double codigo() const;
    void bindPesquisa(plat::db::Params& params);
    int alturaBase_ = 145;
};

extern TF_ImprimeDocumento* F_ImprimeDocumento;

void registrar();

} // namespace U_ImprimeDocumento
