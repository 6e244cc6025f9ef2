/*
 * Enters this folder's dialogs, routines and SOAP interface in the program's registries, through
 * one call into each unit. The insurance routine is added here directly, as a function object
 * under its own name, since its unit has no registering function in this list. Callers then find a
 * dialog or routine by its global name.
 */
#include "fiscal_dialogs/FiscalDialogs.h"

#include "fiscal_dialogs/U_AverbacaoSeguro.h"
#include "fiscal_dialogs/U_AverbacaoSeguroATM.h"
#include "fiscal_dialogs/U_CartaCorrecaoEletronica.h"
#include "fiscal_dialogs/U_Inutilizacao_CTe.h"
#include "fiscal_dialogs/U_Inutilizacao_eDoc.h"
#include "fiscal_dialogs/U_SAT.h"
#include "fiscal_dialogs/U_eDocContingenciaEPEC.h"
#include "fiscal_dialogs/U_eDocCancelamento.h"
#include "fiscal_dialogs/U_eDocObservacao.h"
#include "fiscal_dialogs/U_eDocSetaChaveNFSe.h"
#include "fiscal_dialogs/U_eDocValidaNumeroNota.h"
#include "fiscal_dialogs/U_eDoc_Impressao_Comprovantes.h"
#include "fiscal_dialogs/U_ImprimeDocumento.h"
#include "fiscal_dialogs/U_LayoutNotaFiscal.h"
#include "fiscal_dialogs/U_Rel_Nota_Avulsa_Certificado_Inspecao.h"
#include "fiscal_dialogs/U_eDocImpressaoDocumentos.h"
#include "fiscal_dialogs/api/DialogRegistry.h"

namespace fiscal_dialogs {

void registerDialogs()
{
    // This call registers the SOAP interface that the insurance proxy looks up by name on each
    // request; without it averbarCTe ends in an exception.
    U_AverbacaoSeguroATM::registrarInterface();
    U_SAT::registrar();
    U_eDocCancelamento::registrar();
    U_eDocObservacao::registrar();
    U_CartaCorrecaoEletronica::registrar();
    U_Inutilizacao_eDoc::registrar();
    U_Inutilizacao_CTe::registrar();
    U_eDocValidaNumeroNota::registrar();
    U_eDocSetaChaveNFSe::registrar();
    U_eDoc_Impressao_Comprovantes::registrar();
    U_eDocContingenciaEPEC::registrar();
    U_ImprimeDocumento::registrar();
    U_eDocImpressaoDocumentos::registrar();
    U_LayoutNotaFiscal::registrar();
    U_Rel_Nota_Avulsa_Certificado_Inspecao::registrar();
    // The TAverbarCTe wrapper gives the stored value the exact type of the registry entry, and the
    // lambda captures nothing, so it depends on no object's lifetime.
    api::DialogRegistry::add(QStringLiteral("averbarCTe"), api::TAverbarCTe([](std::uint8_t operacao,
                                                                                api::TXMLAverbacao& retorno, double idCte) {
                                 U_AverbacaoSeguro::averbarCTe(operacao, retorno, idCte);
                             }));
}

} // namespace fiscal_dialogs
