#pragma once
// The attached files of a payable title: the detail's tab "Anexos" (add, modify, delete, open),
// the attachment dialog "Título Pagar Detalhe Anexos", the safe names of the files written to
// open them and the opening itself.
#include <QByteArray>
#include <QString>
#include "frame/C_DetailGrid5.h"

namespace plat::db { class DataSource; class Query; }
namespace plat::ui { class DbEdit; class DbMemo; class MenuItem; class ToolButton; }
namespace U_Titulo_Pagar_Detalhe { class TF_Titulo_Pagar_Detalhe; }

namespace U_Titulo_Pagar_Detalhe_Anexos {

// Blanks, double quotes, "%", "*", commas, periods, "/", ":", "<", ">", "?", "\" and "|" become
// "_"; every other character is kept.
QString NomeArquivoSeguro(const QString& texto);
// The name a stored attachment is written under: its extension (from the last period on) taken
// apart and removed from the name wherever it occurs, the rest made safe, the extension (its own
// characters made safe too) put back; the whole is then a single file name that cannot leave
// its folder.
QString NomeArquivoAnexo(const QString& nomeArmazenado);
// The user's own folder of opened attachments in the temporary folder (made when missing).
QString PastaAnexos();
// Whether a file would run something when opened: a program, a script or a desktop entry, by
// its extension or its first bytes.
bool ArquivoExecutavel(const QString& nome, const QByteArray& conteudo);
// Writes the content under the safe name in the user's folder and opens it with the desktop's
// program for its type (the replaceable opener of the platform); an executable file is opened
// only when the user confirms. Returns the file written (empty when the user declined).
QString AbreAnexo(const QString& nomeArmazenado, const QByteArray& conteudo);

class TF_Titulo_Pagar_Detalhe_Anexos : public C_DetailGrid5::TF_DetailGrid5 {
public:
    explicit TF_Titulo_Pagar_Detalhe_Anexos(QWidget* owner = nullptr,
                                            const QString& name = QStringLiteral("F_Titulo_Pagar_Detalhe_Anexos"));
    ~TF_Titulo_Pagar_Detalhe_Anexos() override;

    void LigaDetalhe(U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe& detalhe);

    plat::db::DataSource* DataSource = nullptr;   // the detail's DS_TituloPagarAnexos
    plat::ui::DbEdit* edtArquivo;                 // NOME_ARQUIVO
    plat::ui::ToolButton* B_Anexo;
    plat::ui::DbMemo* edtDescricao;               // DESCRICAO
    // The full path of the file chosen while the dialog is open (empty when none).
    QString arquivoAnexado;

    void B_AnexoClick();
    void FormShow();
    void edtArquivoKeyDown(int& key);
    void B_NovoClick();
};

extern TF_Titulo_Pagar_Detalhe_Anexos* F_Titulo_Pagar_Detalhe_Anexos;

// The tab's commands (the buttons are found on the detail by their names).
void B_AdicionaAnexosClick(U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe& d);
void B_ModificaAnexosClick(U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe& d);
void B_ExcluiAnexosClick(U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe& d);
// Opens the current attachment of the title.
void cxGridAnexosDBTVNOME_ARQUIVOPropertiesStartClick(U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe& d);
void tabAnexosShow(U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe& d);

// Sets up the tab on the detail (called by the detail's constructor).
void Instala(U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe& d);

} // namespace U_Titulo_Pagar_Detalhe_Anexos
