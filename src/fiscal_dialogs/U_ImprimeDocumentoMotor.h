#pragma once
// The document model engine shared by the document model screen and the CT-e documents dialog:
// a model's queries created on the screen by name, their parameter values, the office-document
// copies filled from the rows of the top-level queries (one copy per row) or the report template
// fed by one pipeline per query, previewed or printed. The two screens differ where the
// configuration says (query names, parameters, master-detail links, copy slots, printing).
#include <map>
#include <memory>
#include <vector>
#include <QString>

class QObject;
class QWidget;
namespace plat::db { class DataSet; class Query; }
namespace plat::office { class Application; class Document; }
namespace plat::report { class Report; }
namespace plat::ui { class Form; }
namespace C_Consult_Form5 { class TPrintDialog; }
namespace U_Relatorio_Default { class TDataSetPipeline; }

namespace U_ImprimeDocumentoMotor {

enum class TConfiguracao {
    TelaModelo,   // "RBqry_" queries typed by the model's parameters; every row its own copy
    TelaCTe       // "RBspd_" queries with master-detail links; the run's copy slot cont - 1
};

// Captions and texts of the engine's messages.
extern const char* const kAdvertencia;   // ".:: Advertência ::."
extern const char* const kAviso;         // ".:: Aviso ::."
extern const char* const kConcluido;     // "Processo Concluído!"

class TMotorModelo {
public:
    TMotorModelo(plat::ui::Form& tela, TConfiguracao configuracao);
    ~TMotorModelo();
    TMotorModelo(const TMotorModelo&) = delete;
    TMotorModelo& operator=(const TMotorModelo&) = delete;

    // What the screen hands the engine: its model row (DESCRICAO, NOME_ARQUIVO, MODELO), its
    // parameter panel (model screen), its buttons and its print dialog.
    plat::db::DataSet* Modelo = nullptr;
    QWidget* Painel = nullptr;
    QObject* B_Visualiza = nullptr;
    QObject* B_Imprime = nullptr;
    C_Consult_Form5::TPrintDialog* PrintDialog1 = nullptr;

    QString DiretorioTemp;                                  // the temporary folder, with '/'
    std::unique_ptr<plat::report::Report> CurrentReport;
    std::unique_ptr<plat::office::Application> MSWord;      // the DOCX filler
    std::vector<plat::office::Document*> DocWord;
    std::unique_ptr<plat::office::Application> OpenOffice;  // the ODT filler
    std::vector<plat::office::Document*> DocOpenOffice;
    int cont = 0;                                           // CT-e screen: documents of the run

    QString VerificaSoftware();
    void IniciaWord();
    void IniciaOpenOffice();
    void FinalizaOffice();
    void CriaQuerys(const QString& tipo, double id);
    void DestroiQuerys(double id);
    void AtualizaParametros(const QString& tipo, double id);
    void SubstituiCampos(const QString& arquivo, const QString& software, QObject* botao, double id);
    void AbreCopiaWord(const QString& arquivo, int n, QObject* botao);
    void AbreCopiaOpenOffice(const QString& arquivo, int n, QObject* botao);
    void PreparaDocumentoWord(QObject* botao, double id);
    void PreparaDocumentoOpenOffice(QObject* botao, double id);
    void ImprimeDocumentoWord(QObject* botao, double id);
    void ImprimeDocumentoOpenOffice(QObject* botao, double id);
    // software: the model screen passes VerificaSoftware's answer, the CT-e screen its Software.
    void VisualizaModelo(QObject* botao, double id, const QString& software);
    void ImprimeModelo(QObject* botao, double id, const QString& software);
    void NovoRelatorio(double id);
    void VisualizaRelatorio(double id);
    void ImprimeRelatorio(double id);
    int QuantidadeJobsSpool();
    // CT-e screen: the detail queries of a top-level query follow its current row.
    void AtualizaDetalhes(plat::db::DataSet& DataSet);

    // The component of that name on the screen (nullptr when absent).
    plat::db::Query* consulta(const QString& nome) const;
    QString prefixo() const;

private:
    void preparaArquivo(const QString& arquivo);
    void abreDetalhe(plat::db::Query& q);
    void esperaSpool(const QString& impressora);
    void montaRelatorio(double id);
    plat::ui::Form& tela_;
    TConfiguracao cfg_;
    std::map<QString, std::unique_ptr<U_Relatorio_Default::TDataSetPipeline>> pipelines_;
};

// A model's stored SQL, checked to be a single SELECT (administrators write it; it runs as
// stored, every value bound): throws when it holds another statement.
QString ConsultaUnica(const QString& sql, const QString& nome);
// Every list control of the panel (one value per line) into the IN-list table under its key (its
// parameter's ORDEM), each value as text.
void PreencheListas(QWidget* painel);
// A file name from a model row: a plain name inside its folder (no separators, no ".."); throws.
QString NomeArquivoSimples(const QString& nome);

} // namespace U_ImprimeDocumentoMotor
