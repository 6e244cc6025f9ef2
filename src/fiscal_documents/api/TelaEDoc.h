#pragma once
// The open e-document manager screen as the fiscal document dialogs, the bank-slip run and the
// trip-monitoring screen reach it: its selected documents, its sales parameters, whether its
// shipment tab shows, the cancellation answers, its progress log and the resolve of a list of
// NF-e. Each back-end screen publishes itself here while it exists (the global instances
// F_eDoc and F_eDoc_Nativo); the callers never include the screen.
#include <QString>

namespace plat::db { class DataSet; }

namespace U_ControleTipoDocumento {

// The answers of the cancellation dialog, kept for the cancellation in progress.
struct TRespostaCancelamento {
    QString justificativa;
    QString motivo;
    int reimprime = 0;
    int id_recepcao_produto = 0;
    int sequencial_pedido_destino = 0;
    bool cancelamento_nota = false;
};

class ITelaEDoc {
public:
    // The NF-e selected by the last selection (IN-list key 1), cached updates.
    virtual plat::db::DataSet* NFeSelecionada() = 0;
    // The company's sales parameters (utiliza_nfe, ...).
    virtual plat::db::DataSet* ParametrosVendas() = 0;
    // Whether the shipment tab is visible.
    virtual bool abaRomaneioVisivel() const = 0;
    virtual void dadosCancelamento(const QString& justificativa, const QString& motivo, int reimprime,
                                   int id_recepcao_produto, int sequencial_pedido_destino, bool cancelamento_nota) = 0;
    // A line of the progress log in a BGR colour (bold unless black).
    virtual void exibirLog(const QString& texto, unsigned cor) = 0;
    // Resolves the NF-e of the dataset from its current row to the end, writing to the log.
    virtual void resolverNFeFacade(plat::db::DataSet& Q_Notas) = 0;
    // The MDF-e ticked on the MDF-e tab (id_mdfe, situacao); null where the screen offers none.
    virtual plat::db::DataSet* selecionarMDFe() { return nullptr; }
    // The freight letters and the trip-fuelling report of the screen's CT-e selection, printed or
    // previewed (the CT-e documents dialog has the screen produce them); nothing where the
    // screen offers none.
    virtual void imprimeCartaFrete(bool p_imprimir) {}
    virtual void previewAbastecimentoViagem(bool p_imprimir) {}

protected:
    ~ITelaEDoc() = default;
};

// The screens' global instances: the Manager screen (F_eDoc) and the component screen
// (F_eDoc_Nativo); null while none exists.
inline ITelaEDoc*& telaManagerAberta()
{
    static ITelaEDoc* tela = nullptr;
    return tela;
}
inline ITelaEDoc*& telaComponentesAberta()
{
    static ITelaEDoc* tela = nullptr;
    return tela;
}

} // namespace U_ControleTipoDocumento
