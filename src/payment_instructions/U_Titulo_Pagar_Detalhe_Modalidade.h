#pragma once
// The payment-instruction editor of a payable title: one row of KALVO_FIN.TITULO_PAGAR_MODALIDADE
// edited on the tab of its paying bank, each bank tab with its sub-tabs per payment kind.
//
// The detail's rows (F_Titulo_Pagar_Detalhe.DS_Titulo_Modalidade) are the editor's data; the
// title comes from F_Titulo_Pagar.Q_TituloPagar. The editor is created once, owned by the detail,
// and reused for every row, so the set-up routines set every state outright.
//
// The units of the editor (this header declares the class they all define):
//   U_Titulo_Pagar_Detalhe_Modalidade.cpp           the form, its show, save and supplier write-back
//   U_Titulo_Pagar_Detalhe_Modalidade_Abas.cpp      the bank tabs and their controls
//   U_Titulo_Pagar_Detalhe_Modalidade_Bancos.cpp    which tab, sub-tab and panels each bank shows
//   U_Titulo_Pagar_Detalhe_Modalidade_Seletores.cpp the modality selectors of the fixed lists
//   U_Titulo_Pagar_Detalhe_Modalidade_Codigos.cpp   Banrisul, Safra, Sofisa and SICOOB by code
//   U_Titulo_Pagar_Detalhe_Modalidade_Boletos.cpp   bar codes, layout fields, PIX keys, tax codes,
//                                                   the supplier-bank look-ups, the bank register
//   U_Titulo_Pagar_Detalhe_Modalidade_Leitor.cpp    the serial bar-code reader (U_LeitorCodBar)
// The controls the tab units share are declared in U_Titulo_Pagar_Detalhe_Modalidade_Tela.h, the
// editor's face towards the detail's instruction rows in ..._Modalidade_Interface.h.
#include <QPointer>
#include <QString>
#include <QStringList>
#include "frame/C_DetailGrid2.h"
#include "payment_instructions/U_Titulo_Pagar_Detalhe_Modalidade_Interface.h"
#include "platform/core/Variant.h"

namespace plat::db { class DataSource; class Field; class Query; class UpdateSql; }
namespace plat::ui {
class DbComboBox; class DbEdit; class DbLookupCombo; class DbMemo; class DbRadioGroup; class DbText; class Label;
class PageControl; class Panel; class RadioGroup; class TabSheet; class ToolButton;
}

namespace U_Titulo_Pagar_Detalhe_Modalidade {

// A list of codes written "01, 03, 10" (or "01 03 10"): exact membership of one code.
bool NaLista(const QString& codigo, const char* lista);

// The GPS payment codes of the social-security collection: code, description, document type.
struct CodigoGps {
    int codigo;
    const char* descricao;
    const char* tipoDocumento;
};
const std::vector<CodigoGps>& CodigosGps();

class TF_Titulo_Pagar_Detalhe_Modalidade : public C_DetailGrid2::TF_DetailGrid2,
                                           public IEditorModalidade {
public:
    explicit TF_Titulo_Pagar_Detalhe_Modalidade(QWidget* owner = nullptr,
                                                const QString& name = QStringLiteral("F_Titulo_Pagar_Detalhe_Modalidade"));
    ~TF_Titulo_Pagar_Detalhe_Modalidade() override;

    // ---- state ----
    QString leiaute_pagfor_;          // the paying bank's electronic-payment layout
    double NovoCodBanco = 0;          // the supplier bank the bar-code type was last defaulted for
    QString SQL_TipoDocUnb;
    QString SQL_FilialCitiBank;
    QString SQL_Boleto;
    QString V_ModalidadePagamento;

    // IEditorModalidade
    QString leiaute_pagfor() const override { return leiaute_pagfor_; }
    void SetaValorCampoBoleto(bool gravar) override;

    // ---- components ----
    plat::ui::ToolButton* B_AtualizaCadForn;
    plat::ui::ToolButton* B_Leitor;
    plat::ui::Panel* PanelBanco;
    plat::ui::DbEdit* DBEdit2;             // CODIGO_BANCO_MODALIDADE
    plat::ui::ToolButton* SpeedButton6;    // "Pesquisa Banco"
    plat::ui::ToolButton* SpeedButton7;    // "Cadastrar Bancos"
    plat::ui::DbText* DBText2;             // BANCO_MODALIDADE
    plat::ui::PageControl* PageControl1;
    plat::ui::TabSheet* TabBradesco;
    plat::ui::TabSheet* TabHSBC;
    plat::ui::TabSheet* TabBrasil;
    plat::ui::TabSheet* TabReal;
    plat::ui::TabSheet* TabUnibanco;
    plat::ui::TabSheet* TabCitibank;
    plat::ui::TabSheet* TabItau;
    plat::ui::TabSheet* TabSantander;
    plat::ui::TabSheet* TabBradescoCNAB240;
    plat::ui::TabSheet* TbSSicoob;
    plat::ui::TabSheet* tabSofisa;
    plat::ui::TabSheet* tabBanrisul;
    plat::ui::TabSheet* tabSafra;

    plat::db::Query* Q_EmpresaLocal;
    plat::db::Query* Q_ModalidadePagFor;
    plat::db::Query* Q_FinalidadeDocPagto;
    plat::db::Query* Q_CompTipoServicoPagto;
    plat::db::Query* Q_FinalidadeTedPagto;
    plat::db::DataSource* DS_ModalidadePagFor;
    plat::db::DataSource* DS_FinalidadeDocPagto;
    plat::db::DataSource* DS_CompTipoServicoPagto;
    plat::db::DataSource* DS_FinalidadeTedPagto;
    plat::db::Query* Q_Grid;
    plat::db::DataSource* DS_Grid;
    plat::db::UpdateSql* Upd_Grid;

    // Any control of the editor by its name (nullptr when there is none).
    template <class T = QWidget>
    T* ctl(const QString& nome) const { return dynamic_cast<T*>(findChild<QWidget*>(nome)); }
    template <class T = QWidget>
    T* ctl(const char* nome) const { return ctl<T>(QString::fromLatin1(nome)); }
    // Every control of the class (the platform's controls are not Qt meta-object classes).
    template <class T>
    QList<T*> todos() const
    {
        QList<T*> l;
        for (QWidget* w : findChildren<QWidget*>())
            if (auto* t = dynamic_cast<T*>(w)) l << t;
        return l;
    }

    // ---- handlers ----
    void FormCreate();
    void FormShow();
    void Grava() override;
    void B_GravaClick();
    void B_AtualizaCadFornClick();
    void AtualizaContaFornecedor();
    void DBEdit2Exit();
    void DBEdit2KeyDown(int& key);
    void SpeedButton6Click();
    void Q_GridBeforeInsert();
    void Q_GridBeforeScroll();
    void Q_GridAfterScroll();
    void DBEdit184Exit();

    // ---- per-bank set-up ----
    void MostraTabBanco();
    void AjustaTelaModalidade();
    void PageControl1Change();
    // The Bradesco (PagFor) and HSBC pages of the stored code, as the show sets them.
    void MostraPaginaPagFor();
    void MostraPaginaHSBC();

    // ---- modality selectors ----
    void SetaModalidadeBrasil();
    void DBComboBox1Change();
    void DBComboBox2Change();
    void dbFormaLancamentoChange();
    void dbFormaLancamentoRealChange();
    void dbFormaLancamentoUnbChange();
    void dbFormaLancamentoCtbChange();
    void dbFormaLancamentoItauChange();
    void dbFormaLancamentoSantanderChange();
    void DBCBFormaLancamentoBradescoChange();
    void SeletorBancoChange(plat::ui::DbLookupCombo* combo);
    void AdrockRadioGroup2Click();
    void AdrockRadioGroup2Exit();
    void AdrockRadioGroup3Exit();
    void LayoutClick(plat::ui::RadioGroup* grupo);

    // ---- Banrisul, Safra, Sofisa and SICOOB ----
    void AbreConsultasBanco();
    void AjustaTelaBanrisul();
    void LimpaCamposBanrisul();
    void AjustaTelaSafra();
    void LimpaCamposSafra();
    void AjustaTelaSofisa();
    void LimpaCamposSofisa();
    void AjustaTelaSicoob();
    void LimpaCamposSicoob();

    // ---- routines of the bar-code, PIX and tax-code units ----
    void MontaGridCamposBoleto();
    void AlternaCodBarraLinhaDigitavel(const QString& tipo);
    void DBM_chave_pixExit();
    void ckb_Banrisul_tipo_chave_pixClick();

    // ---- routines of the supplier-bank, reader and bank-register units ----
    void AbreLeitorCodBar();
    void SpeedButton7Click();
    void DBEdit19Exit();
    void edBancoExit();
    void DBEdit13Exit();
    void DBEdit6Exit();
    void dbeFilialCitiBankExit();
    void edtBanrisulBancoFornecedorExit();
    void edtBanrisulBancoFornecedorTTExit();
    void edtSafraBancoFornecedorExit();
    void edtSafraBancoFornecedorTTExit();
    void edtSofisaBancoFornecedorExit();
    void edtSofisaBancoFornecedorTTExit();
    void DBEdit156Exit();
    void DBEdtCodBancoFornSicoobExit();

    // ---- the row ----
    // The editor's row (linha() of the editor bases) as the query it is.
    plat::db::Query* linha() const;
    // The detail's instruction rows, found by the detail's global name.
    static plat::db::Query* linhasDoDetalhe();
    plat::db::Query* titulo() const;
    plat::Variant campo(const char* nome) const;
    QString texto(const char* nome) const;
    bool vazio(const char* nome) const;
    double numero(const char* nome) const;
    void define(const char* nome, const plat::Variant& v);
    void limpa(const char* nome);
    void limpa(std::initializer_list<const char*> nomes);
    plat::Variant doTitulo(const char* nome) const;
    bool inserindo() const;
    bool editando() const;      // inserting or modifying
    bool modificando() const;
    int banco() const;
    QString modalidade() const;

private:
    void criaComponentes();
    void criaAbas();
    void ligaEventos();
    void regrasDeCampo();
    void padroesDoFornecedor();
    void favorecidoDeOutro();
    void bancoDoFornecedor();
    void padroes();
    void limpaFavorecidoOculto();
    void ajustaSantander();
    bool observacao_ = false;
    // What the show locked for a title paid to another payee.
    QList<QPointer<QWidget>> travados_;
};

extern TF_Titulo_Pagar_Detalhe_Modalidade* F_Titulo_Pagar_Detalhe_Modalidade;

// The editor of the detail that exists: created once, owned by the detail.
TF_Titulo_Pagar_Detalhe_Modalidade* Editor();

} // namespace U_Titulo_Pagar_Detalhe_Modalidade
