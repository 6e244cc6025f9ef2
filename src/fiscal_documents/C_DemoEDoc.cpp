// Demo only (not part of the host contract): a launcher that fills the IN-list keys with the
// demo database's shipment, CT-e, trip, service invoices, cattle purchase order, registered-slip
// sale and monitored shipment and opens the company's manager screen on them, so the demo host's scripts can drive every
// tab.
#include <QHBoxLayout>
#include "fiscal_documents/C_DemoEDoc.h"
#include "fiscal_documents/api/U_ControleTipoDocumento.h"
#include "frame/C_Form5.h"
#include "frame/C_Global_Form.h"
#include "frame/U_KALVO.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Events.h"

namespace C_DemoEDoc {

namespace {

using U_ControleTipoDocumento::IImplementsEdoc;

// The head office of the demo database, on the Manager back-end.
constexpr double kEmpresaDemo = 1;
// The branch of the demo database, on the component back-end.
constexpr double kEmpresaComponentes = 2;
// The depot of the demo database: no NF-e, paper forms, on the component back-end.
constexpr double kEmpresaFormularios = 6;
// The distribution centre, whose trips go to the SOAP trip service.
constexpr double kEmpresaMonitoramento = 5;
// The IN-list key the demo hands its service invoices under.
constexpr int kChaveNFSeDemo = 17;

void preencher(int chave, std::initializer_list<int> ids)
{
    U_KALVO::LimpaClausulaIn(chave);
    for (int id : ids) U_KALVO::InsereClausulaIn(chave, plat::Variant(id));
}

class TF_DemoEDoc : public C_Form5::TF_Single_Form5 {
public:
    explicit TF_DemoEDoc(QWidget* owner = nullptr) : TF_Single_Form5(owner, QStringLiteral("F_DemoEDoc"))
    {
        setCaption(QStringLiteral("Demonstração e-Doc"));
        auto* painel = new QWidget(this);
        auto* h = new QHBoxLayout(painel);
        auto entrada = [&](const char* nome, const char* caption, std::function<void(IImplementsEdoc&)> abrir,
                           double empresa = kEmpresaDemo) {
            auto* b = new plat::ui::Button(QString::fromUtf8(caption), painel);
            b->setObjectName(QString::fromLatin1(nome));
            h->addWidget(b);
            plat::ui::events(b).onClick = [abrir, empresa](QWidget*) {
                IImplementsEdoc* edoc = U_ControleTipoDocumento::criarGerenciadorEDoc(false, empresa);
                abrir(*edoc);
            };
        };
        entrada("btnDemoRomaneio", "Romaneio", [](IImplementsEdoc& e) {
            preencher(14, {4001});
            e.gerenciarRomaneio();
        });
        // The shipment whose invoices were shipped through the reader (cancellation with a reason).
        entrada("btnDemoRomaneioLeitor", "Romaneio Leitor", [](IImplementsEdoc& e) {
            preencher(14, {4002});
            e.gerenciarRomaneio();
        });
        // The branch's shipment shipped through the reader, on the component screen.
        entrada(
            "btnDemoRomaneioLeitorComponentes", "Romaneio Leitor (Filial)",
            [](IImplementsEdoc& e) {
                preencher(14, {4051});
                e.gerenciarRomaneio();
            },
            kEmpresaComponentes);
        // The branch's shipment carried by a trip with its CT-e, on the component screen.
        entrada(
            "btnDemoRomaneioViagemComponentes", "Romaneio Viagem (Filial)",
            [](IImplementsEdoc& e) {
                preencher(14, {4052});
                e.gerenciarRomaneio();
            },
            kEmpresaComponentes);
        // The butcher chain's shipment: its sale in typing, whose customer takes the expedition file.
        entrada("btnDemoRomaneioExpedicao", "Romaneio Expedição", [](IImplementsEdoc& e) {
            preencher(14, {4009});
            e.gerenciarRomaneio();
        });
        // The shipment of a sale in typing paid on a card through the checkout payment link.
        entrada("btnDemoRomaneioCartao", "Romaneio Venda Cartão", [](IImplementsEdoc& e) {
            preencher(14, {4111});
            e.gerenciarRomaneio();
        });
        // The shipment of a sale in typing to a customer of the meat-traceability service.
        entrada("btnDemoRomaneioRastreio", "Romaneio Rastreabilidade", [](IImplementsEdoc& e) {
            preencher(14, {4121});
            e.gerenciarRomaneio();
        });
        // The shipment of two authorized sales whose slips the documents button builds.
        entrada("btnDemoRomaneioBoletos", "Romaneio Boletos", [](IImplementsEdoc& e) {
            preencher(14, {4029});
            e.gerenciarRomaneio();
        });
        // The distribution centre's shipment whose trip goes to the SOAP trip service from the
        // monitoring button: its three issued invoices under key 1.
        entrada(
            "btnDemoRomaneioMonitoramento", "Romaneio Monitoramento",
            [](IImplementsEdoc& e) {
                preencher(14, {7850});
                preencher(1, {7851, 7852, 7853});
                e.gerenciarRomaneio();
            },
            kEmpresaMonitoramento);
        entrada("btnDemoCTe", "CTe", [](IImplementsEdoc& e) {
            preencher(15, {201, 202, 203, 204, 205, 211, 212, 213, 214, 215, 216, 217, 218, 219});
            e.gerenciarCTe();
        });
        // The branch's CT-e on the component screen: the 4.00 CT-e 901 of two series, the 3.00
        // and the first layout's, a paper CT and one of the outside-system category.
        entrada(
            "btnDemoCTeComponentes", "CTe (Filial)",
            [](IImplementsEdoc& e) {
                preencher(15, {231, 232, 233, 234, 237, 238});
                e.gerenciarCTe();
            },
            kEmpresaComponentes);
        // The branch's trip with its typed and its authorised CT-e, on the component screen.
        entrada(
            "btnDemoViagemComponentes", "Viagem (Filial)",
            [](IImplementsEdoc& e) {
                preencher(14, {331});
                e.gerenciarViagem();
            },
            kEmpresaComponentes);
        // The two authorized CT-e of the trip handed to an outside carrier: their contract and
        // declaration come from the document models.
        entrada("btnDemoCTeSubcontratado", "CTe Subcontratado", [](IImplementsEdoc& e) {
            preencher(15, {4701, 4702});
            e.gerenciarCTe();
        });
        // The cargo manifests: in typing, authorized, closed and cancelled.
        entrada("btnDemoMDFe", "MDFe", [](IImplementsEdoc& e) {
            preencher(16, {611, 612, 613, 614, 615, 616});
            e.gerenciarMDFe();
        });
        // The branch's manifests on the component screen for their events: authorised, closed, in
        // typing, cancelled and in typing in contingency.
        entrada(
            "btnDemoMDFeEventosComponentes", "MDFe Eventos (Filial)",
            [](IImplementsEdoc& e) {
                preencher(16, {631, 632, 633, 634, 635, 636});
                e.gerenciarMDFe();
            },
            kEmpresaComponentes);
        // The branch's cargo manifests in typing, on the component screen.
        entrada(
            "btnDemoMDFeComponentes", "MDFe (Filial)",
            [](IImplementsEdoc& e) {
                preencher(16, {621, 622, 623, 624});
                e.gerenciarMDFe();
            },
            kEmpresaComponentes);
        entrada("btnDemoViagem", "Viagem", [](IImplementsEdoc& e) {
            preencher(14, {301});
            e.gerenciarViagem();
        });
        entrada("btnDemoNFSe", "NFSe", [](IImplementsEdoc& e) {
            preencher(kChaveNFSeDemo, {111, 112});
            e.gerenciarNFSe(kChaveNFSeDemo);
        });
        // The branch's typing service invoices on the component screen, sent through the manager server.
        entrada(
            "btnDemoNFSeComponentes", "NFSe (Filial)",
            [](IImplementsEdoc& e) {
                preencher(kChaveNFSeDemo, {163, 164});
                e.gerenciarNFSe(kChaveNFSeDemo);
            },
            kEmpresaComponentes);
        entrada("btnDemoOrdemCompra", "Ordem de Compra", [](IImplementsEdoc& e) { e.gerenciarOrdemCompra(701); });
        // The depot's shipment of three typing invoices printed on pre-printed forms.
        entrada(
            "btnDemoRomaneioFormulario", "Romaneio Formulário (Depósito)",
            [](IImplementsEdoc& e) {
                preencher(14, {4860});
                e.gerenciarRomaneio();
            },
            kEmpresaFormularios);
        // The branch's authorised NF-e of edible products, whose certificate and guide print.
        entrada("btnDemoNFeCertificadoComponentes", "NF-e Certificado (Filial)", [](IImplementsEdoc& e) { e.gerenciarNFe(4865); },
                kEmpresaComponentes);
        // The two subcontracted CT-e on the component screen.
        entrada(
            "btnDemoCTeSubcontratadoComponentes", "CTe Subcontratado (Filial)",
            [](IImplementsEdoc& e) {
                preencher(15, {4701, 4702});
                e.gerenciarCTe();
            },
            kEmpresaComponentes);
        // The freight letters (a new one with its CIOT, a printed one) and the insured CT-e of the
        // trip on the component screen.
        entrada(
            "btnDemoCTeCartaFreteComponentes", "CTe Carta Frete (Filial)",
            [](IImplementsEdoc& e) {
                preencher(15, {4101, 4104, 4111});
                e.gerenciarCTe();
            },
            kEmpresaComponentes);
        // The branch's three shipments of the day, each with its authorised invoice, whose
        // commitment term prints from the branch's document model.
        entrada(
            "btnDemoRomaneiosTermoComponentes", "Romaneios Termo (Filial)",
            [](IImplementsEdoc& e) {
                preencher(14, {4881, 4882, 4883});
                e.gerenciarRomaneio();
            },
            kEmpresaComponentes);
        // The branch's shipment of two authorised NF-e (27 items; a traceable batch) for its
        // delivery receipts on the component screen.
        entrada(
            "btnDemoRomaneioComprovantesComponentes", "Romaneio Comprovantes (Filial)",
            [](IImplementsEdoc& e) {
                preencher(14, {4870});
                e.gerenciarRomaneio();
            },
            kEmpresaComponentes);
        // The sale in typing whose slips are registered at the slip registration service.
        entrada("btnDemoNFeBoleto", "NF-e Boleto Registrado", [](IImplementsEdoc& e) { e.gerenciarNFe(4609); });
        C_Global_Form::LayoutTela(*this)->addWidget(painel, 1);
    }
};

TF_DemoEDoc* F_DemoEDoc = nullptr;

} // namespace

plat::ui::Form* criar() { return plat::ui::createForm(F_DemoEDoc); }

} // namespace C_DemoEDoc
