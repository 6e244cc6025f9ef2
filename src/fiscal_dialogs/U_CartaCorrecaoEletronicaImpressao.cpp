#include "fiscal_dialogs/U_CartaCorrecaoEletronicaImpressao.h"

#include <stdexcept>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include "fiscal_dialogs/U_CartaCorrecaoEletronica.h"
#include "fiscal_documents/api/U_ControleTipoDocumento.h"
#include "frame/C_Global_Form.h"
#include "frame/Rotinas.h"
#include "frame/U_KALVO_Interface.h"
#include "platform/core/Files.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/edoc/Components.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"

namespace U_CartaCorrecaoEletronicaImpressao {

using namespace plat::ui;
using U_CartaCorrecaoEletronica::F_CartaCorrecaoEletronica;
using U_CartaCorrecaoEletronica::TF_CartaCorrecaoEletronica;

TF_CartaCorrecaoEletronicaImpressao* F_CartaCorrecaoEletronicaImpressao = nullptr;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

QString texto(const plat::db::DataSet& ds, const char* campo)
{
    plat::db::Field* f = ds.active() ? ds.findField(QString::fromLatin1(campo)) : nullptr;
    return f && !f->isNull() ? f->asString() : QString();
}

TF_CartaCorrecaoEletronica& telaAberta()
{
    if (!F_CartaCorrecaoEletronica)
        throw std::runtime_error(u("A tela de carta de correção eletrônica não está aberta.").toStdString());
    return *F_CartaCorrecaoEletronica;
}

// The XML of the NF-e's latest letter.
QString xmlUltimaCarta(int idNotaFiscal)
{
    plat::db::Query q;
    q.databaseName = QStringLiteral("Data_Base");
    q.sql.assign({QStringLiteral("SELECT /*PRG# 8994*/ C.XML XML_CCE FROM KALVO_NFE.NOTA_FISCAL_CCE C"),
                  QStringLiteral(" WHERE C.ID_NOTA_FISCAL = :id_nota_fiscal"),
                  QStringLiteral("   AND C.SEQUENCIAL_EVENTO = (SELECT MAX(C2.SEQUENCIAL_EVENTO) FROM KALVO_NFE.NOTA_FISCAL_CCE C2"),
                  QStringLiteral("                               WHERE C2.ID_NOTA_FISCAL = :id_nota_fiscal)")});
    q.param(QStringLiteral("id_nota_fiscal")).setAsInteger(idNotaFiscal);
    q.open();
    return texto(q, "XML_CCE");
}

} // namespace

TF_CartaCorrecaoEletronicaImpressao::TF_CartaCorrecaoEletronicaImpressao(QWidget* owner, const QString& name)
    : TF_Single_Form5(owner, name)
{
    setCaption(u("Carta de Correção Eletrônica - Impressão"));
    B_Print = C_Global_Form::AdicionaBotao(*ToolBar1, C_Global_Form::EstiloBarra::Novo, QStringLiteral("B_Print"),
                                           QStringLiteral("&Imprime"), QStringLiteral("Imprimir CCe"));
    C_Global_Form::MoveParaFim(*ToolBar1, B_Sair);
    GroupBox1 = new GroupBox(QStringLiteral("Gerenciador e-Doc"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    Label1 = new Label(u("Impressão"), GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    CheckUtilizaImpressaoEdoc = new CheckBox(QStringLiteral("Utilizar Gerenciador eDoc"), GroupBox1);
    CheckUtilizaImpressaoEdoc->setObjectName(QStringLiteral("CheckUtilizaImpressaoEdoc"));
    ComboBoxImpressoras = new ComboBox(GroupBox1);
    ComboBoxImpressoras->setObjectName(QStringLiteral("ComboBoxImpressoras"));
    ComboBoxImpressoras->setEditable(false);
    auto* linhas = new QVBoxLayout(GroupBox1);
    linhas->addWidget(Label1);
    linhas->addWidget(CheckUtilizaImpressaoEdoc);
    linhas->addWidget(ComboBoxImpressoras);
    C_Global_Form::LayoutTela(*this)->addWidget(GroupBox1);
    events(B_Print).onClick = [this](QWidget*) { B_PrintClick(); };
    events(CheckUtilizaImpressaoEdoc).onClick = [this](QWidget*) { CheckUtilizaImpressaoEdocClick(); };
    auto mostrar = onShow;
    onShow = [this, mostrar](Form& f) {
        if (mostrar) mostrar(f);
        FormShow();
    };
    resize(420, 200);
}

void TF_CartaCorrecaoEletronicaImpressao::FormShow()
{
    if (U_ControleTipoDocumento::obterMensageiro(vEmpresa) != u"M") {
        GroupBox1->setEnabled(false);
        return;
    }
    const plat::db::Query& pref = *telaAberta().Q_UsuarioPreferencias;
    if (pref.active() && !pref.isEmpty() && texto(pref, "UTILIZA_IMPRESSAO_EDOC").toInt() != 0) {
        CheckUtilizaImpressaoEdoc->setChecked(true);
        CheckUtilizaImpressaoEdocClick();
    } else {
        CheckUtilizaImpressaoEdoc->setChecked(false);
        ComboBoxImpressoras->setVisible(false);
    }
}

void TF_CartaCorrecaoEletronicaImpressao::CheckUtilizaImpressaoEdocClick()
{
    ComboBoxImpressoras->clear();
    if (!CheckUtilizaImpressaoEdoc->isChecked()) {
        ComboBoxImpressoras->setVisible(false);
        return;
    }
    ComboBoxImpressoras->setVisible(true);
    TF_CartaCorrecaoEletronica& tela = telaAberta();
    for (const QString& nome : texto(*tela.Q_Parametros, "IMPRESSORAS_EDOC").split(u';')) {
        const QString n = nome.trimmed();
        if (!n.isEmpty()) ComboBoxImpressoras->addItem(n);
    }
    const int preferida = ComboBoxImpressoras->findText(texto(*tela.Q_UsuarioPreferencias, "IMPRESSORA").trimmed());
    ComboBoxImpressoras->setCurrentIndex(preferida >= 0 ? preferida : (ComboBoxImpressoras->count() > 0 ? 0 : -1));
}

QString TF_CartaCorrecaoEletronicaImpressao::impressoraSelecionada() const
{
    if (CheckUtilizaImpressaoEdoc->isChecked() && ComboBoxImpressoras->currentIndex() > 0)
        return ComboBoxImpressoras->currentText();
    return {};
}

void TF_CartaCorrecaoEletronicaImpressao::B_PrintClick()
{
    try {
        TF_CartaCorrecaoEletronica& tela = telaAberta();
        auto componente = U_ControleTipoDocumento::criarComponenteNFe(vEmpresa);
        const QString chave = tela.chaveAcesso();
        if (CheckUtilizaImpressaoEdoc->isChecked()) {
            tela.setarParametrosCookie();
            tela.IdHTTP1.get(tela.ServerURL + QStringLiteral("/ManagerAPIWeb/nfe/imprime?DOCUMENTO=CCE&ChaveNota=") + chave
                             + QStringLiteral("&Impressora=") + Rotinas::CodificaURL(impressoraSelecionada())
                             + QStringLiteral("&ModoImpressao=Impressora") + QStringLiteral("&quantidade=1")
                             + QStringLiteral("&Url=0"));
        } else {
            QString pdf;
            if (U_ControleTipoDocumento::obterMensageiro(vEmpresa) == u"M") {
                pdf = tela.baixarPdfDoManager(tela.enderecoPdf(), chave);
            } else {
                const QString pasta = U_ControleTipoDocumento::obterPastaTemporaria();
                const QString xml = xmlUltimaCarta(tela.Q_NFe->field(QStringLiteral("ID_NOTA_FISCAL")).asInteger());
                plat::files::writeBlobToFile(xml.toUtf8(), plat::files::pathInFolder(pasta, chave + QStringLiteral(".xml")));
                pdf = plat::files::pathInFolder(pasta, chave + QStringLiteral(".pdf"));
                componente->exportarCCe(xml, pdf);
            }
            // A PDF that did not come, or that the print system refuses, is a failure.
            if (!QFileInfo::exists(pdf) || !U_KALVO::ImprimeArquivo(pdf))
                throw std::runtime_error(u("Não foi possível imprimir o PDF da CC-e na impressora padrão.").toStdString());
        }
        messageDlg(u("Documento impresso na impressora padrão!"), MsgType::Information);
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        throw std::runtime_error(e.what());
    }
}

} // namespace U_CartaCorrecaoEletronicaImpressao
