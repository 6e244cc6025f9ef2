#pragma once
// The SQL of the MDF-e TX2 builder: the header over the manifest view and the group blocks that
// follow it. Column aliases are the layout's field ids; the last column of each is the row key.
#include <QStringList>

namespace U_eDoc_TX2MDFe_SQL {

// Parameters ID_MDFE and hashCSRT.
// fusoSessao: the session time zone in dhEmi_14 (else the emitter state's).
QStringList sqlTagsMDFe(bool fusoSessao = false);
// Each with parameter ID_MDFE.
QStringList sqlTagsMDFeMunicipioCarregamento();
QStringList sqlTagsMDFePercurso();
QStringList sqlTagsMunicipioDescarga();
// Parameters ID_MDFE and MUNICIPIO (the IBGE code of the unloading municipality).
QStringList sqlTagsMDFeCTe();
QStringList sqlTagsMDFeCT();
QStringList sqlTagsMDFeNFe();
QStringList sqlTagsMDFeNF();
QStringList sqlTagsMDFeLacre();
// Parameters ID_MDFE and NT_2021_001.
QStringList sqlTagsMDFeModalRodoviario();
QStringList sqlTagsMDFeCiotRodoviario();
QStringList sqlTagsMDFeCondutor();
QStringList sqlTagsMDFeReboque();
// Parameters ID_MDFE and NT_2021_001.
QStringList sqlTagsMDFeValePedagio();
// Parameters ID_MDFE and NT_2022_001; no row when the manifest has a complete CIOT or a toll voucher.
// qualquerCIOT: any CIOT row leaves the party out (else only a complete one).
QStringList sqlTagsMDFeContratante(bool qualquerCIOT = false);
QStringList sqlTagsMDFeSeguro();
// Parameter ID_MDFE_SEGURO.
QStringList sqlTagsMDFeAverbacao();
// Parameters ID_MDFE, NT_2021_001, NT_2021_002 and NT_2022_001.
QStringList sqlTagsMDFeInfPag();
QStringList sqlTagsMDFeComp();
QStringList sqlTagsMDFeInfPrazo();

} // namespace U_eDoc_TX2MDFe_SQL
