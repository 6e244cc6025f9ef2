#pragma once
// The correction letters of a company that drives the e-document components itself: the screen
// of U_CartaCorrecaoEletronica, with the NF-e consulted and the letter sent through the NF-e
// component, the registered event's XML kept in the letter's row, and its PDF, printing and
// e-mail made by the component.
#include <memory>
#include "fiscal_dialogs/U_CartaCorrecaoEletronica.h"
#include "fiscal_documents/api/RetornoManager.h"

namespace plat::edoc { class NFeComponent; }

namespace U_CartaCorrecaoEletronicaComponente {

class TF_CartaCorrecaoEletronicaComponente : public U_CartaCorrecaoEletronica::TF_CartaCorrecaoEletronica {
public:
    explicit TF_CartaCorrecaoEletronicaComponente(QWidget* owner = nullptr,
                                                  const QString& name = QStringLiteral("F_CartaCorrecaoEletronicaComponente"));
    ~TF_CartaCorrecaoEletronicaComponente() override;

    std::unique_ptr<plat::edoc::NFeComponent> spdNFe;
    QString v_mensageiro;

    void SetParametroMensageiro(const QString& vparam) override { v_mensageiro = vparam; }
    void consultarNFeManagerEdoc() override;
    // The consultation result of the component's reply (key positions, EPEC, situation).
    U_ControleTipoDocumento::TRetornoManager formatarRetornoConsulta(const U_ControleTipoDocumento::TRetornoManager& retSefaz,
                                                                     const QString& xml);
    void validaRetornoTratado(const U_ControleTipoDocumento::TRetornoManager& retSefaz, const QString& tipo);
    // The database's description of a situation (at most 100 characters).
    static QString descricaoSituacao(const QString& situacao);

    void B_NovoClick();
    void B_FiltroClick() override;
    void B_PrintClick() override;

protected:
    QStringList sqlNFe() const override;
    QStringList sqlDadosEmail() const override;
    void transmitir(const QString& textoCorrecao) override;
    bool situacaoConsultaAutorizada() const override;
    void logAposGravar(const QString& retorno) override;
    void prepararEmail() override;
    void enviarEmailEndereco(const QString& email) override;
    void mostrado() override;

private:
    // The current letter's XML written to the temporary folder as key + ".xml".
    QString gravaXmlTemporario();
    QString pdf_, xml_;
};

extern TF_CartaCorrecaoEletronicaComponente* F_CartaCorrecaoEletronicaComponente;

} // namespace U_CartaCorrecaoEletronicaComponente
