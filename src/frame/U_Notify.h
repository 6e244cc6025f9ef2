#pragma once
// E-mail notifications: the requests that describe one notification per recipient (tags,
// attachments), the queue writer `notificar`, and the composer screen through which a user
// writes notifications for a set of recipient entities.
//
// The library does not send e-mail: it queues rows in KALVO.NOTIFICACAO (and their files in
// KALVO.NOTIFICACAO_ANEXO) and another process of the ERP sends them.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>
#include <QString>
#include <QStringList>
#include "frame/C_Form5.h"
#include "platform/core/Variant.h"
#include "platform/ui/Dialogs.h"

namespace plat::db { class DataSource; class Query; }
namespace plat::ui {
class Button;
class DbLookupCombo;
class Edit;
class GroupBox;
class Label;
class ListView;
class Memo;
class Panel;
class ToolButton;
} // namespace plat::ui
namespace plat::ui::grid { class DataGrid; }

namespace U_Notify {

// An ordered list of texts, each with its object (held by value; the list owns it). Texts are
// found without regard to case.
template <class T>
class TListaTexto {
public:
    struct Item {
        QString texto;
        T objeto;
    };
    int count() const { return int(itens_.size()); }
    bool isEmpty() const { return itens_.empty(); }
    int add(const QString& texto, T objeto)
    {
        itens_.push_back(Item{texto, std::move(objeto)});
        return count() - 1;
    }
    int indexOf(const QString& texto) const
    {
        for (size_t i = 0; i < itens_.size(); ++i)
            if (itens_[i].texto.compare(texto, Qt::CaseInsensitive) == 0) return int(i);
        return -1;
    }
    const QString& texto(int i) const { return itens_.at(size_t(i)).texto; }
    T& objeto(int i) { return itens_.at(size_t(i)).objeto; }
    const T& objeto(int i) const { return itens_.at(size_t(i)).objeto; }
    void removeAt(int i) { itens_.erase(itens_.begin() + i); }
    void clear() { itens_.clear(); }
    auto begin() { return itens_.begin(); }
    auto end() { return itens_.end(); }
    auto begin() const { return itens_.begin(); }
    auto end() const { return itens_.end(); }

private:
    std::vector<Item> itens_;
};

// A placeholder ("<CLIENTE_CNPJ>") and the value it is replaced by.
struct TTag {
    plat::Variant variavel;
    plat::Variant valor;
};

// A recipient entity with the values of its tags.
class TEntidade {
public:
    plat::Variant idEntidade;
    TListaTexto<TTag> ListaTags;   // keyed by the tag's placeholder text

    // Adds the tag under its placeholder text. The result carries no information.
    bool adicionarTag(const TTag& tag);
    bool adicionarTag(const plat::Variant& variavel, const plat::Variant& valor);
};

// A file sent with a notification.
struct TAnexo {
    plat::Variant nomeArquivo;      // without folder
    plat::Variant caminhoArquivo;   // full path
    plat::Variant tamanhoArquivo;   // size as display text
    plat::Variant idEntidade;       // the recipient it belongs to; 0 or empty: every recipient
};

// One notification to be queued (one recipient).
class TNotificacoes {
public:
    plat::Variant chave;
    plat::Variant tabela;
    plat::Variant remetente;
    plat::Variant destinatario;   // addresses separated by ";"
    plat::Variant assunto;
    plat::Variant mensagem;
    plat::Variant nome;           // the recipient's name
    plat::Variant codigoEmpresa;
    plat::Variant idProcesso;
    TListaTexto<TAnexo> ListaAnexos;   // keyed by file name
    TEntidade Entidade;
};

using TListaNotificacoes = TListaTexto<TNotificacoes>;
using TListaEntidades = TListaTexto<TEntidade>;   // keyed by the entity id as text

// The composer screen and the queue writer. A caller that only queues creates it without
// showing it; creating and destroying it need no database.
class TF_Notify : public C_Form5::TF_Single_Form5 {
public:
    explicit TF_Notify(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Notify"));
    ~TF_Notify() override;

    // Queues every request of the list. Each request is stored (its row and its attachments)
    // in one transaction of its own: a failure shows its message, rolls that request back
    // entirely and the list goes on. True only when the list was not empty and every request
    // was stored whole.
    bool notificar(const TListaNotificacoes& pListaNotificacoes);
    // Every tag's placeholder replaced by its value (null as empty), without regard to case, in
    // list order.
    static QString SubstituiVariavelMensagem(const TListaTexto<TTag>& ListaTags, const QString& mensagemOriginal);
    // The file's size in bytes; -1 when the file is not found.
    static std::int64_t TamanhoArquivoBytes(const QString& arquivo);
    static QString getTamanhoArquivoFormatado(const QString& Caminho);

    // ---- composer ----
    void gerenciarNotificacoes(double idTipoProcesso, const QString& tabela, const TListaEntidades* ListaEntidade,
                               double vCodigoEmpresa, bool vExibiListaAnexos);
    // Adds a copy of the attachment for that recipient (0: every recipient); false with a
    // warning when an attachment of that file name is already listed.
    bool adicionarAnexo(const TAnexo& anexo, double idEntidade);
    void removerAnexo(const QString& arquivo);

    double idProcesso = 0;
    double codigoEmpresa = 0;
    QString vTabela;
    std::unique_ptr<TListaNotificacoes> listaNotificacoes;
    std::unique_ptr<TListaTexto<TAnexo>> listaAnexos;   // keyed by file name
    const TListaEntidades* ListaEntidades = nullptr;    // the caller's; not owned

    plat::ui::ToolButton* btnEnviar;
    plat::ui::Panel* pnlTopo;
    plat::ui::Label* lblRemetente;
    plat::ui::DbLookupCombo* cmbRemetente;
    plat::ui::Label* lblAssunto;
    plat::ui::Edit* edtAssunto;
    plat::ui::Button* btnLocalizarAssunto;
    plat::ui::Label* lblMensagem;
    plat::ui::Memo* meMensagens;
    plat::ui::GroupBox* grpDestinatarios;
    plat::ui::grid::DataGrid* grdDestinatario;
    plat::ui::Button* btnEmailDestinatario;
    plat::ui::Button* b_SelecionarTodos;
    plat::ui::Button* b_DesmarcarTodos;
    plat::ui::Button* b_InverterSelecao;
    plat::ui::Panel* pnlAnexo;
    plat::ui::Label* lblAnexo;
    plat::ui::Button* btnAnexarArquivo;
    plat::ui::Button* btnRemoverAnexo;
    plat::ui::ListView* lvAnexos;
    plat::ui::FileDialogOptions opdCaminhoDocumento;

    plat::db::Query* qryDestinatario;
    plat::db::DataSource* dsDestinatario;
    plat::db::Query* qryRemetente;
    plat::db::DataSource* dsRemetente;
    plat::db::Query* qryEntidade;
    plat::db::Query* qryInserirNotificacoes;
    plat::db::Query* qryInserirAnexoNotificacao;
    plat::db::Query* qryLocalizaEmailEntidade;
    plat::db::Query* qryInserirEmailEntidade;

    // Handlers.
    void FormCreate();
    void FormDestroy();
    void FormShow();
    void btnEnviarClick();
    void btnLocalizarAssuntoClick();
    void btnEmailDestinatarioClick();
    void btnAnexarArquivoClick();
    void btnRemoverAnexoClick();
    void lvAnexosDblClick();
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();

    // The address checks of the composer (public for the callers that check before queuing).
    static bool EmailValido(const QString& email);

private:
    void alimentarGridDestinatario(const TListaEntidades& ListaEntidade);
    void alimentarListaNotificacoes();
    bool validarListaDeEmail(const TListaNotificacoes& pListaNotificacoes);
    void GravaEmailsEntidade(const TListaNotificacoes& pListaNotificacoes);
    bool ExisteDestinatarioSelecionado();
    // Whether the address type belongs to the screen's process (FI for 1, CP for 2).
    bool tipoDoProcesso(const QString& tipoMail) const;
    QString tipoMailProcesso() const;   // FI, CP or PE for storing
    // Sets SELECIONADO of every recipient row through fn(old value).
    void marcaDestinatarios(int (*novo)(int));
    // Stores one request and its attachments in one transaction; false (message shown) on failure.
    bool gravaNotificacao(const TNotificacoes& n);
    void sincronizaRemetente();
};

// FormataTamanhoArquivo: the size for display ("1024 bytes", "1,5 Kb", "2 Mb", "1,25 Gb").
QString FormataTamanhoArquivo(std::int64_t bytes);

// The tag that is replaced by the names of a recipient's attachments.
inline const QString TagListaAnexo = QStringLiteral("<LISTA_ANEXO>");

extern TF_Notify* F_Notify;

} // namespace U_Notify
