/*
 * Lets the user compose an e-mail notification, tick recipients and attach files, and stores the
 * result as rows of a notification queue. A caller prepares the screen with gerenciarNotificacoes,
 * which keeps the process, company and entity list that later steps read. btnEnviarClick then
 * drives the rest: alimentarListaNotificacoes builds one request per ticked recipient,
 * validarListaDeEmail checks them, GravaEmailsEntidade stores new addresses, and notificar writes
 * each request with its attachments in a transaction of its own. The attachment handlers and the
 * request builder share listaAnexos, whose entries are found by file name.
 */
#include "frame/U_Notify.h"

#include <stdexcept>
#include <QBoxLayout>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeWidgetItem>
#include "frame/C_PesquisaGlobal2.h"
#include "frame/U_KALVO.h"
#include "platform/core/Files.h"
#include "platform/core/Formats.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/grid/DataGrid.h"

namespace U_Notify {

using plat::Variant;
using namespace plat::ui;

TF_Notify* F_Notify = nullptr;

// ---- requests ----------------------------------------------------------------------------------

bool TEntidade::adicionarTag(const TTag& tag)
{
    // The tag is filed under the text of its variable, which is also how gravaNotificacao finds
    // the TagListaAnexo entry. No test for an existing tag is made here.
    ListaTags.add(tag.variavel.toString(), tag);
    return true;
}

bool TEntidade::adicionarTag(const Variant& variavel, const Variant& valor) { return adicionarTag(TTag{variavel, valor}); }

// ---- sizes and tags ----------------------------------------------------------------------------

QString FormataTamanhoArquivo(std::int64_t bytes)
{
    const double b = double(bytes);
    // Each limit is exclusive: 1536 bytes give 1.5 Kb, while exactly 1024 bytes fall through to
    // the last line and read 1024 bytes.
    if (bytes > 1073741824) return plat::formatFloat(QStringLiteral("#.##"), b / 1073741824.0) + QStringLiteral(" Gb");
    if (bytes > 1048576) return plat::formatFloat(QStringLiteral("#.##"), b / 1048576.0) + QStringLiteral(" Mb");
    if (bytes > 1024) return plat::formatFloat(QStringLiteral("#.##"), b / 1024.0) + QStringLiteral(" Kb");
    return plat::formatFloat(QStringLiteral("#.##"), b) + QStringLiteral(" bytes");
}

// Returns -1 for a missing path and for a directory, which tells both from an empty file, whose
// size is 0.
std::int64_t TF_Notify::TamanhoArquivoBytes(const QString& arquivo)
{
    const QFileInfo fi(arquivo);
    if (!fi.exists() || !fi.isFile()) return -1;
    return fi.size();
}

// The size is kept in 64 bits: files beyond 2 GB show their real size.
QString TF_Notify::getTamanhoArquivoFormatado(const QString& Caminho)
{
    return FormataTamanhoArquivo(TamanhoArquivoBytes(Caminho));
}

namespace {

// Empty and null both become an empty string, so callers need a single test for a value that is
// not filled in.
QString texto(const Variant& v) { return v.isEmptyOrNull() ? QString() : v.toString(); }

// A value as a number, when it is one (text parsed with the library's settings).
bool comoNumero(const Variant& v, double& n)
{
    // An empty value is refused before the conversion, so n is written only when the result is
    // true; callers must not use it otherwise.
    if (v.isEmptyOrNull()) return false;
    try {
        n = v.toDouble();
        return true;
    } catch (const plat::ConversionError&) {
        return false;
    }
}

// An attachment of entity 0 (or empty, or blank) goes to every recipient; else to its own.
bool anexoAplica(const TAnexo& a, const TEntidade& e)
{
    const QString id = texto(a.idEntidade).trimmed();
    if (id.isEmpty()) return true;
    double n = 0, m = 0;
    const bool numero = comoNumero(a.idEntidade, n);
    if (numero && n == 0) return true;
    // Ids are compared as numbers when both convert, so the text 7 and the number 7.0 meet. If
    // either does not convert, the trimmed texts must be equal.
    if (numero && comoNumero(e.idEntidade, m)) return n == m;
    return id == texto(e.idEntidade).trimmed();
}

void bindNumero(plat::db::Param& p, const Variant& v)
{
    p.setDataType(plat::db::FieldType::Float);
    if (v.isEmptyOrNull()) p.clear();
    else p.setAsFloat(v.toDouble());
}

void bindTexto(plat::db::Param& p, const Variant& v)
{
    // Same order as in bindNumero: type first, then the value, with an empty text cleared instead
    // of sent as an empty string.
    p.setDataType(plat::db::FieldType::String);
    if (v.isEmptyOrNull()) p.clear();
    else p.setAsString(v.toString());
}

plat::db::Query* novaQuery(QObject* owner, const QString& nome, const QStringList& sql)
{
    // Callers pass the screen as owner and do not delete the query themselves. Only the SQL is set
    // here; opening or executing it is left to the methods that bind its parameters.
    auto* q = new plat::db::Query(owner);
    q->setObjectName(nome);
    q->sql.assign(sql);
    return q;
}

Button* novoBotao(QWidget* parent, const QString& nome, const QString& caption, const QString& hint = {})
{
    auto* b = new Button(caption, parent);
    b->setObjectName(nome);
    if (!hint.isEmpty()) b->setToolTip(hint);
    return b;
}

Label* novoRotulo(QWidget* parent, const QString& nome, const QString& caption)
{
    auto* l = new Label(caption, parent);
    l->setObjectName(nome);
    return l;
}

} // namespace

QString TF_Notify::SubstituiVariavelMensagem(const TListaTexto<TTag>& ListaTags, const QString& mensagemOriginal)
{
    QString r = mensagemOriginal;
    // Tags are applied one after another in list order, each over the whole text, so what one
    // tag's value brings in can be matched by a later tag. Case is ignored: with the variable NOME
    // and the value Ana, both NOME and nome become Ana.
    for (const auto& item : ListaTags) {
        const QString variavel = texto(item.objeto.variavel);
        // QString::replace would match an empty search text at every position and insert the value
        // there, so such a tag is skipped.
        if (variavel.isEmpty()) continue;
        r.replace(variavel, texto(item.objeto.valor), Qt::CaseInsensitive);
    }
    return r;
}

// ---- queue -------------------------------------------------------------------------------------

bool TF_Notify::gravaNotificacao(const TNotificacoes& n)
{
    // The request's own copy of the tags: the attachment list belongs to this recipient only.
    TListaTexto<TTag> tags = n.Entidade.ListaTags;
    QStringList nomes;
    // These point into n.ListaAnexos instead of copying it; n is const and outlives this call, so
    // they stay valid until the inserts.
    std::vector<const TAnexo*> anexos;
    for (const auto& item : n.ListaAnexos) {
        if (!anexoAplica(item.objeto, n.Entidade)) continue;
        anexos.push_back(&item.objeto);
        nomes << texto(item.objeto.nomeArquivo);
    }
    // When the request carries this tag, its value becomes the names of this recipient's files,
    // for example a.pdf; b.pdf. It must be set before the texts are substituted below. With no
    // attachment the value is empty and the tag simply disappears from the text.
    const int iTag = tags.indexOf(TagListaAnexo);
    if (iTag >= 0) tags.objeto(iTag).valor = nomes.join(QStringLiteral("; "));

    // A failure of the sequence ends the whole call.
    const double id = U_KALVO::ProximoSequencial(QStringLiteral("KALVO.SQ_NOTIFICACAO"));

    auto avisa = [](const QString& prefixo, const std::exception& e) {
        messageDlg(prefixo + errorText(e), MsgType::Error, Btn::Ok);
    };

    // Files are read first: one that cannot be read stores nothing of this request.
    std::vector<QByteArray> conteudos;
    conteudos.reserve(anexos.size());
    try {
        // conteudos[i] holds the bytes of anexos[i]; the insert loop below relies on both vectors
        // having the same order and length.
        for (const TAnexo* a : anexos) conteudos.push_back(plat::files::readFileToBlob(texto(a->caminhoArquivo)));
    } catch (const plat::SilentAbort&) {
        // A SilentAbort is passed on without a message, here and around the inserts, while other
        // errors are shown and turned into false.
        throw;
    } catch (const std::exception& e) {
        avisa(QStringLiteral("Erro ao gerar Notificação. Erro: "), e);
        return false;
    }

    plat::db::Database* db = plat::db::Database::find(QStringLiteral("Data_Base"));
    // This exception leaves gravaNotificacao instead of becoming false, so it also ends the loop
    // in notificar for the remaining requests; btnEnviarClick shows it.
    if (!db) throw std::runtime_error("Banco de dados \"Data_Base\" não encontrado.");
    // Whatever the session held is committed, as every queue writer of the system does; the
    // request itself then goes in one transaction of its own.
    if (db->inTransaction()) db->commit();

    // Turns true once the main row is inserted, which lets the error text tell a failed
    // notification from a failed attachment.
    bool linha = false;
    db->startTransaction();
    try {
        plat::db::Query& q = *qryInserirNotificacoes;
        q.close();
        // This id, drawn before the transaction began, is bound again for each attachment below
        // and ties those rows to this one.
        bindNumero(q.param(QStringLiteral("ID_NOTIFICACAO")), Variant(id));
        bindNumero(q.param(QStringLiteral("ID_PROCESSO_NOTIFICACAO")), n.idProcesso);
        bindNumero(q.param(QStringLiteral("CODIGO_EMPRESA")), n.codigoEmpresa);
        bindTexto(q.param(QStringLiteral("TIPO")), Variant(QStringLiteral("E")));
        bindTexto(q.param(QStringLiteral("REMETENTE")), n.remetente);
        bindTexto(q.param(QStringLiteral("DESTINATARIO")), n.destinatario);
        bindTexto(q.param(QStringLiteral("TABELA")), n.tabela);
        bindTexto(q.param(QStringLiteral("CHAVE")), n.chave);
        // Message and subject are substituted only on their way into the parameters. The request
        // keeps its raw text, so validarListaDeEmail, which runs earlier, checks the text with the
        // tags still in it.
        bindTexto(q.param(QStringLiteral("MENSAGEM")), Variant(SubstituiVariavelMensagem(tags, texto(n.mensagem))));
        bindTexto(q.param(QStringLiteral("ASSUNTO")), Variant(SubstituiVariavelMensagem(tags, texto(n.assunto))));
        q.execSql();
        linha = true;

        plat::db::Query& qa = *qryInserirAnexoNotificacao;
        for (size_t i = 0; i < anexos.size(); ++i) {
            // One query serves all files, so it is closed and its three parameters are bound anew
            // on each turn.
            qa.close();
            bindNumero(qa.param(QStringLiteral("ID_NOTIFICACAO")), Variant(id));
            qa.param(QStringLiteral("ANEXO")).setAsBlob(conteudos[i]);
            bindTexto(qa.param(QStringLiteral("NOME_ARQUIVO")), anexos[i]->nomeArquivo);
            qa.execSql();
        }
        db->commit();
        return true;
    } catch (const plat::SilentAbort&) {
        db->rollback();
        throw;
    } catch (const std::exception& e) {
        // A rollback that fails as well must not hide the first error, which is the one reported
        // below.
        try {
            db->rollback();
        } catch (const std::exception&) {
        }
        avisa(linha ? QStringLiteral("Erro ao gerar Anexo Notificação. Erro: ")
                    : QStringLiteral("Erro ao gerar Notificação. Erro: "),
              e);
        return false;
    }
}

bool TF_Notify::notificar(const TListaNotificacoes& pListaNotificacoes)
{
    // An empty list counts as a failure. Requests do not depend on one another: of three with the
    // second returning false, the first and third stay stored and the result is false.
    bool todas = !pListaNotificacoes.isEmpty();
    for (const auto& item : pListaNotificacoes)
        if (!gravaNotificacao(item.objeto)) todas = false;
    return todas;
}

// ---- screen ------------------------------------------------------------------------------------

TF_Notify::TF_Notify(QWidget* owner, const QString& name) : TF_Single_Form5(owner, name)
{
    setCaption(QStringLiteral("Notificação"));
    resize(1016, 563 + 40);

    btnEnviar = C_Global_Form::AdicionaBotao(*ToolBar1, C_Global_Form::EstiloBarra::Novo, QStringLiteral("btnEnviar"),
                                             QStringLiteral("&Enviar"), QStringLiteral("Enviar Notificação"));
    // Moved after adding btnEnviar, so that B_Sair stays the last button of the bar.
    C_Global_Form::MoveParaFim(*ToolBar1, B_Sair);

    // Datasets.
    qryDestinatario = novaQuery(this, QStringLiteral("qryDestinatario"),
                                {QStringLiteral("SELECT 0 SELECIONADO,"), QStringLiteral("       ID_ENTIDADE,"),
                                 QStringLiteral("       CODIGO_ENTIDADE CODIGO_CLIENTE,"),
                                 QStringLiteral("       NOME RAZAO_SOCIAL,"), QStringLiteral("       E_MAIL EMAIL"),
                                 QStringLiteral("  FROM KALVO_VEN.ENTIDADE"), QStringLiteral(" WHERE 1 = 2")});
    // WHERE 1 = 2 gives the columns but no rows. alimentarGridDestinatario appends the recipients,
    // and cached updates keep those posts in memory instead of writing them to KALVO_VEN.ENTIDADE.
    qryDestinatario->cachedUpdates = true;
    dsDestinatario = new plat::db::DataSource(this);
    dsDestinatario->setObjectName(QStringLiteral("dsDestinatario"));
    dsDestinatario->setDataSet(qryDestinatario);

    // The process's default sender first (when it has one), then the user's own addresses.
    qryRemetente = novaQuery(
        this, QStringLiteral("qryRemetente"),
        {QStringLiteral("SELECT P.REMETENTE_DEFAULT, 1 ORDEM"), QStringLiteral("  FROM KALVO.PROCESSO_NOTIFICACAO P"),
         QStringLiteral(" WHERE P.ID_PROCESSO_NOTIFICACAO = :ID_PROCESSO"),
         QStringLiteral("   AND P.REMETENTE_DEFAULT IS NOT NULL"), QStringLiteral("UNION"),
         QStringLiteral("SELECT EM.EMAIL REMETENTE_DEFAULT, 2 ORDEM"),
         QStringLiteral("  FROM KALVO_RH.FUNCIONARIO F, KALVO_VEN.ENTIDADE_EMAIL EM"),
         QStringLiteral(" WHERE F.ID_ENTIDADE = EM.ID_ENTIDADE"),
         QStringLiteral("   AND TRIM(F.USERNAME)       = TRIM(:USUARIO)"), QStringLiteral(" ORDER BY 2, 1")});
    // The UNION above takes its column names from the first SELECT, so REMETENTE_DEFAULT holds the
    // address in both parts. ORDER BY 2, 1 sorts by ORDEM before the address, which is what puts
    // the process's sender in the first row.
    dsRemetente = new plat::db::DataSource(this);
    dsRemetente->setObjectName(QStringLiteral("dsRemetente"));
    dsRemetente->setDataSet(qryRemetente);

    // The LEFT JOIN returns one row with a null EMAIL for an entity without addresses, so such an
    // entity still reaches the grid. An address without a type counts as PE.
    qryEntidade = novaQuery(this, QStringLiteral("qryEntidade"),
                            {QStringLiteral("SELECT E.CODIGO_ENTIDADE, E.NOME, EM.EMAIL,"),
                             QStringLiteral("       nvl(em.tipo_mail,'PE')   tipo_mail"),
                             QStringLiteral("  FROM KALVO_VEN.ENTIDADE E"),
                             QStringLiteral("  LEFT JOIN KALVO_VEN.ENTIDADE_EMAIL EM ON EM.ID_ENTIDADE = E.ID_ENTIDADE"),
                             QStringLiteral(" WHERE E.ID_ENTIDADE = :ID_ENTIDADE"),
                             QStringLiteral(" ORDER BY EM.ID_ENTIDADE_EMAIL")});

    // The queue row and its attachments; committed together by notificar.
    qryInserirNotificacoes = novaQuery(
        this, QStringLiteral("qryInserirNotificacoes"),
        {QStringLiteral("INSERT INTO kalvo.notificacao"),
         QStringLiteral("  (id_notificacao, id_processo_notificacao, data_criacao, usuario_criacao, tipo, remetente,"),
         QStringLiteral("   destinatario, assunto, mensagem, enviado, tabela, chave, codigo_empresa)"),
         QStringLiteral("VALUES"),
         QStringLiteral("  (:ID_NOTIFICACAO, :ID_PROCESSO_NOTIFICACAO, sysdate, trim(user), :TIPO, :REMETENTE,"),
         QStringLiteral("   :DESTINATARIO, :ASSUNTO, :MENSAGEM, 0, :TABELA, :CHAVE, :CODIGO_EMPRESA)")});
    // The attachment draws its own id inside the INSERT, while ID_NOTIFICACAO must be the id of
    // the notification row inserted earlier in the same transaction.
    qryInserirAnexoNotificacao = novaQuery(
        this, QStringLiteral("qryInserirAnexoNotificacao"),
        {QStringLiteral("INSERT INTO kalvo.notificacao_anexo (ID_NOTIFICACAO_ANEXO, ID_NOTIFICACAO, ANEXO, NOME_ARQUIVO)"),
         QStringLiteral("VALUES (KALVO.SQ_NOTIFICACAO_ANEXO.NEXTVAL, :ID_NOTIFICACAO, :ANEXO, :NOME_ARQUIVO)")});

    // Both sides are lowered, so an address that differs only in case is found and
    // GravaEmailsEntidade does not insert it again.
    qryLocalizaEmailEntidade = novaQuery(this, QStringLiteral("qryLocalizaEmailEntidade"),
                                         {QStringLiteral("SELECT ID_ENTIDADE_EMAIL"),
                                          QStringLiteral("  FROM KALVO_VEN.ENTIDADE_EMAIL"),
                                          QStringLiteral(" WHERE ID_ENTIDADE = :ID_ENTIDADE"),
                                          QStringLiteral("   AND TIPO_MAIL = :TIPO_MAIL"),
                                          QStringLiteral("   AND LOWER(EMAIL) = LOWER(:EMAIL)")});
    // The block commits by itself, so it has to run outside the transaction that gravaNotificacao
    // opens. An address stored here remains even when queueing fails afterwards.
    qryInserirEmailEntidade = novaQuery(
        this, QStringLiteral("qryInserirEmailEntidade"),
        {QStringLiteral("BEGIN"),
         QStringLiteral("  INSERT INTO KALVO_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL)"),
         QStringLiteral("  VALUES (KALVO_VEN.SQ_ENTIDADE_EMAIL.NEXTVAL, :ID_ENTIDADE, :TIPO_MAIL, LOWER(:EMAIL));"),
         QStringLiteral("  COMMIT;"), QStringLiteral("END;")});

    // Controls.
    QVBoxLayout* tela = C_Global_Form::LayoutTela(*this);
    auto* corpo = new QWidget(this);
    corpo->setObjectName(QStringLiteral("pnlCorpo"));
    auto* col = new QVBoxLayout(corpo);
    tela->addWidget(corpo, 1);

    pnlTopo = new Panel(corpo);
    pnlTopo->setObjectName(QStringLiteral("pnlTopo"));
    auto* topo = new QHBoxLayout(pnlTopo);
    lblRemetente = novoRotulo(pnlTopo, QStringLiteral("lblRemetente"), QStringLiteral("Remetente"));
    cmbRemetente = new DbLookupCombo(pnlTopo);
    cmbRemetente->setObjectName(QStringLiteral("cmbRemetente"));
    cmbRemetente->keyField = QStringLiteral("REMETENTE_DEFAULT");
    cmbRemetente->listField = QStringLiteral("REMETENTE_DEFAULT");
    cmbRemetente->setListSource(dsRemetente);
    topo->addWidget(lblRemetente);
    topo->addWidget(cmbRemetente, 1);
    col->addWidget(pnlTopo);

    auto* linhaAssunto = new QHBoxLayout;
    lblAssunto = novoRotulo(corpo, QStringLiteral("lblAssunto"), QStringLiteral("Assunto"));
    edtAssunto = new Edit(corpo);
    edtAssunto->setObjectName(QStringLiteral("edtAssunto"));
    btnLocalizarAssunto = novoBotao(corpo, QStringLiteral("btnLocalizarAssunto"), QStringLiteral("..."),
                                    QStringLiteral("Selecionar o Assunto"));
    linhaAssunto->addWidget(lblAssunto);
    linhaAssunto->addWidget(edtAssunto, 1);
    linhaAssunto->addWidget(btnLocalizarAssunto);
    col->addLayout(linhaAssunto);

    lblMensagem = novoRotulo(corpo, QStringLiteral("lblMensagem"), QStringLiteral("Mensagem"));
    meMensagens = new Memo(corpo);
    meMensagens->setObjectName(QStringLiteral("meMensagens"));
    meMensagens->setFixedHeight(248);
    col->addWidget(lblMensagem);
    col->addWidget(meMensagens);

    grpDestinatarios = new GroupBox(QStringLiteral("Destinatários"), corpo);
    grpDestinatarios->setObjectName(QStringLiteral("grpDestinatarios"));
    auto* dest = new QHBoxLayout(grpDestinatarios);
    grdDestinatario = new grid::DataGrid(grpDestinatarios);
    grdDestinatario->setObjectName(QStringLiteral("grdDestinatario"));
    grdDestinatario->setDataSource(dsDestinatario);
    {
        grid::Column sel;
        sel.fieldName = QStringLiteral("SELECIONADO");
        sel.caption = QString(" ");
        sel.width = 24;
        sel.checkBox = true;
        // ExisteDestinatarioSelecionado and alimentarListaNotificacoes compare SELECIONADO with 1,
        // and the three selection buttons write 1 and 0, so these two values cannot be changed
        // here alone.
        sel.checkedValue = 1;
        sel.uncheckedValue = 0;
        grdDestinatario->addColumn(sel);
        grid::Column codigo;
        codigo.fieldName = QStringLiteral("CODIGO_CLIENTE");
        codigo.caption = QStringLiteral("Código");
        codigo.width = 70;
        codigo.readOnly = true;
        grdDestinatario->addColumn(codigo);
        grid::Column razao;
        razao.fieldName = QStringLiteral("RAZAO_SOCIAL");
        razao.caption = QStringLiteral("Razão Social");
        razao.width = 350;
        razao.readOnly = true;
        grdDestinatario->addColumn(razao);
        // Unlike the code and the name, this column can be edited. Several addresses in it must be
        // separated by a semicolon, because that is where validarListaDeEmail and
        // GravaEmailsEntidade split the text.
        grid::Column email;
        email.fieldName = QStringLiteral("EMAIL");
        email.caption = QStringLiteral("e-mail");
        email.width = 400;
        email.popupMemo = true;
        grdDestinatario->addColumn(email);
    }
    grdDestinatario->setGroupByBoxVisible(false);
    grdDestinatario->setStyleSheet(QString());   // the screen's own "Default" style
    auto* botoes = new QVBoxLayout;
    btnEmailDestinatario = novoBotao(grpDestinatarios, QStringLiteral("btnEmailDestinatario"), QStringLiteral("e-mail..."),
                                     QStringLiteral("Adicionar e-mail do destinatário"));
    b_SelecionarTodos = novoBotao(grpDestinatarios, QStringLiteral("b_SelecionarTodos"), QStringLiteral("Selecionar Todos"));
    b_DesmarcarTodos = novoBotao(grpDestinatarios, QStringLiteral("b_DesmarcarTodos"), QStringLiteral("Desmarcar Todos"));
    b_InverterSelecao = novoBotao(grpDestinatarios, QStringLiteral("b_InverterSelecao"), QStringLiteral("Inverter Seleção"));
    botoes->addWidget(btnEmailDestinatario);
    botoes->addWidget(b_SelecionarTodos);
    botoes->addWidget(b_DesmarcarTodos);
    botoes->addWidget(b_InverterSelecao);
    botoes->addStretch();
    dest->addWidget(grdDestinatario, 1);
    dest->addLayout(botoes);
    col->addWidget(grpDestinatarios, 1);

    pnlAnexo = new Panel(corpo);
    pnlAnexo->setObjectName(QStringLiteral("pnlAnexo"));
    auto* anexo = new QHBoxLayout(pnlAnexo);
    lblAnexo = novoRotulo(pnlAnexo, QStringLiteral("lblAnexo"), QStringLiteral("Anexo"));
    btnAnexarArquivo = novoBotao(pnlAnexo, QStringLiteral("btnAnexarArquivo"), QStringLiteral("Anexar Arquivo"));
    btnRemoverAnexo = novoBotao(pnlAnexo, QStringLiteral("btnRemoverAnexo"), QStringLiteral("Remover Anexo"));
    lvAnexos = new ListView(pnlAnexo);
    lvAnexos->setObjectName(QStringLiteral("lvAnexos"));
    lvAnexos->setColumns({QStringLiteral("Arquivo"), QStringLiteral("Tamanho")});
    lvAnexos->headerItem()->setTextAlignment(1, Qt::AlignCenter);
    lvAnexos->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvAnexos->setMouseTracking(true);
    // The hand cursor and the underline on hover show that an entry can be opened; the double
    // click handler does it.
    lvAnexos->setCursor(Qt::PointingHandCursor);
    lvAnexos->setStyleSheet(QStringLiteral("QTreeView::item:hover { text-decoration: underline; }"));
    auto* botoesAnexo = new QVBoxLayout;
    botoesAnexo->addWidget(lblAnexo);
    botoesAnexo->addWidget(btnAnexarArquivo);
    botoesAnexo->addWidget(btnRemoverAnexo);
    botoesAnexo->addStretch();
    anexo->addLayout(botoesAnexo);
    anexo->addWidget(lvAnexos, 1);
    col->addWidget(pnlAnexo);

    opdCaminhoDocumento.filter = QStringLiteral("*.*|*.*");

    // Handlers.
    events(btnEnviar).onClick = [this](QWidget*) { btnEnviarClick(); };
    events(btnLocalizarAssunto).onClick = [this](QWidget*) { btnLocalizarAssuntoClick(); };
    events(btnEmailDestinatario).onClick = [this](QWidget*) { btnEmailDestinatarioClick(); };
    events(btnAnexarArquivo).onClick = [this](QWidget*) { btnAnexarArquivoClick(); };
    events(btnRemoverAnexo).onClick = [this](QWidget*) { btnRemoverAnexoClick(); };
    // A plain Qt connection, so the handler is wrapped in runHandler here, as the sender combo's
    // is below.
    connect(lvAnexos, &QTreeWidget::itemDoubleClicked, this, [this] { runHandler(this, [this] { lvAnexosDblClick(); }); });
    events(b_SelecionarTodos).onClick = [this](QWidget*) { b_SelecionarTodosClick(); };
    events(b_DesmarcarTodos).onClick = [this](QWidget*) { b_DesmarcarTodosClick(); };
    events(b_InverterSelecao).onClick = [this](QWidget*) { b_InverterSelecaoClick(); };
    // The chosen sender is the current row of its query.
    connect(cmbRemetente, &QComboBox::currentIndexChanged, this, [this](int i) {
        runHandler(this, [&] {
            // The combo counts from 0 and setRecNo from 1, so entry 0 is record 1. The tests cover
            // index -1 and a change signalled while the query is closed or has fewer rows than the
            // combo.
            if (i >= 0 && qryRemetente->active() && i < qryRemetente->recordCount()) qryRemetente->setRecNo(i + 1);
        });
    });
    onCreate = [this](Form&) { FormCreate(); };
    onShow = [this](Form&) { FormShow(); };
    onDestroy = [this](Form&) { FormDestroy(); };
}

// The destroy handler runs here, while the screen's members still exist (the platform form's
// destructor would call it after they are gone).
TF_Notify::~TF_Notify()
{
    // Cleared first, so that FormDestroy is not run a second time by the base class.
    onDestroy = nullptr;
    runHandler(this, [this] { FormDestroy(); });
}

void TF_Notify::FormCreate()
{
    TF_Single_Form5::FormCreate();
    // The search window is a shared instance, created when none exists yet.
    // btnLocalizarAssuntoClick and btnEmailDestinatarioClick use it without a null test, so this
    // must have run before them.
    if (!C_PesquisaGlobal2::F_PesquisaGlobal2)
        createForm<C_PesquisaGlobal2::TF_PesquisaGlobal2>(C_PesquisaGlobal2::F_PesquisaGlobal2, this);
    // Any list already there is replaced by an empty one, so adicionarAnexo has to be called after
    // this point for its files to be kept.
    listaAnexos = std::make_unique<TListaTexto<TAnexo>>();
}

// From here on listaAnexos is null, one reason the other methods test the pointer before using it.
// A repeated call changes nothing.
void TF_Notify::FormDestroy() { listaAnexos.reset(); }

void TF_Notify::FormShow()
{
    // The view is rebuilt from listaAnexos, so files added through adicionarAnexo before the
    // screen is shown appear in it, and showing the screen again does not double the entries.
    lvAnexos->clear();
    if (!listaAnexos) return;
    for (const auto& item : *listaAnexos)
        lvAnexos->addItem({texto(item.objeto.nomeArquivo), texto(item.objeto.tamanhoArquivo)});
}

bool TF_Notify::tipoDoProcesso(const QString& tipoMail) const
{
    // For a process other than 1 or 2 this is false whatever the type, so
    // alimentarGridDestinatario then leaves EMAIL unset for the user to fill in.
    return (idProcesso == 1 && tipoMail == QLatin1String("FI")) || (idProcesso == 2 && tipoMail == QLatin1String("CP"));
}

QString TF_Notify::tipoMailProcesso() const
{
    // GravaEmailsEntidade looks up and stores addresses under this type. For processes 1 and 2 it
    // has to agree with tipoDoProcesso, or an address stored now would not be filled in next time.
    if (idProcesso == 1) return QStringLiteral("FI");
    if (idProcesso == 2) return QStringLiteral("CP");
    return QStringLiteral("PE");
}

void TF_Notify::gerenciarNotificacoes(double idTipoProcesso, const QString& tabela, const TListaEntidades* ListaEntidade,
                                      double vCodigoEmpresa, bool vExibiListaAnexos)
{
    // Set before anything else, because the sender query and, through tipoDoProcesso, the filling
    // of the grid read idProcesso further down.
    idProcesso = idTipoProcesso;
    vTabela = tabela;
    codigoEmpresa = vCodigoEmpresa;

    pnlAnexo->setVisible(vExibiListaAnexos);
    // With the attachment panel hidden the message box takes up 130 more, 378 instead of the 248
    // set in the constructor.
    meMensagens->setFixedHeight(vExibiListaAnexos ? 248 : 378);

    // Reopening drops the recipients of an earlier call, since the query itself returns no rows.
    qryDestinatario->close();
    qryDestinatario->open();

    qryRemetente->close();
    qryRemetente->param(QStringLiteral("ID_PROCESSO")).setAsFloat(idProcesso);
    qryRemetente->param(QStringLiteral("USUARIO")).setAsString(U_KALVO::UsuarioAtual().trimmed());
    qryRemetente->open();
    // The combo is reloaded once the query has its rows. Index 0 then picks the process's default
    // sender, or the first of the user's addresses if the process has none; with no rows, -1
    // leaves nothing chosen.
    cmbRemetente->reloadList();
    cmbRemetente->setCurrentIndex(qryRemetente->isEmpty() ? -1 : 0);

    if (ListaEntidade) alimentarGridDestinatario(*ListaEntidade);
    // Only the pointer is kept, also when it is null. The caller's list must live until the
    // notifications are sent, because alimentarListaNotificacoes looks each recipient up in it.
    ListaEntidades = ListaEntidade;
}

void TF_Notify::alimentarGridDestinatario(const TListaEntidades& ListaEntidade)
{
    for (const auto& item : ListaEntidade) {
        qryEntidade->close();
        bindNumero(qryEntidade->param(QStringLiteral("ID_ENTIDADE")), item.objeto.idEntidade);
        qryEntidade->open();
        // An id that the entity table does not have is left out of the grid without a message.
        if (qryEntidade->isEmpty()) continue;
        QStringList emails;
        for (qryEntidade->first(); !qryEntidade->eof(); qryEntidade->next()) {
            const QString email = qryEntidade->field(QStringLiteral("EMAIL")).asString().trimmed();
            // In process 1, an entity with addresses a (FI), b (PE) and c (FI) gets a;c in the
            // grid. Without a match EMAIL is not set, yet the recipient is still listed and
            // ticked.
            if (!email.isEmpty() && tipoDoProcesso(qryEntidade->field(QStringLiteral("TIPO_MAIL")).asString()))
                emails << email;
        }
        // The loop ended past the last row, so the cursor goes back before the code and the name
        // are read. Those two are the same in each row of the join.
        qryEntidade->first();
        qryDestinatario->append();
        qryDestinatario->field(QStringLiteral("SELECIONADO")).setAsInteger(1);
        qryDestinatario->field(QStringLiteral("CODIGO_CLIENTE")).setValue(qryEntidade->field(QStringLiteral("CODIGO_ENTIDADE")).value());
        qryDestinatario->field(QStringLiteral("RAZAO_SOCIAL")).setValue(qryEntidade->field(QStringLiteral("NOME")).value());
        // Copied from the caller's entry, since the query does not return it. Its text is later
        // the key for finding that entry in ListaEntidades.
        qryDestinatario->field(QStringLiteral("ID_ENTIDADE")).setValue(item.objeto.idEntidade);
        if (!emails.isEmpty()) qryDestinatario->field(QStringLiteral("EMAIL")).setAsString(emails.join(u';'));
        qryDestinatario->post();
    }
    qryEntidade->close();
    qryDestinatario->first();
}

void TF_Notify::btnLocalizarAssuntoClick()
{
    const QString processo = QString::number(qint64(idProcesso));
    const QString sql = QStringLiteral("SELECT id_auto_texto \"Código\", assunto \"Assunto\", mensagem \"Mensagem\"\n"
                                       "  FROM kalvo.auto_texto\n WHERE id_processo_notificacao = ") + processo;
    const Variant id = C_PesquisaGlobal2::F_PesquisaGlobal2->Open(sql, 1, 2, 3, C_PesquisaGlobal2::pgWordSearch);
    // With nothing chosen, the subject and the message stay as they are.
    if (id.isEmptyOrNull()) return;
    const QString condicao = QStringLiteral("id_processo_notificacao = ") + processo;
    edtAssunto->setText(texto(U_KALVO::BuscaCampo(QStringLiteral("kalvo.auto_texto"), QStringLiteral("assunto"),
                                                  QStringLiteral("id_auto_texto"), condicao, id)));
    // The subject above is replaced, but the message goes in as a further line below what is
    // already there, so choosing two texts keeps both bodies.
    meMensagens->addLine(texto(U_KALVO::BuscaCampo(QStringLiteral("kalvo.auto_texto"), QStringLiteral("mensagem"),
                                                   QStringLiteral("id_auto_texto"), condicao, id)));
}

void TF_Notify::btnEmailDestinatarioClick()
{
    if (!qryDestinatario->active() || qryDestinatario->isEmpty()) return;
    qryDestinatario->checkBrowseMode();
    // The row stays in edit mode while the search is open. The post at the end also runs when
    // nothing was chosen, and EMAIL is then unchanged.
    qryDestinatario->edit();
    const QString t = idProcesso == 1 ? QStringLiteral("FI") : idProcesso == 2 ? QStringLiteral("CP") : QStringLiteral("TODOS");
    const QString codigo = QString::number(qint64(qryDestinatario->field(QStringLiteral("CODIGO_CLIENTE")).asFloat()));
    const QString sql =
        QStringLiteral("SELECT em.email \"Email\",\n"
                       "       DECODE(nvl(em.tipo_mail,'PE'), 'FI', 'Financeiro', 'FA', 'Faturamento', 'CO', 'Comercial',\n"
                       "              'EX', 'Exportação', 'PE', 'Pessoal', 'CP', 'Compras', 'Transferencia de Arquivos') \"Tipo de Email\"\n"
                       "  FROM KALVO_VEN.ENTIDADE_EMAIL em\n"
                       "  JOIN KALVO_VEN.ENTIDADE e ON e.id_entidade = em.id_entidade\n"
                       " WHERE e.codigo_entidade = ") +
        codigo + QStringLiteral("\n   AND nvl(em.tipo_mail,'PE') <> '") + t + QStringLiteral("'");
    const Variant escolhido = C_PesquisaGlobal2::F_PesquisaGlobal2->Open(sql, 1, 2, 3, C_PesquisaGlobal2::pgWordSearch);
    if (!escolhido.isEmptyOrNull()) {
        plat::db::Field& f = qryDestinatario->field(QStringLiteral("EMAIL"));
        const QString atual = f.asString();
        // The first address stands alone and a later one is joined with a semicolon: b chosen
        // while the field holds a gives a;b.
        f.setAsString(atual.trimmed().isEmpty() ? escolhido.toString() : atual + u';' + escolhido.toString());
    }
    qryDestinatario->post();
}

// Runs novo over the tick of each recipient, passing a null as 0, and returns to the row the user
// was on. The three buttons differ only in novo, which is a plain function pointer, so the lambdas
// they pass cannot capture anything.
void TF_Notify::marcaDestinatarios(int (*novo)(int))
{
    if (!qryDestinatario->active()) return;
    qryDestinatario->checkBrowseMode();
    const plat::db::Bookmark b = qryDestinatario->bookmark();
    // Needs a matching enableControls on both ways out, hence the catch below that enables the
    // controls and rethrows.
    qryDestinatario->disableControls();
    try {
        for (qryDestinatario->first(); !qryDestinatario->eof(); qryDestinatario->next()) {
            plat::db::Field& f = qryDestinatario->field(QStringLiteral("SELECIONADO"));
            const int v = novo(f.isNull() ? 0 : f.asInteger());
            if (v == f.asInteger() && !f.isNull()) continue;
            qryDestinatario->edit();
            f.setAsInteger(v);
            qryDestinatario->post();
        }
        if (qryDestinatario->bookmarkValid(b)) qryDestinatario->gotoBookmark(b);
    } catch (...) {
        qryDestinatario->enableControls();
        throw;
    }
    qryDestinatario->enableControls();
}

// The first two change just one value, 0 to 1 or 1 to 0, and pass others through; the third turns
// whatever is not 0 into 0.
void TF_Notify::b_SelecionarTodosClick() { marcaDestinatarios([](int v) { return v == 0 ? 1 : v; }); }
void TF_Notify::b_DesmarcarTodosClick() { marcaDestinatarios([](int v) { return v == 1 ? 0 : v; }); }
void TF_Notify::b_InverterSelecaoClick() { marcaDestinatarios([](int v) { return v != 0 ? 0 : 1; }); }

bool TF_Notify::adicionarAnexo(const TAnexo& anexo, double idEntidade)
{
    if (!listaAnexos) listaAnexos = std::make_unique<TListaTexto<TAnexo>>();
    const QString nome = texto(anexo.nomeArquivo);
    // The key is the attachment's name, which for files chosen on the screen has no folder. Two
    // files named a.pdf from different folders therefore count as the same attachment.
    if (listaAnexos->indexOf(nome) >= 0) {
        messageDlg(QStringLiteral("ATENÇÃO: O Arquivo \" ") + nome + QStringLiteral("\" já foi anexado. Por favor verifique."),
                   MsgType::Warning, Btn::Ok);
        return false;
    }
    TAnexo copia = anexo;
    // The argument decides, whatever entity the given attachment held: 0 lets anexoAplica hand the
    // file to all recipients, another id just to that one. The change is made on a copy, so the
    // caller's object is untouched.
    copia.idEntidade = idEntidade;
    listaAnexos->add(nome, copia);
    return true;
}

void TF_Notify::removerAnexo(const QString& arquivo)
{
    if (!listaAnexos) return;
    // arquivo is the name used as key by adicionarAnexo, not the path. A name that is not in the
    // list is ignored.
    const int i = listaAnexos->indexOf(arquivo);
    if (i >= 0) listaAnexos->removeAt(i);
}

void TF_Notify::btnAnexarArquivoClick()
{
    const QString caminho = openFileDialog(opdCaminhoDocumento);
    // Ends here for an empty path and for a directory, so only a file that exists is measured and
    // attached.
    if (caminho.isEmpty() || !QFileInfo(caminho).isFile()) return;
    const QFileInfo fi(caminho);
    TAnexo anexo;
    anexo.nomeArquivo = fi.fileName();
    anexo.caminhoArquivo = fi.absoluteFilePath();
    anexo.tamanhoArquivo = getTamanhoArquivoFormatado(caminho);
    // The entry is shown only when adicionarAnexo accepted it, which keeps lvAnexos and
    // listaAnexos in step. The remove and double click handlers go from one to the other by the
    // name in column 0.
    if (adicionarAnexo(anexo, 0)) lvAnexos->addItem({fi.fileName(), texto(anexo.tamanhoArquivo)});
}

void TF_Notify::btnRemoverAnexoClick()
{
    QTreeWidgetItem* item = lvAnexos->currentItem();
    if (!item || !item->isSelected()) return;
    // Copied before the delete, which takes the item out of the tree and its text with it;
    // removerAnexo still needs the name.
    const QString nome = item->text(0);
    delete item;
    removerAnexo(nome);
}

void TF_Notify::lvAnexosDblClick()
{
    QTreeWidgetItem* item = lvAnexos->currentItem();
    if (!item || !item->isSelected() || !listaAnexos) return;
    const int i = listaAnexos->indexOf(item->text(0));
    if (i < 0) return;
    // The path has to come from listaAnexos, as the tree holds just the name and the size. An
    // entry without a path is not opened.
    const QString caminho = texto(listaAnexos->objeto(i).caminhoArquivo).trimmed();
    if (!caminho.isEmpty()) plat::files::openWithDesktop(caminho);
}

bool TF_Notify::ExisteDestinatarioSelecionado()
{
    if (!qryDestinatario->active()) return false;
    const plat::db::Field* f = qryDestinatario->findField(QStringLiteral("SELECIONADO"));
    if (!f) return false;
    // The rows are read through valueAt by index, without the first and next calls used elsewhere,
    // so this check does not walk the cursor away from the user's row.
    for (int row = 0; row < qryDestinatario->recordCount(); ++row) {
        const Variant v = qryDestinatario->valueAt(row, f->index());
        if (!v.isEmptyOrNull() && v.toInt() == 1) return true;
    }
    return false;
}

void TF_Notify::sincronizaRemetente()
{
    const int i = cmbRemetente->currentIndex();
    // Does the same as the combo's change handler, so that the row read right afterwards for the
    // sender matches what the combo shows. With no entry chosen the query stays where it is.
    if (i >= 0 && qryRemetente->active() && i < qryRemetente->recordCount()) qryRemetente->setRecNo(i + 1);
}

// Adds one request for each ticked recipient to listaNotificacoes, which the caller must have
// created and which is not emptied here. Subject, message, sender and company are the same in all
// of them; address, key, name and entity come from the row.
void TF_Notify::alimentarListaNotificacoes()
{
    sincronizaRemetente();
    // Without a sender row this stays an empty Variant, which validarListaDeEmail later refuses.
    const Variant remetente = qryRemetente->active() && !qryRemetente->isEmpty()
                                  ? qryRemetente->field(QStringLiteral("REMETENTE_DEFAULT")).value()
                                  : Variant();
    for (qryDestinatario->first(); !qryDestinatario->eof(); qryDestinatario->next()) {
        const plat::db::Field& sel = qryDestinatario->field(QStringLiteral("SELECIONADO"));
        if (sel.isNull() || sel.asInteger() != 1) continue;
        TNotificacoes n;
        n.assunto = edtAssunto->text();
        n.mensagem = meMensagens->toPlainText();
        n.remetente = remetente;
        n.destinatario = qryDestinatario->field(QStringLiteral("EMAIL")).asString();
        n.tabela = vTabela;
        n.chave = qryDestinatario->field(QStringLiteral("ID_ENTIDADE")).value();
        n.nome = qryDestinatario->field(QStringLiteral("RAZAO_SOCIAL")).value();
        n.idProcesso = idProcesso;
        n.codigoEmpresa = codigoEmpresa;
        // Each request receives the whole attachment list; gravaNotificacao picks out the files
        // that apply to its recipient.
        if (listaAnexos)
            for (const auto& a : *listaAnexos) n.ListaAnexos.add(a.texto, a.objeto);
        const QString id = qryDestinatario->field(QStringLiteral("ID_ENTIDADE")).asString();
        if (ListaEntidades) {
            // The caller's entry is what brings the tags along. An id that is not in the list ends
            // the building with an exception, which btnEnviarClick reports before it drops the
            // requests gathered so far.
            const int i = ListaEntidades->indexOf(id);
            if (i < 0) throw std::out_of_range(("List index out of bounds (" + QString::number(i) + ")").toStdString());
            n.Entidade = ListaEntidades->objeto(i);
        } else {
            // Without a caller's list there are no tags, but the id is still needed for
            // anexoAplica to match attachments.
            n.Entidade.idEntidade = n.chave;
        }
        // Taken out before the call, because inside it nothing would guarantee that the key is
        // read before n is moved from.
        const QString chave = texto(n.chave);
        listaNotificacoes->add(chave, std::move(n));
    }
    qryDestinatario->first();
}

bool TF_Notify::EmailValido(const QString& email)
{
    static const QString proibidos =
        QStringLiteral("àâêôûãõáéíóúçüñýÀÂÊÔÛÃÕÁÉÍÓÚÇÜÑÝ*;:/\\|#$%&*§!()][{}<>˜ˆ´ªº+¹²³");
    // Seven characters fail and eight pass this test.
    if (email.length() <= 7) return false;
    if (email.count(u'@') != 1) return false;
    if (!email.contains(u'.')) return false;
    auto ponta = [](QChar c) { return c == u'.' || c == u'@'; };
    // With neither end a dot or an @, the positions just before and after the @ exist, so the two
    // at calls below stay in range.
    if (ponta(email.front()) || ponta(email.back())) return false;
    const int at = email.indexOf(u'@');
    if (email.at(at - 1) == u'.' || email.at(at + 1) == u'.') return false;
    for (const QChar c : email)
        if (proibidos.contains(c)) return false;
    return true;
}

bool TF_Notify::validarListaDeEmail(const TListaNotificacoes& pListaNotificacoes)
{
    // Stops at the first request that fails and shows one message, ending in that recipient's key
    // and name. A true result means that each request has a message, a sender, a subject and only
    // accepted addresses.
    for (const auto& item : pListaNotificacoes) {
        const TNotificacoes& n = item.objeto;
        const QString fim = texto(n.chave) + QStringLiteral(" - ") + texto(n.nome) + QStringLiteral("!");
        auto falha = [&](const QString& msg) {
            messageDlg(msg + fim, MsgType::Warning, Btn::Ok);
            return false;
        };
        if (texto(n.mensagem).trimmed().isEmpty())
            return falha(QStringLiteral("É Necessário Informar uma Mensagem para a Entidade: "));
        if (texto(n.remetente).trimmed().isEmpty())
            return falha(QStringLiteral("É Necessário Informar o Remetente para a Entidade: "));
        if (texto(n.assunto).trimmed().isEmpty())
            return falha(QStringLiteral("É Necessário Informar o Assunto para a Entidade: "));
        const QString destinatario = texto(n.destinatario);
        if (destinatario.trimmed().isEmpty())
            return falha(QStringLiteral("É Necessário informar o Email para a Entidade: "));
        // Every part, also the empty one after a final ";", must be an address.
        for (const QString& parte : destinatario.split(u';'))
            if (!EmailValido(parte)) return falha(QStringLiteral("Email Inválido para a Entidade: "));
    }
    return true;
}

// Stores the addresses typed or chosen on the screen that the entity does not have yet under the
// process's type. The same address under another type does not count as present, because the
// lookup also compares TIPO_MAIL.
void TF_Notify::GravaEmailsEntidade(const TListaNotificacoes& pListaNotificacoes)
{
    const QString tipo = tipoMailProcesso();
    for (const auto& item : pListaNotificacoes) {
        QString lista = texto(item.objeto.destinatario).trimmed();
        // Line breaks inside the text would otherwise become part of an address; trim below
        // removes them only at its ends.
        lista.remove(u'\r');
        lista.remove(u'\n');
        for (const QString& parte : lista.split(u';')) {
            const QString email = parte.trimmed();
            if (email.isEmpty()) continue;
            qryLocalizaEmailEntidade->close();
            bindNumero(qryLocalizaEmailEntidade->param(QStringLiteral("ID_ENTIDADE")), item.objeto.chave);
            qryLocalizaEmailEntidade->param(QStringLiteral("TIPO_MAIL")).setAsString(tipo);
            qryLocalizaEmailEntidade->param(QStringLiteral("EMAIL")).setAsString(email);
            qryLocalizaEmailEntidade->open();
            const bool existe = !qryLocalizaEmailEntidade->isEmpty();
            // Closed as soon as the answer is taken, so the next address starts with new
            // parameters and a new result.
            qryLocalizaEmailEntidade->close();
            if (existe) continue;
            try {
                bindNumero(qryInserirEmailEntidade->param(QStringLiteral("ID_ENTIDADE")), item.objeto.chave);
                qryInserirEmailEntidade->param(QStringLiteral("TIPO_MAIL")).setAsString(tipo);
                qryInserirEmailEntidade->param(QStringLiteral("EMAIL")).setAsString(email);
                qryInserirEmailEntidade->execSql();
            } catch (const plat::SilentAbort&) {
                throw;
            } catch (const std::exception&) {
                // An address that cannot be stored does not stop the notification.
            }
        }
    }
}

void TF_Notify::btnEnviarClick()
{
    if (messageDlg(QStringLiteral("Deseja Enviar as Notificações?"), MsgType::Confirmation, Btn::YesNo) != Result::Yes)
        return;
    // Comes before the checks, because they read the ticks and addresses from the data set and not
    // from the grid's editor.
    qryDestinatario->checkBrowseMode();
    if (!ExisteDestinatarioSelecionado()) {
        messageDlg(QStringLiteral("ATENÇÃO! Não existe(m) destinatário(s) selecionado(s). Por favor verifique."),
                   MsgType::Warning, Btn::Ok);
        return;
    }
    try {
        // The list is a member, so it is reset on each way out below. Left filled, it would make
        // the next attempt add the same recipients on top of the old requests.
        if (!listaNotificacoes) listaNotificacoes = std::make_unique<TListaNotificacoes>();
        alimentarListaNotificacoes();
        // A failed validation keeps the screen open with what the user composed.
        if (!validarListaDeEmail(*listaNotificacoes)) {
            listaNotificacoes.reset();
            return;
        }
        // Runs once all requests are valid, so a refused one leaves no addresses behind, and
        // before notificar, whose transactions must not meet the COMMIT inside the insert block.
        GravaEmailsEntidade(*listaNotificacoes);
        // Only complete success is announced here. Where notificar returns false for a request,
        // gravaNotificacao has already shown why, and the screen goes on to B_Sair in both cases.
        if (notificar(*listaNotificacoes))
            messageDlg(QStringLiteral("Notificações Geradas com Sucesso!"), MsgType::Warning, Btn::Ok);
    } catch (const plat::SilentAbort&) {
        listaNotificacoes.reset();
        throw;
    } catch (const std::exception& e) {
        messageDlg(QStringLiteral("Erro: ") + errorText(e), MsgType::Warning, Btn::Ok);
        listaNotificacoes.reset();
        return;
    }
    listaNotificacoes.reset();
    // Pressed last, when the requests are gone and nothing more of the screen is used in this
    // method.
    B_Sair->click();
}

} // namespace U_Notify
