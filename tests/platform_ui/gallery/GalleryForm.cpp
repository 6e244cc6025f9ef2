/*
 * Builds a form of sample controls, entirely in its constructor. It fills two in-memory data sets
 * and puts a data source in front of each, then stacks menu, tool-bar strip, body and status bar
 * from top to bottom. The body is a grid of three columns, with a log and a panel across the full
 * width below them. Bound controls name a data source and a field, while the others get fixed
 * values. The widgets belong to their Qt parents, and most carry an object name by which they can
 * be found.
 */
#include "GalleryForm.h"
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Menus.h"

using namespace plat::ui;
using plat::db::FieldType;

namespace gallery {

namespace {
// The text is right-aligned so that it ends next to its control in the second column. The parent
// owns the label.
Label* rowCaption(const QString& text, QWidget* parent)
{
    auto* l = new Label(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QPixmap sampleImage()
{
    QPixmap p(96, 64);
    p.fill(colorFromBgr(0xAEFFFF));
    QPainter g(&p);
    g.setPen(QPen(colorFromName("clNavy"), 3));
    // Leaves a margin of 4 on each side: 4 + 88 + 4 = 96 and 4 + 56 + 4 = 64.
    g.drawRect(4, 4, 88, 56);
    // Set after the rectangle is drawn, so that only the ellipse is filled. The ellipse sits in
    // the centre: 30 + 36/2 = 48 and 16 + 32/2 = 32, half of 96 by 64.
    g.setBrush(colorFromName("clRed"));
    g.drawEllipse(30, 16, 36, 32);
    return p;
}
} // namespace

GalleryForm::GalleryForm(QWidget* owner) : Form(owner, "F_Gallery")
{
    setCaption("Galeria de controles");
    setColor(this, colorFromName("clBtnFace"));

    // Fixture: two invoices and the operation codes of the look-up.
    notas = new plat::db::DataSet(this);
    notas->setObjectName("Q_Nota_Entrada");
    notas->addField("NR_NOTA", FieldType::String, 10);
    notas->addField("DT_EMISSAO", FieldType::String, 10);
    notas->addField("VL_TOTAL", FieldType::Float);
    notas->addField("CD_CFOP", FieldType::String, 4);
    notas->addField("FL_ATIVA", FieldType::String, 1);
    notas->addField("DS_OBS", FieldType::Memo);
    notas->addField("NR_CNPJ", FieldType::String, 18);
    // No query is given to the set; its content comes from the append and post calls below, which
    // rely on the fields added above.
    notas->openClientOnly();
    notas->append();
    notas->field("NR_NOTA").setAsString("004512");
    notas->field("DT_EMISSAO").setAsString("15/12/2026");
    notas->field("VL_TOTAL").setAsFloat(15432.75);
    notas->field("CD_CFOP").setAsString("1102");
    notas->field("FL_ATIVA").setAsString("S");
    notas->field("DS_OBS").setAsString("Carga de 320 cabeças\nEntrega no frigorífico 2");
    notas->field("NR_CNPJ").setAsString("12.345.678/0001-90");
    notas->post();
    // Moves to the first row before the data source is attached, as that is the row the bound
    // controls are to show.
    notas->first();
    dsNotas = new plat::db::DataSource(this);
    dsNotas->setObjectName("DS_Nota_Entrada");
    dsNotas->setDataSet(notas);

    cfops = new plat::db::DataSet(this);
    cfops->setObjectName("Q_Cfop");
    cfops->addField("CD_CFOP", FieldType::String, 4);
    cfops->addField("DS_CFOP", FieldType::String, 40);
    cfops->openClientOnly();
    // std::pair deduces const char* for both parts whatever the length of the text, so the entries
    // share one type, which a braced list in a range-for needs.
    for (auto [cd, ds] : {std::pair{"1101", "Compra para industrialização"}, std::pair{"1102", "Compra para comercialização"},
                          std::pair{"1202", "Devolução de venda"}}) {
        cfops->append();
        cfops->field("CD_CFOP").setAsString(cd);
        cfops->field("DS_CFOP").setAsString(ds);
        cfops->post();
    }
    dsCfops = new plat::db::DataSource(this);
    dsCfops->setObjectName("DS_Cfop");
    dsCfops->setDataSet(cfops);

    auto* root = new QVBoxLayout(this);
    // No margin or spacing here, so menu, strip and status bar reach the window edges; the body
    // brings its own margin of 8.
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* menu = new MainMenu("MainMenu1", this);
    QMenu* arquivo = menu->addGroup("M_Arquivo", "&Arquivo");
    menu->addItem(arquivo, "M_Gravar", "&Gravar", "Ctrl+S");
    menu->addItem(arquivo, "M_Imprimir", "&Imprimir", "Ctrl+P");
    menu->addItem(arquivo, "M_Sair", "&Sair", "Alt+F4");
    menu->addGroup("M_Editar", "&Editar");
    // The layout keeps a menu bar above its other items, so it takes no place in the stack built
    // with addWidget.
    root->setMenuBar(menu);

    // Tool-bar strip: white, flat bold navy buttons with the glyph above the caption.
    auto* strip = new Panel(this);
    strip->setObjectName("Panel_ToolBar");
    strip->setFrameShape(QFrame::NoFrame);
    setColor(strip, colorFromName("clWhite"));
    auto* stripLay = new QVBoxLayout(strip);
    stripLay->setContentsMargins(0, 5, 0, 0);
    stripLay->setSpacing(0);
    auto* bar = new ToolBar(strip);
    bar->setObjectName("ToolBar1");
    bar->setFixedHeight(48);
    bar->setButtonSize(70, 44);
    // The glyphs come from the current Qt style, so no image files are needed, but their look
    // varies with the style.
    QStyle* st = style();
    bar->addButton("B_Novo", "&Novo", "Inclui um registro")->setGlyph(st->standardIcon(QStyle::SP_FileIcon));
    bar->addButton("B_Grava", "&Grava", "Grava o registro")->setGlyph(st->standardIcon(QStyle::SP_DialogSaveButton));
    bar->addButton("B_Localiza", "&Localizar", "Localiza um registro")->setGlyph(st->standardIcon(QStyle::SP_FileDialogContentsView));
    bar->addSeparator();
    bar->addButton("B_Sair", "&Sair", "Fechar a tela")->setGlyph(st->standardIcon(QStyle::SP_DialogCloseButton));
    stripLay->addWidget(bar);
    stripLay->addWidget(new Bevel(Bevel::Shape::BottomLine, strip));
    root->addWidget(strip);

    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(8, 8, 8, 8);
    // The only item with a stretch factor, so extra window height goes to the body and not to the
    // strip or the status bar.
    root->addWidget(body, 1);

    // Left column: the edits.
    auto* fields = new GroupBox("Nota de entrada", body);
    fields->setObjectName("GB_Nota");
    auto* fl = new QGridLayout(fields);
    int row = 0;
    // Caption and control share one row, because row is raised only as the control is placed: the
    // first call fills row 0 and leaves 1. It captures locals by reference, so it must not be kept
    // beyond this constructor.
    auto addRow = [&](const QString& text, QWidget* w) {
        fl->addWidget(rowCaption(text, fields), row, 0);
        fl->addWidget(w, row++, 1);
    };
    auto* nr = new DbEdit(fields);
    nr->setObjectName("E_Nr_Nota");
    nr->setDataSource(dsNotas);
    nr->setDataField("NR_NOTA");
    addRow("Número (DB edit):", nr);
    auto* plain = new Edit(fields);
    plain->setObjectName("E_Serie");
    plain->setText("1");
    setColor(plain, colorFromBgr(0xAEFFFF));
    addRow("Série (edit, 0xAEFFFF):", plain);
    auto* cnpj = new MaskEdit(fields);
    cnpj->setObjectName("ME_Cnpj");
    cnpj->setEditMask("00.000.000/0000-00;1;_");
    // Bare digits, without separators: the 14 digits fill the 14 zeros of the mask and read
    // 12.345.678/0001-90.
    cnpj->setText("12345678000190");
    addRow("CNPJ (masked):", cnpj);
    auto* qtd = new NumericEdit(fields, 3);
    qtd->setObjectName("NE_Quantidade");
    qtd->setValue(320.5);
    addRow("Quantidade (numeric):", qtd);
    auto* valor = new NumericEdit(fields, 2, true);
    valor->setObjectName("CE_Valor");
    // The same amount as VL_TOTAL, but a fixed value: this edit is not bound and does not follow
    // the data set as DBT_Total does.
    valor->setValue(15432.75);
    addRow("Valor (currency):", valor);
    auto* data = new MaskEdit(fields);
    data->setObjectName("DE_Emissao");
    data->setEditMask("00/00/0000;1;_");
    data->setText("15122026");
    addRow("Emissão (date):", data);
    auto* total = new DbText(fields);
    total->setObjectName("DBT_Total");
    total->setDataSource(dsNotas);
    total->setDataField("VL_TOTAL");
    setFontColor(total, colorFromName("clBlue"));
    setFontStyle(total, true);
    addRow("Total (DB text):", total);
    auto* cfop = new DbLookupCombo(fields);
    cfop->setObjectName("LC_Cfop");
    // The two sides have separate sources. The invoice's CD_CFOP holds the code, which is looked
    // up by keyField in the rows of dsCfops, and listField names the text to show. For "1102" that
    // is "Compra para comercialização".
    cfop->keyField = "CD_CFOP";
    cfop->listField = "DS_CFOP";
    cfop->setListSource(dsCfops);
    cfop->setDataSource(dsNotas);
    cfop->setDataField("CD_CFOP");
    addRow("CFOP (look-up):", cfop);
    auto* tipo = new ComboBox(fields);
    tipo->setObjectName("CB_Tipo");
    tipo->addItems({"Normal", "Complementar", "Ajuste"});
    addRow("Tipo (combo):", tipo);
    auto* disabled = new Edit(fields);
    disabled->setObjectName("E_Bloqueado");
    disabled->setText("desabilitado");
    disabled->setEnabled(false);
    addRow("Bloqueado:", disabled);
    // Spans rows 0 and 1, so that the right column can put the pages in one and a list in the
    // other.
    grid->addWidget(fields, 0, 0, 2, 1);

    // Middle column: choices and buttons.
    auto* choices = new GroupBox("Opções", body);
    choices->setObjectName("GB_Opcoes");
    auto* cl = new QVBoxLayout(choices);
    auto* ativa = new DbCheckBox("Ativa (DB check box)", choices);
    ativa->setObjectName("CB_Ativa");
    // These must equal the text stored in FL_ATIVA; the fixture holds "S", so the box starts
    // checked.
    ativa->valueChecked = "S";
    ativa->valueUnchecked = "N";
    ativa->setDataSource(dsNotas);
    ativa->setDataField("FL_ATIVA");
    cl->addWidget(ativa);
    auto* check = new CheckBox("Conferida (check box)", choices);
    check->setObjectName("CB_Conferida");
    cl->addWidget(check);
    auto* r1 = new RadioButton("Própria", choices);
    r1->setObjectName("RB_Propria");
    r1->setChecked(true);
    cl->addWidget(r1);
    // Qt makes radio buttons with the same parent exclude each other, so this one must share
    // choices with RB_Propria.
    cl->addWidget(new RadioButton("Terceiros", choices));
    auto* rg = new RadioGroup("Frete (radio group)", choices);
    rg->setObjectName("RG_Frete");
    rg->setItems({"Emitente", "Destinatário", "Sem frete"});
    rg->setItemIndex(0);
    // Indexes start at 0, so this blocks "Sem frete", the third item, while "Emitente" stays
    // selected.
    rg->setItemEnabled(2, false);
    cl->addWidget(rg);
    auto* ok = new Button("&Confirmar", choices);
    ok->setObjectName("B_Confirmar");
    ok->setIcon(st->standardIcon(QStyle::SP_DialogApplyButton));
    cl->addWidget(ok);
    auto* img = new Image(choices);
    img->setObjectName("Image1");
    img->setPicture(sampleImage());
    cl->addWidget(img);
    // Takes the spare height at the end, which keeps the controls together at the top.
    cl->addStretch(1);
    grid->addWidget(choices, 0, 1, 2, 1);

    // Right column: pages, memo, list view.
    auto* pages = new PageControl(body);
    pages->setObjectName("PC_Nota");
    TabSheet* obsSheet = pages->addSheet("TS_Obs", "Observações");
    auto* ol = new QVBoxLayout(obsSheet);
    auto* memo = new DbMemo(obsSheet);
    memo->setObjectName("M_Obs");
    memo->setDataSource(dsNotas);
    memo->setDataField("DS_OBS");
    ol->addWidget(memo);
    TabSheet* itens = pages->addSheet("TS_Itens", "Itens");
    auto* il = new QVBoxLayout(itens);
    auto* list = new ListView(itens);
    list->setObjectName("LV_Itens");
    // One width for each caption, in the same order; the cells passed to addItem follow that order
    // too.
    list->setColumns({"Item", "Material", "Qtde"}, {40, 140, 60});
    list->addItem({"1", "Boi gordo", "200"});
    list->addItem({"2", "Vaca gorda", "120"});
    il->addWidget(list);
    TabSheet* hidden = pages->addSheet("TS_Impostos", "Impostos");
    // Hiding and blocking are separate states: this sheet loses its tab, while TS_Custos below is
    // disabled.
    pages->setTabVisible(hidden, false);
    TabSheet* blocked = pages->addSheet("TS_Custos", "Custos");
    pages->setSheetEnabled(blocked, false);
    grid->addWidget(pages, 0, 2);

    auto* listAlone = new ListView(body);
    listAlone->setObjectName("LV_Titulos");
    listAlone->setColumns({"Título", "Vencimento", "Valor"}, {70, 90, 90});
    // The two instalments add up to the invoice total: 7.716,38 + 7.716,37 = 15.432,75, with the
    // odd cent in the first.
    listAlone->addItem({"4512/1", "15/01/2027", "7.716,38"});
    listAlone->addItem({"4512/2", "15/02/2027", "7.716,37"});
    grid->addWidget(listAlone, 1, 2);

    auto* log = new RichLog(body);
    log->setObjectName("RE_Log");
    // Limits the log so that it cannot take much height from the columns above it.
    log->setMaximumHeight(90);
    log->addLine("Importando nota 004512");
    log->addLine("CFOP 1102 conferido", colorFromName("clGreen"));
    log->addLine("Fornecedor sem inscrição estadual", colorFromName("clRed"));
    grid->addWidget(log, 2, 0, 1, 3);

    auto* panel = new Panel(body);
    panel->setObjectName("Panel_Rodape");
    panel->setMinimumHeight(28);
    setColor(panel, colorFromBgr(0x6A240A));
    setFontColor(panel, colorFromName("clWhite"));
    panel->setCaption("Painel (0x6A240A)");
    grid->addWidget(panel, 3, 0, 1, 3);

    auto* status = new StatusBar(this);
    status->setObjectName("StatusBar1");
    status->setSimpleText("Empresa 1 - Filial 2 | Usuário: ADMIN");
    root->addWidget(status);

    auto* popup = new PopupMenu("PopupMenu3", this);
    popup->addItem("Sair1", "&Sair", "Esc");
    // The form owns the menu, but it is attached to the body, so the strip and the status bar are
    // not given it.
    popup->attachTo(body);

    resize(1000, 640);
}

} // namespace gallery
