#include "fiscal_dialogs/U_ImprimeDocumento.h"

#include <cmath>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "frame/C_Global_Form.h"
#include "frame/C_PesquisaGlobal5.h"
#include "frame/ScreenRegistry.h"
#include "frame/U_KALVO.h"
#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Form.h"

namespace U_ImprimeDocumento {

using namespace plat::ui;
using plat::Variant;
using plat::db::Query;
using U_ImprimeDocumentoMotor::kAdvertencia;

TF_ImprimeDocumento* F_ImprimeDocumento = nullptr;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// The tables and the condition of the user's models.
const char* const kTabelasModelo =
    "KALVO.MODELO_DOCUMENTO MODELO, KALVO.GRUPO_DOCUMENTO_PASTA PASTA, KALVO.GRUPO_DOCUMENTO_USUARIO GRUPO";
const char* const kCondicaoModelo =
    "MODELO.ID_GRUPO_DOCUMENTO_PASTA = PASTA.ID_GRUPO_DOCUMENTO_PASTA AND PASTA.ID_GRUPO_DOCUMENTO = GRUPO.ID_GRUPO_DOCUMENTO "
    "AND GRUPO.USUARIO LIKE TRIM(USER)";

QString textoDe(QWidget* w)
{
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return m->toPlainText();
    if (auto* d = qobject_cast<QDateEdit*>(w)) return d->text();
    return {};
}

C_PesquisaGlobal5::TF_PesquisaGlobal5& pesquisa()
{
    if (!C_PesquisaGlobal5::F_PesquisaGlobal5) createForm(C_PesquisaGlobal5::F_PesquisaGlobal5);
    return *C_PesquisaGlobal5::F_PesquisaGlobal5;
}

} // namespace

TF_ImprimeDocumento::TF_ImprimeDocumento(QWidget* owner, const QString& name)
    : TF_Print_Form5(owner, name), Motor(*this, U_ImprimeDocumentoMotor::TConfiguracao::TelaModelo)
{
    setCaption(u("Impressão de Documentos"));
    auto* topo = new QWidget(this);
    auto* h = new QHBoxLayout(topo);
    h->setContentsMargins(4, 4, 4, 4);
    Label1 = new Label(QStringLiteral("Documento"), topo);
    Label1->setObjectName(QStringLiteral("Label1"));
    edtDocumento = new Edit(topo);
    edtDocumento->setObjectName(QStringLiteral("edtDocumento"));
    edtDocumento->setFixedWidth(80);
    btnDocumento = new ToolButton(QString(), topo);
    btnDocumento->setObjectName(QStringLiteral("btnDocumento"));
    btnDocumento->setAutoRaise(true);
    btnDocumento->setText(QStringLiteral("..."));
    lblDocumento = new Label(u("<Nenhum>"), topo);
    lblDocumento->setObjectName(QStringLiteral("lblDocumento"));
    lblDocumento->setStyleSheet(QStringLiteral("color: navy; font-weight: bold;"));
    lblDocumento->setTextFormat(Qt::PlainText);
    h->addWidget(Label1);
    h->addWidget(edtDocumento);
    h->addWidget(btnDocumento);
    h->addWidget(lblDocumento, 1);
    gbParametros = new GroupBox(u("Parâmetros"), this);
    gbParametros->setObjectName(QStringLiteral("gbParametros"));
    gbParametros->setFocusPolicy(Qt::TabFocus);
    gbParametros->setFixedHeight(25);
    QVBoxLayout* tela = C_Global_Form::LayoutTela(*this);
    tela->addWidget(topo);
    tela->addStretch(1);
    tela->addWidget(gbParametros);

    qryParametros = new Query(this);
    qryParametros->setObjectName(QStringLiteral("qryParametros"));
    qryParametros->sql.assign({QStringLiteral("SELECT MODELO_DOCUMENTO.TIPO TIPO_MODELO, MODELO_DOCUMENTO_PARAMETRO.*"),
                               QStringLiteral("  FROM KALVO.MODELO_DOCUMENTO_PARAMETRO, KALVO.MODELO_DOCUMENTO"),
                               QStringLiteral(" WHERE MODELO_DOCUMENTO_PARAMETRO.ID_MODELO_DOCUMENTO = :ID_MODELO_DOCUMENTO"),
                               QStringLiteral("   AND MODELO_DOCUMENTO.ID_MODELO_DOCUMENTO = MODELO_DOCUMENTO_PARAMETRO.ID_MODELO_DOCUMENTO"),
                               QStringLiteral("   AND NVL(MODELO_DOCUMENTO_PARAMETRO.PARAMETRO_INTERNO, 0) = 0"),
                               QStringLiteral(" ORDER BY MODELO_DOCUMENTO_PARAMETRO.ORDEM")});
    Q_Reports = new Query(this);
    Q_Reports->setObjectName(QStringLiteral("Q_Reports"));
    Q_Reports->sql.assign({QStringLiteral("SELECT * FROM KALVO.MODELO_DOCUMENTO WHERE ID_MODELO_DOCUMENTO = :ID_MODELO_DOCUMENTO")});

    Motor.Modelo = Q_Reports;
    Motor.Painel = gbParametros;
    Motor.B_Visualiza = B_Visualiza;
    Motor.B_Imprime = B_Imprime;
    Motor.PrintDialog1 = &PrintDialog1;

    events(edtDocumento).onEnter = [this](QWidget*) { NovoDocumento.clear(); };
    events(edtDocumento).onChange = [this](QWidget*) { NovoDocumento = edtDocumento->text(); };
    events(edtDocumento).onExit = [this](QWidget*) { edtDocumentoExit(); };
    events(edtDocumento).onKeyDown = [this](QWidget*, int& key, Qt::KeyboardModifiers m) { edtDocumentoKeyDown(key, m); };
    events(btnDocumento).onClick = [this](QWidget*) { btnDocumentoClick(); };
    events(gbParametros).onEnter = [this](QWidget*) { gbParametrosEnter(); };
    auto fechar = onClose;
    onClose = [this, fechar](Form& f, CloseAction& a) {
        if (fechar) fechar(f, a);
        FormClose();
    };
    resize(560, alturaBase_);
}

TF_ImprimeDocumento::~TF_ImprimeDocumento()
{
    if (F_ImprimeDocumento == this) F_ImprimeDocumento = nullptr;
}

double TF_ImprimeDocumento::codigo() const
{
    bool ok = false;
    const double v = AntigoDocumento.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

void TF_ImprimeDocumento::edtDocumentoKeyDown(int& key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter) edtDocumentoExit();
}

void TF_ImprimeDocumento::edtDocumentoExit() { escolheModelo(); }

bool TF_ImprimeDocumento::escolheModelo()
{
    NovoDocumento = edtDocumento->text();
    if (NovoDocumento == AntigoDocumento) return !AntigoDocumento.trimmed().isEmpty();
    Motor.DestroiQuerys(codigo());
    Motor.FinalizaOffice();
    AntigoDocumento = NovoDocumento;
    LimpaParametros();
    if (NovoDocumento.trimmed().isEmpty()) {
        lblDocumento->setText(u("<Nenhum>"));
        return false;
    }
    // A code that is not a number names no model (the key is a number).
    bool numero = false;
    NovoDocumento.trimmed().toDouble(&numero);
    const Variant descricao = !numero ? Variant() : U_KALVO::BuscaCampo(QString::fromLatin1(kTabelasModelo), QStringLiteral("MODELO.DESCRICAO"),
                                                  QStringLiteral("MODELO.ID_MODELO_DOCUMENTO"), QString::fromLatin1(kCondicaoModelo),
                                                  Variant(NovoDocumento.trimmed()));
    if (descricao.isEmptyOrNull()) {
        lblDocumento->setText(u("<Nenhum>"));
        messageDlg(u("Atenção! Documento não localizado. Por favor verifique."), MsgType::Warning);
        return false;
    }
    lblDocumento->setText(descricao.toString());
    CriaParametros(codigo());
    return true;
}

void TF_ImprimeDocumento::btnDocumentoClick()
{
    edtDocumento->setFocus();
    const Variant id = pesquisa().Open(QStringLiteral("SELECT MODELO.ID_MODELO_DOCUMENTO \"Código\", MODELO.DESCRICAO \"Descrição\" FROM ") +
                                           QString::fromLatin1(kTabelasModelo) + QStringLiteral(" WHERE ") +
                                           QString::fromLatin1(kCondicaoModelo),
                                       1, 1, 2, C_PesquisaGlobal5::pgWordSearch, QString());
    if (id.isEmptyOrNull()) return;
    edtDocumento->setText(QString::number(id.toDouble(), 'f', 0));
    edtDocumentoExit();
}

void TF_ImprimeDocumento::gbParametrosEnter()
{
    if (focusWidget() == gbParametros) focusNextChild();
}

void TF_ImprimeDocumento::LimpaParametros()
{
    for (QWidget* w : gbParametros->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete w;
    gbParametros->setFixedHeight(25);
    resize(width(), alturaBase_);
}

void TF_ImprimeDocumento::CriaParametros(double id)
{
    qryParametros->close();
    qryParametros->param(QStringLiteral("ID_MODELO_DOCUMENTO")).setValue(Variant(id));
    qryParametros->open();
    if (qryParametros->isEmpty()) return;
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const int limite = (s ? s->availableGeometry().height() : 768) - 70;
    int altura = height();
    auto cresce = [&](int d) {
        gbParametros->setFixedHeight(gbParametros->height() + d);
        if (altura + d <= limite) {
            altura += d;
            resize(width(), altura);
        }
    };
    int t = 0;
    for (qryParametros->first(); !qryParametros->eof(); qryParametros->next()) {
        const QString nome = qryParametros->field(QStringLiteral("NOME")).asString().trimmed();
        const QString tipo = qryParametros->field(QStringLiteral("TIPO")).asString().toUpper();
        const int tamanho = qryParametros->field(QStringLiteral("TAMANHO")).asString().toInt();
        const int ordem = qryParametros->field(QStringLiteral("ORDEM")).asString().toInt();
        const bool comPesquisa = qryParametros->field(QStringLiteral("PESQUISA_DESCRICAO")).asString() == u"1";
        cresce(25);
        auto* rotulo = new Label(qryParametros->field(QStringLiteral("LABEL")).asString(), gbParametros);
        rotulo->setObjectName(QStringLiteral("lbl") + nome);
        rotulo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        rotulo->setGeometry(2, t + 28, 100, 17);
        QWidget* valor = nullptr;
        bool lista = false;
        if (tipo == u"CARACTER" || tipo == u("NUMÉRICO")) {
            auto* e = new Edit(gbParametros);
            e->setText(qryParametros->field(QStringLiteral("VALOR_DEFAULT")).asString());
            valor = e;
        } else if (tipo == u"DATA") {
            auto* d = new QDateEdit(QDate::currentDate(), gbParametros);
            d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
            valor = d;
        } else if (tipo == u"LISTA DE VALORES") {
            auto* m = new Memo(gbParametros);
            m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            m->setToolTip(u("Pressione Ctrl+ENTER para adicionar itens"));
            valor = m;
            lista = true;
        }
        if (valor) {
            valor->setObjectName(nome);
            valor->setProperty("kalvo_tag", ordem);
            valor->setGeometry(104, t + 25, tamanho, lista ? 50 : 21);
            valor->show();
        }
        rotulo->show();
        if (lista) cresce(28);
        if (comPesquisa) {
            const int x = 104 + (valor ? tamanho : 0);
            auto* b = new ToolButton(QStringLiteral("..."), gbParametros);
            b->setObjectName(QStringLiteral("psq") + nome);
            b->setAutoRaise(true);
            b->setGeometry(x + 2, lista ? t + 50 : t + 25, 23, 22);
            b->show();
            if (lista) {
                events(b).onClick = [this](QWidget* s) { PesquisaLista(s); };
            } else {
                events(b).onClick = [this](QWidget* s) { PesquisaParametro(s); };
                if (qobject_cast<QLineEdit*>(valor)) {
                    auto* d = new Label(QString(), gbParametros);
                    d->setObjectName(QStringLiteral("lblPsq") + nome);
                    d->setStyleSheet(QStringLiteral("color: navy; font-weight: bold;"));
                    d->setTextFormat(Qt::PlainText);
                    d->setGeometry(x + 27, t + 28, 300, 17);
                    d->show();
                    events(valor).onExit = [this](QWidget* s) { DescricaoParametro(s); };
                }
            }
            if (valor)
                events(valor).onKeyDown = [b](QWidget*, int& key, Qt::KeyboardModifiers) {
                    if (key == Qt::Key_F3) b->click();
                };
        }
        t += lista ? 50 : 25;
    }
}

QString TF_ImprimeDocumento::BuscaComandoPesquisa(int id, const QString& nome)
{
    Query q;
    q.sql.assign({QStringLiteral("SELECT Q.COMANDO_SQL FROM KALVO.MODELO_DOCUMENTO_QUERY Q, KALVO.MODELO_DOCUMENTO_PARAMETRO P"),
                  QStringLiteral(" WHERE Q.ID_MODELO_DOCUMENTO_QUERY = P.ID_MODELO_DOCUMENTO_QUERY"),
                  QStringLiteral("   AND upper(P.NOME) = upper(:NOME) AND P.ID_MODELO_DOCUMENTO = :ID_MODELO_DOCUMENTO")});
    q.param(QStringLiteral("NOME")).setValue(Variant(nome));
    q.param(QStringLiteral("ID_MODELO_DOCUMENTO")).setValue(Variant(id));
    q.open();
    if (q.isEmpty()) return {};
    return U_ImprimeDocumentoMotor::ConsultaUnica(q.field(0).asString(), nome);
}

// The search SQL's ":name" values from the panel, bound (never written into the text): an
// edit's text, a list's first line, a date edit's date. Each list also refills its IN-list key.
void TF_ImprimeDocumento::bindPesquisa(plat::db::Params& params)
{
    U_ImprimeDocumentoMotor::PreencheListas(gbParametros);
    for (QWidget* w : gbParametros->findChildren<QWidget*>()) {
        if (w->objectName().isEmpty()) continue;
        Variant v;
        if (auto* d = qobject_cast<QDateEdit*>(w)) v = Variant(plat::DateTime::fromQt(QDateTime(d->date(), QTime(0, 0))));
        else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) v = Variant(m->toPlainText().split(u'\n').value(0).remove(u'\r'));
        else if (auto* e = qobject_cast<QLineEdit*>(w)) v = Variant(e->text());
        else continue;
        plat::db::Param* p = params.find(w->objectName());
        if (!p) p = &params.add(w->objectName());
        p->setValue(v);
    }
}

void TF_ImprimeDocumento::PesquisaParametro(QWidget* botao)
{
    const QString nome = botao->objectName().mid(3);
    QWidget* controle = gbParametros->findChild<QWidget*>(nome);
    const QString sql = BuscaComandoPesquisa(int(codigo()), nome);
    auto& p = pesquisa();
    bindPesquisa(p.Query->params);
    const Variant v = p.Open(sql, 1, 1, 2, C_PesquisaGlobal5::pgWordSearch, QString());
    p.Query->params.clear();
    if (!v.isEmptyOrNull() && controle) {
        if (auto* e = qobject_cast<QLineEdit*>(controle)) {
            e->setText(v.toString());
            DescricaoParametro(e);
        } else if (auto* d = qobject_cast<QDateEdit*>(controle)) {
            const QDate data = QDate::fromString(v.toString().left(10), QStringLiteral("dd/MM/yyyy"));
            if (data.isValid()) d->setDate(data);
        }
    }
    if (controle) controle->setFocus();
}

void TF_ImprimeDocumento::PesquisaLista(QWidget* botao)
{
    const QString nome = botao->objectName().mid(3);
    auto* memo = gbParametros->findChild<QPlainTextEdit*>(nome);
    const QString sql = BuscaComandoPesquisa(int(codigo()), nome);
    auto& p = pesquisa();
    bindPesquisa(p.Query->params);
    const Variant v = p.Open(sql, 1, 2, 3, C_PesquisaGlobal5::pgWordSearch, QString());
    p.Query->params.clear();
    if (!v.isEmptyOrNull() && memo) memo->appendPlainText(v.toString());
    if (memo) memo->setFocus();
}

void TF_ImprimeDocumento::DescricaoParametro(QWidget* edit)
{
    auto* e = qobject_cast<QLineEdit*>(edit);
    auto* rotulo = gbParametros->findChild<QLabel*>(QStringLiteral("lblPsq") + edit->objectName());
    if (!e || !rotulo) return;
    if (e->text().isEmpty()) {
        rotulo->clear();
        return;
    }
    const QString sql = BuscaComandoPesquisa(int(codigo()), edit->objectName());
    Query q;
    q.sql.setText(sql);
    bindPesquisa(q.params);
    q.open();
    QString descricao;
    if (!q.isEmpty() && q.fieldCount() > 0) {
        const QString coluna = q.field(0).fieldName();
        q.close();
        // The typed code is bound: a quote in it is a character of the code, nothing more.
        Query d;
        d.sql.assign({QStringLiteral("SELECT * FROM ("), sql,
                      QStringLiteral(") WHERE to_char(\"") + QString(coluna).remove(u'"') + QStringLiteral("\") = :KALVO_CODIGO_DIGITADO")});
        bindPesquisa(d.params);
        d.param(QStringLiteral("KALVO_CODIGO_DIGITADO")).setAsString(e->text());
        d.open();
        if (!d.isEmpty() && d.fieldCount() > 1) descricao = d.field(1).asString();
    }
    rotulo->setText(descricao);
}

void TF_ImprimeDocumento::B_VisualizaClick() { executa(B_Visualiza); }
void TF_ImprimeDocumento::B_ImprimeClick() { executa(B_Imprime); }

void TF_ImprimeDocumento::executa(QObject* botao)
{
    if (edtDocumento->text().trimmed().isEmpty()) {
        messageBox(u("Informe um modelo antes !!!"), u(kAdvertencia), Btn::Ok, MsgType::Warning);
        return;
    }
    roda(botao, botao == B_Visualiza);
}

void TF_ImprimeDocumento::roda(QObject* botao, bool visualizar)
{
    const double id = codigo();
    try {
        Q_Reports->close();
        Q_Reports->param(QStringLiteral("ID_MODELO_DOCUMENTO")).setValue(Variant(id));
        Q_Reports->open();
        if (Q_Reports->isEmpty()) throw std::runtime_error("no model");
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception&) {
        messageBox(u("Problemas ao buscar o modelo. Verifique o cadastro de modelos!"), u(kAdvertencia), Btn::Ok, MsgType::Error);
        return;
    }
    struct Destroi {
        TF_ImprimeDocumento& t;
        double id;
        ~Destroi() { t.Motor.DestroiQuerys(id); }
    } destroi{*this, id};
    const bool relatorio = Q_Reports->field(QStringLiteral("TIPO")).asString() == u"R";
    if (visualizar) {
        if (relatorio) Motor.VisualizaRelatorio(id);
        else Motor.VisualizaModelo(botao, id, Motor.VerificaSoftware());
    } else {
        if (relatorio) Motor.ImprimeRelatorio(id);
        else Motor.ImprimeModelo(botao, id, Motor.VerificaSoftware());
    }
}

void TF_ImprimeDocumento::semTela(double ID, const TParams& Params, QObject* Sender, bool visualizar)
{
    edtDocumento->setText(ID == std::floor(ID) ? QString::number(ID, 'f', 0) : QString::number(ID));
    if (!escolheModelo()) return;
    for (const auto& [nome, valor] : Params) {
        QWidget* w = gbParametros->findChild<QWidget*>(nome);
        if (!w) {
            for (QWidget* c : gbParametros->findChildren<QWidget*>())
                if (c->objectName().compare(nome, Qt::CaseInsensitive) == 0) w = c;
        }
        if (!w || w->objectName().startsWith(u"lbl") || w->objectName().startsWith(u"psq")) continue;
        if (auto* d = qobject_cast<QDateEdit*>(w)) {
            QDate data = QDate::fromString(valor.left(10), QStringLiteral("dd/MM/yyyy"));
            if (!data.isValid()) data = QDate::fromString(valor.left(10), Qt::ISODate);
            if (data.isValid()) d->setDate(data);
        } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
            m->setPlainText(QString(valor).remove(u'\r'));
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            e->setText(valor);
        }
    }
    roda(Sender, visualizar);
}

void TF_ImprimeDocumento::ImprimeDocumentoSemTela(double ID, const TParams& Params, QObject* Sender)
{
    semTela(ID, Params, Sender, false);
}

void TF_ImprimeDocumento::VisualizaDocumentoSemTela(double ID, const TParams& Params, QObject* Sender)
{
    semTela(ID, Params, Sender, true);
}

void TF_ImprimeDocumento::FormClose()
{
    Motor.DestroiQuerys(codigo());
    Motor.FinalizaOffice();
}

void registrar()
{
    ScreenRegistry::add(QStringLiteral("F_ImprimeDocumento"), [] { return createForm(F_ImprimeDocumento); });
    namespace api = fiscal_dialogs::api;
    api::DialogRegistry::add(QString::fromLatin1(api::kImprimeDocumentoSemTela),
                             api::TImprimeDocumentoSemTela([](int id, const QList<QPair<QString, QString>>& p, bool visualizar) {
                                 std::unique_ptr<TF_ImprimeDocumento> tela(createForm(F_ImprimeDocumento));
                                 if (visualizar) tela->VisualizaDocumentoSemTela(id, p, tela->B_Visualiza);
                                 else tela->ImprimeDocumentoSemTela(id, p, tela->B_Visualiza);
                             }));
}

} // namespace U_ImprimeDocumento
