#pragma once
// The export of the chosen NF-e's files (their XML or their DANFE) for the invoice screens.
#include <QString>

namespace plat::edoc { class NFeComponent; }

namespace U_ControleTipoDocumento {

// Writes one file per NF-e whose id stands under key 25 of the IN-list table, named by its access
// key: its stored XML (tipoArquivo 0) or its DANFE as PDF (any other kind) through an NF-e
// component of the company, with the template given or, when empty, the component's
// "Danfe/retrato.rtm". One NF-e goes straight into the folder; several go to the temporary
// folder and, with messages shown, into the folder's archive "ArquivosCompactados - XML.zip" or
// "- Danfe.zip"; without messages the DANFEs are merged into one PDF that the desktop opens. A
// DANFE that fails stops the export with " Falha ao obter a DANFE da NFe!" and its error; a
// folder that is not there fails with a file error before any file is written; other errors
// propagate unchanged. "\" in the folder is the platform's separator.
void exportarDocumentosNFe(bool exibeMensagens, int tipoArquivo, int codigoEmpresa, int quantidade,
                           const QString& pasta, const QString& arquivoModelo);
// The same through the component given (the caller's, configured for the company).
void exportarDocumentosNFe(bool exibeMensagens, int tipoArquivo, int quantidade, const QString& pasta,
                           const QString& arquivoModelo, plat::edoc::NFeComponent& componente);

} // namespace U_ControleTipoDocumento
