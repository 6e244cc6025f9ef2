#pragma once
// The text-entry dialog of a new correction letter: the memo with the correction, the progress
// log of the send and "&OK", which sends the letter through the correction-letter screen of the
// company's back-end and closes on success.
#include <QColor>
#include <QString>
#include "frame/C_DetailGrid5.h"

namespace plat::ui { class Memo; class RichLog; class Label; }

namespace U_CartaCorrecaoEletronicaDetalhe {

class TF_CartaCorrecaoEletronicaDetalhe : public C_DetailGrid5::TF_DetailGrid5 {
public:
    explicit TF_CartaCorrecaoEletronicaDetalhe(QWidget* owner = nullptr,
                                               const QString& name = QStringLiteral("F_CartaCorrecaoEletronicaDetalhe"));

    plat::ui::Label* lblTextoCorrecao;
    plat::ui::Memo* cxMemoTextoCorrecao;
    plat::ui::Label* lblProgresso;
    plat::ui::RichLog* logProgresso;

    int vEmpresa = 0;   // the NF-e's company, set before each showing

    // B_Grava, B_Sair and the memo together.
    void habilitarControles(bool habilitar);
    void limparFormulario();
    // One line of the log (bold unless black); the log takes the focus while the dialog shows.
    void exibirLog(const QString& texto, const QColor& cor);

    void B_GravaClick();
};

extern TF_CartaCorrecaoEletronicaDetalhe* F_CartaCorrecaoEletronicaDetalhe;

} // namespace U_CartaCorrecaoEletronicaDetalhe
