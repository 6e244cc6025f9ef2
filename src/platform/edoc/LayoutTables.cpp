/*
 * Describes the XML layouts of the fiscal documents as compact text tables and turns them into
 * LayoutTable objects that map a TX2 field id to its element, group and position. The first call
 * of layoutTable parses all three texts into static objects; later calls only pick one by document
 * kind and version. The parser gives fields and groups running order numbers from their place in
 * the text, so moving a line or an id in a table changes the order recorded for the XML. Groups
 * written in braces stay open in the table and get their element name from chooseNFe, which looks
 * at the values present.
 */
#include "platform/edoc/LayoutTables.h"

#include <QHash>
#include <QStringList>

namespace plat::edoc {

namespace {

// The NF-e / NFC-e layout 4.00. Each line: a group's path below the document's inner element,
// then the field ids written in it, in the layout's order; lines are in the layout's order too.
// "*" marks a group that repeats, "{name}" a group chosen by a rule from its fields
// (the ICMS situation, the IPI/PIS/COFINS situation, the kind of a referenced paper document),
// "#after G E F" places E right after F in the chosen group G, where G's order differs from the
// other groups of its choice. "@" a field written as an attribute, "~" an optional amount the layout refuses as zero (left
// out when it is zero). Ids are matched without regard to case; the element's
// name is the id before its last "_".
const char* const kNFe400 = R"(
#root NFe infNFe NFe http://www.portalfiscal.inf.br/nfe
#required ide emit det total transp pag
#block ITEM det*
#block COBRANCA cobr
#block NREF ide/NFref*
#block AUTXML autXML*
#block DI det*/prod/DI*
#block ADI det*/prod/DI*/adi*
#block DETEXPORT det*/prod/detExport*
#block EXPORTIND det*/prod/detExport*/exportInd
#block LA18 det*/prod/comb/origComb*
#block YA pag/detPag*
#block YB infIntermed
#block Z10 infAdic/procRef*
#after ICMS90 pRedBC vBC
#after ICMSPart pRedBC vBC
#after ICMSSN900 pRedBC vBC
: @versao_A02 @Id_A03
ide: cUF_B02 cNF_B03 natOp_B04 mod_B06 serie_B07 nNF_B08 dhEmi_B09 dhSaiEnt_B10 tpNF_B11 idDest_B11a cMunFG_B12 tpImp_B21 tpEmis_B22 cDV_B23 tpAmb_B24 finNFe_B25 indFinal_B25a indPres_B25b indIntermed_B25c procEmi_B26 verProc_B27 dhCont_B28 xJust_B29
ide/NFref*: refNFe_BA02 refNFeSig_BA02a
ide/NFref*/{ref}: cUF_BA11 AAMM_BA12 CNPJ_BA13 CPF_BA14 IE_BA15 mod_BA16 serie_BA17 nNF_BA18
ide/NFref*: refCTe_BA19
ide/NFref*/refECF: mod_BA21 nECF_BA22 nCOO_BA23
emit: CNPJ_C02 CPF_C02a xNome_C03 xFant_C04
emit/enderEmit: xLgr_C06 nro_C07 xCpl_C08 xBairro_C09 cMun_C10 xMun_C11 UF_C12 CEP_C13 cPais_C14 xPais_C15 fone_C16
emit: IE_C17 IEST_C18 IM_C19 CNAE_C20 CRT_C21
dest: CNPJ_E02 CPF_E03 idEstrangeiro_E03a xNome_E04
dest/enderDest: xLgr_E06 nro_E07 xCpl_E08 xBairro_E09 cMun_E10 xMun_E11 UF_E12 CEP_E13 cPais_E14 xPais_E15 fone_E16
dest: indIEDest_E16a IE_E17 ISUF_E18 IM_E18a email_E19
retirada: CNPJ_F02 CPF_F02a xNome_F02b xLgr_F03 nro_F04 xCpl_F05 xBairro_F06 cMun_F07 xMun_F08 UF_F09 CEP_F10 cPais_F11 xPais_F12 fone_F13 email_F14 IE_F15
entrega: CNPJ_G02 CPF_G02a xNome_G02b xLgr_G03 nro_G04 xCpl_G05 xBairro_G06 cMun_G07 xMun_G08 UF_G09 CEP_G10 cPais_G11 xPais_G12 fone_G13 email_G14 IE_G15
autXML*: CNPJ_GA02 CPF_GA03
det*: @nItem_H02
det*/prod: cProd_I02 cEAN_I03 cBarra_I03a xProd_I04 NCM_I05 NVE_I05a CEST_I05c indEscala_I05d CNPJFab_I05e cBenef_I05f EXTIPI_I06 CFOP_I08 uCom_I09 qCom_I10 vUnCom_I10a vProd_I11 cEANTrib_I12 cBarraTrib_I12a uTrib_I13 qTrib_I14 vUnTrib_I14a ~vFrete_I15 ~vSeg_I16 ~vDesc_I17 ~vOutro_I17a indTot_I17b
det*/prod/DI*: nDI_I19 dDI_I20 xLocDesemb_I21 UFDesemb_I22 dDesemb_I23 tpViaTransp_I23a vAFRMM_I23b tpIntermedio_I23c CNPJ_I23d UFTerceiro_I23e cExportador_I24
det*/prod/DI*/adi*: nAdicao_I26 nSeqAdic_I27 cFabricante_I28 ~vDescDI_I29 nDraw_I29a
det*/prod/detExport*: nDraw_I50
det*/prod/detExport*/exportInd: nRE_I53 chNFe_I54 qExport_I55
det*/prod: xPed_I60 nItemPed_I61 nFCI_I70
det*/prod/comb: cProdANP_LA02 descANP_LA03 pGLP_LA03a pGNn_LA03b pGNi_LA03c vPart_LA03d CODIF_LA04 qTemp_LA05 UFCons_LA06 pBio_LA17
det*/prod/comb/origComb*: indImport_LA19 cUFOrig_LA20 pOrig_LA21
det*/imposto: vTotTrib_M02
det*/imposto/ICMS/{ICMS}: orig_N11 CST_N12 CSOSN_N12a modBC_N13 pRedBC_N14 vBC_N15 pICMS_N16 vICMS_N17 vBCFCP_N17a pFCP_N17b vFCP_N17c modBCST_N18 pMVAST_N19 pRedBCST_N20 vBCST_N21 pICMSST_N22 vICMSST_N23 vBCFCPST_N23a pFCPST_N23b vFCPST_N23d vBCSTRet_N26 pST_N26a vICMSSubstituto_N26b vICMSSTRet_N27 vBCFCPSTRet_N27a pFCPSTRet_N27b vFCPSTRet_N27d vICMSDeson_N28a motDesICMS_N28 pCredSN_N29 vCredICMSSN_N30 pRedBCEfet_N34 vBCEfet_N35 pICMSEfet_N36 vICMSEfet_N37
det*/imposto/IPI: CNPJProd_O03 cSelo_O04 qSelo_O05 cEnq_O06
det*/imposto/IPI/{IPI}: CST_O09 vBC_O10 pIPI_O13 qUnid_O11 vUnid_O12 vIPI_O14
det*/imposto/II: vBC_P02 vDespAdu_P03 vII_P04 vIOF_P05
det*/imposto/PIS/{PIS}: CST_Q06 vBC_Q07 pPIS_Q08 qBCProd_Q10 vAliqProd_Q11 vPIS_Q09
det*/imposto/COFINS/{COFINS}: CST_S06 vBC_S07 pCOFINS_S08 qBCProd_S09 vAliqProd_S10 vCOFINS_S11
det*/imposto/ISSQN: vBC_U02 vAliq_U03 vISSQN_U04 cMunFG_U05 cListServ_U06 vDeducao_U07 vOutro_U08 vDescIncond_U09 vDescCond_U10 vISSRet_U11 indISS_U12 cServico_U13 cMun_U14 cPais_U15 nProcesso_U16 indIncentivo_U17
det*/impostoDevol: pDevol_UA02
det*/impostoDevol/IPI: vIPIDevol_UA04
det*: infAdProd_V01
total/ICMSTot: vBC_W03 vICMS_W04 vICMSDeson_W04a vFCPUFDest_W04c vICMSUFDest_W04e vICMSUFRemet_W04g vFCP_W04h vBCST_W05 vST_W06 vFCPST_W06a vFCPSTRet_W06b vProd_W07 vFrete_W08 vSeg_W09 vDesc_W10 vII_W11 vIPI_W12 vIPIDevol_W12a vPIS_W13 vCOFINS_W14 vOutro_W15 vNF_W16 vTotTrib_W16a
transp: modFrete_X02
transp/transporta: CNPJ_X04 CPF_X05 xNome_X06 IE_X07 xEnder_X08 xMun_X09 UF_X10
transp/veicTransp: placa_X19 UF_X20 RNTC_X21
transp/reboque*: placa_X23 UF_X24 RNTC_X25
transp/vol*: qVol_X27 esp_X28 marca_X29 nVol_X30 pesoL_X31 pesoB_X32
cobr/fat: nFat_Y03 vOrig_Y04 ~vDesc_Y05 vLiq_Y06
cobr/dup*: nDup_Y08 dVenc_Y09 vDup_Y10
pag/detPag*: indPag_YA01b tPag_YA02 xPag_YA02a vPag_YA03 dPag_YA03a CNPJPag_YA03c UFPag_YA03d
pag/detPag*/card: tpIntegra_YA04a CNPJ_YA05 tBand_YA06 cAut_YA07 CNPJReceb_YA07a idTermPag_YA07b
pag: vTroco_YA09
infIntermed: CNPJ_YB02 idCadIntTran_YB03
infAdic: infAdFisco_Z02 infCpl_Z03
infAdic/obsCont*: @xCampo_Z05 xTexto_Z06
infAdic/obsFisco*: @xCampo_Z08 xTexto_Z09
infAdic/procRef*: nProc_Z11 indProc_Z12
exporta: UFSaidaPais_ZA02 xLocExporta_ZA03 xLocDespacho_ZA04
compra: xNEmp_ZB02 xPed_ZB03 xCont_ZB04
infRespTec: CNPJ_ZD02 xContato_ZD04 email_ZD05 fone_ZD06 idCSRT_ZD08 hashCSRT_ZD09
#outside EmailDestinatario EmailCCo Assunto Texto AnexaPDF
)";

// The CT-e layout 4.00 (road modal), in the same notation; "id=Name" gives an element's name
// where the TX2 id spells it otherwise. The TX2 text of a CT-e closes the document block before
// its group blocks (Tx2.h); each group block opens a fresh instance of its repeating group.
// "#const G E V" writes element E with value V first in group G whenever G is written; fields
// of the earlier layouts that 4.00 no longer has are outside the XML.
const char* const kCTe400 = R"(
#root CTe infCte CTe http://www.portalfiscal.inf.br/cte
#required ide emit vPrest imp
#key versao_2 id_3 ide/nCT ide/cCT cdv_16
#block INFNFE infCTeNorm/infDoc/infNFe*
#block INFNF infCTeNorm/infDoc/infNF*
#block INFOUTROS infCTeNorm/infDoc/infOutros*
#block COMP vPrest/Comp*
#block INFQ infCTeNorm/infCarga/infQ*
#block EMIDOCANT infCTeNorm/docAnt/emiDocAnt*
#block IDDOCANTELE infCTeNorm/docAnt/emiDocAnt*/idDocAnt/idDocAntEle*
#block INFCTEMULTIMODAL infCTeNorm/infServVinc/infCTeMultimodal*
#block INFCTECOMP infCteComp*
#block COMPCOMP vPrest/Comp*
#block OBSCONT compl/ObsCont*
#const imp/ICMS/ICMSSN CST 90
: @versao_2=versao @id_3=Id
ide: cUF_5 cCT_6 CFOP_7 natOp_8 mod_10 serie_11 nCT_12 dhEmi_13 tpImp_14 tpEmis_15 cDV_16 tpAmb_17 tpCTE_18=tpCTe procEmi_19 verProc_20 cMunEnv_672 xMunEnv_673 UFEnv_674 modal_25 tpServ_26 cMunIni_27 xMunIni_28 UFini_29=UFIni cMunFim_30 xMunFim_31 UFFim_32 retira_33 indIEToma_1406
ide/toma3: toma_36=toma
ide/toma4: toma_38=toma cnpj_39=CNPJ cpf_40=CPF IE_41 xNome_42 xFant_43 fone_44
ide/toma4/enderToma: xlgr_46=xLgr nro_47 xcpl_48=xCpl xBairro_49 cMun_50 xMun_51 cep_52=CEP uf_53=UF cPais_54 xPais_55
ide/toma4: Email_601=email
ide: dhCont_602 xJust_603
compl: xObs_87
compl/ObsCont*: @xCampo_89 xTexto_90
emit: cnpj_95=CNPJ ie_96=IE xNome_97 xFant_98
emit/enderEmit: xLgr_100 nro_101 xCpl_102 xBairro_103 cMun_104 xMun_105 cep_106=CEP uf_107=UF fone_110
emit: CRT_1573
rem: cnpj_112=CNPJ cpf_113=CPF ie_114=IE xNome_115 xFant_116 fone_117
rem/enderReme: xLgr_119 nro_120 xCpl_121 xBairro_122 cMun_123 xMun_124 cep_125=CEP uf_126=UF cPais_127 xPais_128
rem: email_604=email
exped: cnpj_165=CNPJ cpf_166=CPF ie_167=IE xNome_168 fone_169
exped/enderExped: xLgr_171 nro_172 xCpl_173 xBairro_174 cMun_175 xMun_176 CEP_177 UF_178 cpais_179=cPais xPais_180
receb: cnpj_182=CNPJ cpf_183=CPF ie_184=IE xNome_185 fone_186
receb/enderReceb: xLgr_188 nro_189 xCpl_190 xBairro_191 cMun_192 xMun_193 CEP_194 UF_195 cpais_196=cPais xPais_197
dest: cnpj_199=CNPJ cpf_200=CPF ie_201=IE xNome_202 fone_203 isuf_204=ISUF
dest/enderDest: xLgr_206 nro_207 xCpl_208 xBairro_209 cMun_210 xMun_211 cep_212=CEP uf_213=UF cPais_214 xPais_215
dest: email_608=email
vPrest: vTPrest_228 vRec_229
vPrest/Comp*: xNome_231 vComp_232 xNome_471=xNome vComp_472=vComp
imp/ICMS/ICMS00: cst_609=CST vBC_610 pICMS_611 vICMS_612
imp/ICMS/ICMS20: cst_613=CST pRedBC_614 vBC_615 pICMS_616 vICMS_617 vICMSDeson_522 cBenef_523
imp/ICMS/ICMS45: cst_618=CST vICMSDeson_524 cBenef_525
imp/ICMS/ICMS60: cst_619=CST vBCSTRet_620 vICMSSTRet_621 pICMSSTRet_622 vICMSDeson_526 cBenef_527
imp/ICMS/ICMS90: cst_624=CST pRedBC_625 vBC_626 pICMS_627 vICMS_628 vICMSDeson_528 cBenef_529
imp/ICMS/ICMSOutraUF: cst_630=CST pRedBCOutraUF_631 vBCOutraUF_632 pICMSOutraUF_633 vICMSOutraUF_634 vICMSDeson_530 cBenef_531
imp/ICMS/ICMSSN: indSN_635
imp: infAdFisco_267
imp/ICMSUFFim: vBCUFFim_676 pFCPUFFim_682 pICMSUFFim_677 pICMSInter_678 vFCPUFFim_683 vICMSUFFim_680 vICMSUFIni_681
infCTeNorm/infCarga: vCarga_671 proPred_271
infCTeNorm/infCarga/infQ*: cUnid_274 tpMed_275 qCarga_276
infCTeNorm/infDoc/infNF*: mod_605=mod serie_132 nDoc_133 dEmi_134 vBC_135 vICMS_136 vBCST_137 vST_138 vProd_139 vNF_140 nCFOP_141
infCTeNorm/infDoc/infNFe*: chave_156 pin_157=PIN
infCTeNorm/infDoc/infOutros*: tpDoc_159 descOutros_160 nDoc_161 dEmi_162 vDocFisc_163 dPrev_801
infCTeNorm/docAnt/emiDocAnt*: CNPJ_284 IE_286 UF_287 xNome_288
infCTeNorm/docAnt/emiDocAnt*/idDocAnt/idDocAntEle*: chCTe_1410
infCTeNorm/infModal: @versaoModal_636=versaoModal
infCTeNorm/infModal/rodo: rntrc_305=RNTRC
infCTeNorm/cobr/fat: nfat_637=nFat vOrig_638 vDesc_639 vLiq_640
infCTeNorm/infCteSub: chcte_452=chCte indAlteraToma_1412
infCTeNorm/infServVinc/infCTeMultimodal*: ChCTeMultimodal_1415=chCTeMultimodal
infCteComp*: chave_467=chCTe chCTE_1414=chCTe
infRespTec: CNPJ_471 xContato_472 email_473 fone_474 idCSRT_475 hashCSRT_476
#outside forpag_9 RefCTE_21 cnpj_217 xNome_219 xLgr_220 nro_221 xBairro_223 cMun_224 xMun_225 uf_226 refNFe_454 refCTe_463 cnpj_456 mod_457 serie_458 nro_460 valor_461 dEmi_462 refCTeAnu_465 chCTe_509 dEmi_510 dPrev_306 lota_307 CIOT_1001 xNome_354 cpf_355 pICMSInterPart_679 emaildestinatario
)";

// The MDF-e layout 3.00 with its road modal (rodo inside infModal). Its TX2 text has the CT-e's
// shape (Tx2.h): the document between "incluirenviMDFe" and "salvarenviMDFe", its groups after
// it. "#block B =G" goes on in G's current instance instead of opening a fresh one (the
// endorsements of an insurance), "+" marks an element that repeats, "#attr G A V" a fixed
// attribute of group G. The modal's version is the layout's: the text carries the emitting
// program's version there, which is no part of the XML. The paper documents (infCT, infNF) and
// their counts left the layout with 3.00.
const char* const kMDFe300 = R"(
#root MDFe infMDFe MDFe http://www.portalfiscal.inf.br/mdfe
#required ide emit infModal infDoc tot
#key versao_2 id_3 ide/nMDF ide/cMDF cdv_12
#block INFMUNCARREGA ide/infMunCarrega*
#block INFPERCURSO ide/infPercurso*
#block INFMUNDESCARGA infDoc/infMunDescarga*
#block INFCTE infDoc/infMunDescarga*/infCTe*
#block INFNFE infDoc/infMunDescarga*/infNFe*
#block LACRES lacres*
#block RODO infModal/rodo
#block INFCIOT infModal/rodo/infANTT/infCIOT*
#block CONDUTOR infModal/rodo/veicTracao/condutor*
#block VEICREBOQUE infModal/rodo/veicReboque*
#block DISP infModal/rodo/infANTT/valePed/disp*
#block INFCONTRATANTE infModal/rodo/infANTT/infContratante*
#block SEG seg*
#block NAVER =seg*
#block INFPAG infModal/rodo/infANTT/infPag*
#block COMP infModal/rodo/infANTT/infPag*/Comp*
#block INFPRAZO infModal/rodo/infANTT/infPag*/infPrazo*
#attr infModal versaoModal 3.00
#outside idLote versao versaoModal_42 qCT_70 qNF_72
: @versao_2=versao @id_3=Id
ide: cUF_5 tpAmb_6 tpEmit_7 tpTransp_20 mod_8 serie_9 nMDF_10 cMDF_11 cDV_12 modal_13 dhEmi_14 tpEmis_15 procEmi_16 verProc_17 UFIni_18 UFFim_19
ide/infMunCarrega*: cMunCarrega_21 xMunCarrega_22
ide/infPercurso*: UFPer_24
emit: CNPJ_26 IE_27 xNome_28 xFant_29
emit/enderEmit: xLgr_31 nro_32 xCpl_33 xBairro_34 cMun_35 xMun_36 CEP_37 UF_38 fone_39 email_40
infModal/rodo/infANTT: RNTRC_rodo_2=RNTRC
infModal/rodo/infANTT/infCIOT*: CIOT_rodo_3=CIOT CPF_rodo_160=CPF CNPJ_rodo_161=CNPJ
infModal/rodo/infANTT/valePed/disp*: CNPJForn_rodo_25=CNPJForn CNPJPg_rodo_26=CNPJPg CPFPg_rodo_211=CPFPg nCompra_rodo_27=nCompra vValePed_rodo_71=vValePed tpValePed_rodo_212=tpValePed
infModal/rodo/infANTT/valePed: CATEGCOMBVEIC_RODO_213=categCombVeic
infModal/rodo/infANTT/infContratante*: xNome_210 CPF_rodo_172=CPF CNPJ_rodo_173=CNPJ idEstrangeiro_211
infModal/rodo/infANTT/infContratante*/infContrato: NroContrato_219 vContratoGlobal_220
infModal/rodo/infANTT/infPag*: xnome_185=xNome CPF_186 CNPJ_187 idEstrangeiro_188
infModal/rodo/infANTT/infPag*/Comp*: tpComp_194 vComp_195 xComp_196
infModal/rodo/infANTT/infPag*: vContrato_189 indAltoDesemp_214 indPag_190 vAdiant_216 indAntecipaAdiant_217
infModal/rodo/infANTT/infPag*/infPrazo*: nParcela_197 dVenc_198 vParcela_199
infModal/rodo/infANTT/infPag*: tpAntecip_218
infModal/rodo/infANTT/infPag*/infBanc: codBanco_191 codAgencia_192 CNPJIPEF_193 PIX_215
infModal/rodo/veicTracao: cInt_rodo_5=cInt placa_rodo_6=placa tara_rodo_7=tara capKG_rodo_8=capKG capM3_rodo_9=capM3
infModal/rodo/veicTracao/prop: CPF_rodo_28=CPF CNPJ_rodo_29=CNPJ RNTRC_rodo_11=RNTRC xNome_rodo_30=xNome IE_rodo_31=IE UF_rodo_32=UF tpProp_33
infModal/rodo/veicTracao/condutor*: xNome_rodo_13=xNome CPF_rodo_14=CPF
infModal/rodo/veicTracao: tpRod_rodo_34=tpRod tpCar_rodo_35=tpCar UF_rodo_36=UF
infModal/rodo/veicReboque*: cInt_rodo_16=cInt placa_rodo_17=placa tara_rodo_18=tara capKG_rodo_19=capKG capM3_rodo_20=capM3
infModal/rodo/veicReboque*/prop: CPF_rodo_37=CPF CNPJ_rodo_38=CNPJ RNTRC_rodo_22=RNTRC xNome_rodo_39=xNome IE_rodo_40=IE UF_rodo_41=UF tpProp_42
infModal/rodo/veicReboque*: tpCar_rodo_43=tpCar UF_rodo_44=UF
infDoc/infMunDescarga*: cMunDescarga_46 xMunDescarga_47
infDoc/infMunDescarga*/infCTe*: chCTe_49
infDoc/infMunDescarga*/infNFe*: chNFe_58 SegCodBarra_59
seg*/infResp: respSeg_153 CNPJ_154 CPF_155
seg*/infSeg: xSeg_156 CNPJ_157
seg*: nApol_158 +nAver_159
prodPred: tpCarga_200 xProd_201 cEAN_202 NCM_203
prodPred/infLotacao/infLocalCarrega: CEP_204
prodPred/infLotacao/infLocalDescarrega: CEP_207
tot: ~qCTe_69 ~qNFe_71 vCarga_73 cUnid_74 qCarga_75
lacres*: nLacre_77
infAdic: infAdFisco_79 infCpl_80
infRespTec: CNPJ_179 XCONTATO_180=xContato EMAIL_181=email FONE_182=fone idCSRT_183 hashCSRT_184
)";

// Maps "rule:CST:code" or "rule:CSOSN:code" to the name of the group element that the code calls
// for. The rule is the word between braces in the NF-e table. A code that is not listed has no
// entry, so a lookup with value() gives an empty string.
const QHash<QString, QString>& choiceGroups()
{
    // Built once by the lambda at the first call and constant afterwards, so the returned
    // reference stays valid until the program ends.
    static const QHash<QString, QString> m = [] {
        QHash<QString, QString> h;
        // These codes each have a group of their own, named after the code: "ICMS:CST:20" gives
        // ICMS20.
        for (const char* c : {"00", "02", "10", "15", "20", "30", "51", "53", "60", "61", "70", "90"})
            h.insert(QStringLiteral("ICMS:CST:") + QLatin1String(c), QStringLiteral("ICMS") + QLatin1String(c));
        // Three codes share one element, so CST 41 and 50 are written as ICMS40 too; the code
        // itself still tells them apart inside the group.
        for (const char* c : {"40", "41", "50"})
            h.insert(QStringLiteral("ICMS:CST:") + QLatin1String(c), QStringLiteral("ICMS40"));
        // The first of each pair is the code and the second the suffix of the group, so CSOSN 103,
        // 300 and 400 all give ICMSSN102, and 203 gives ICMSSN202. The explicit std::pair on the
        // first element fixes the type of the list; the other braces are converted to it.
        for (const auto& [c, g] : {std::pair{"101", "101"}, {"102", "102"}, {"103", "102"}, {"300", "102"},
                                   {"400", "102"}, {"201", "201"}, {"202", "202"}, {"203", "202"},
                                   {"500", "500"}, {"900", "900"}})
            h.insert(QStringLiteral("ICMS:CSOSN:") + QLatin1String(c), QStringLiteral("ICMSSN") + QLatin1String(g));
        // IPI has just two groups: these four codes give IPITrib, and the ten codes of the next
        // loop give IPINT.
        for (const char* c : {"00", "49", "50", "99"})
            h.insert(QStringLiteral("IPI:CST:") + QLatin1String(c), QStringLiteral("IPITrib"));
        for (const char* c : {"01", "02", "03", "04", "05", "51", "52", "53", "54", "55"})
            h.insert(QStringLiteral("IPI:CST:") + QLatin1String(c), QStringLiteral("IPINT"));
        // PIS and COFINS split their codes in the same way, so one pass per tax adds the entries
        // with the tax's name as prefix: code 01 gives PISAliq and COFINSAliq, code 49 gives
        // PISOutr and COFINSOutr. A change made in this loop affects both taxes.
        for (const QString& tax : {QStringLiteral("PIS"), QStringLiteral("COFINS")}) {
            h.insert(tax + QStringLiteral(":CST:01"), tax + QStringLiteral("Aliq"));
            h.insert(tax + QStringLiteral(":CST:02"), tax + QStringLiteral("Aliq"));
            // Code 03 is alone in its group, PISQtde or COFINSQtde; 01 and 02 share the Aliq
            // group.
            h.insert(tax + QStringLiteral(":CST:03"), tax + QStringLiteral("Qtde"));
            for (const char* c : {"04", "05", "06", "07", "08", "09"})
                h.insert(tax + QStringLiteral(":CST:") + QLatin1String(c), tax + QStringLiteral("NT"));
            for (const char* c : {"49", "50", "51", "52", "53", "54", "55", "56", "60", "61", "62", "63",
                                  "64", "65", "66", "67", "70", "71", "72", "73", "74", "75", "98", "99"})
                h.insert(tax + QStringLiteral(":CST:") + QLatin1String(c), tax + QStringLiteral("Outr"));
        }
        return h;
    }();
    return m;
}

// Reads one table text line by line. A line that starts with "#" is a directive for the table as a
// whole; any other is a group path, a colon and the ids of the group's fields. The syntax is not
// checked and the words of a directive are taken by position, so each directive line must carry
// all the words its branch below reads.
LayoutTable parse(const char* text, const QString& version, LayoutTable::Choice choice)
{
    LayoutTable t;
    t.version = version;
    t.choose = choice;
    // One counter runs through the whole table and is not restarted per group, so positions can be
    // compared across groups. It lets a group continue after a child: the "emit" line with IE_C17
    // follows emit/enderEmit, and its fields get higher numbers than the address.
    int order = 0;
    // The raw strings begin and end with a line break; skipping empty parts drops the empty pieces
    // this leaves.
    const QStringList lines = QString::fromLatin1(text).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        // Directives are handled before the search for a colon, because the namespace address in
        // "#root" contains one and the line would otherwise be read as a group with fields.
        if (line.startsWith(u'#')) {
            const QStringList w = line.mid(1).split(u' ', Qt::SkipEmptyParts);
            if (w[0] == u"root") {
                // For the CT-e this gives root "CTe", inner element "infCte", key prefix "CTe" and
                // then the namespace. Field paths in the table start below the inner element, so
                // neither of the first two names appears in them.
                t.root = w[1];
                t.inner = w[2];
                t.keyPrefix = w[3];
                t.ns = w[4];
            } else if (w[0] == u"required") {
                t.required = w.mid(1);
            } else if (w[0] == u"block") {
                // A leading "=" is not part of the path. "#block NAVER =seg*" stores "seg*" as the
                // group and adds NAVER to sameInstance, which is what sets it apart from "#block
                // SEG seg*" with the same path.
                QString group = w[2];
                if (group.startsWith(u'=')) {
                    group.remove(0, 1);
                    t.sameInstance.insert(w[1]);
                }
                // Block names keep the case of the table, unlike field ids. Two names may lead to
                // one group, as COMP and COMPCOMP do in the CT-e, but a name listed twice would
                // keep only its last group.
                t.blocks.insert(w[1], group);
            } else if (w[0] == u"after") {
                // Keyed by the chosen element, not by its path in braces: "#after ICMS90 pRedBC
                // vBC" stores the pair (pRedBC, vBC) under ICMS90. The table line for {ICMS} has
                // pRedBC before vBC, and this entry records the exception. Several pairs for one
                // group are kept in the order of their lines.
                t.after[w[1]].append({w[2], w[3]});
            } else if (w[0] == u"outside") {
                // Ids known in the TX2 text but with no place in the XML. They are lower-cased
                // like the keys of the fields, so a lookup must lower-case the id first.
                for (const QString& id : w.mid(1))
                    t.outside.insert(id.toLower());
            } else if (w[0] == u"key") {
                // The three ids are lower-cased to match the keys of the fields, while the number
                // and code paths keep their case because they consist of element names. For the
                // MDF-e the check digit field becomes "cdv_12", the key under which cDV_12 is
                // stored. The NF-e table has no "#key" line, so there these members stay as
                // LayoutTable initialises them.
                t.versionField = w[1].toLower();
                t.idField = w[2].toLower();
                t.numberPath = w[3];
                t.codePath = w[4];
                t.checkDigitField = w[5].toLower();
            } else if (w[0] == u"const") {
                // Keyed by the full group path, so "#const imp/ICMS/ICMSSN CST 90" adds the pair
                // (CST, 90) for that path. The path must be spelled exactly as on the group's own
                // line.
                t.constants[w[1]].append({w[2], w[3]});
            } else if (w[0] == u"attr") {
                t.fixedAttributes[w[1]].append({w[2], w[3]});
            }
            // A directive word that matches no branch also ends up here and is passed over without
            // an error, so a misspelt one leaves its setting out of the table.
            continue;
        }
        // The first colon ends the path. A line that starts with the colon has an empty group,
        // which stands for the inner element itself; versao and Id are placed that way.
        const qsizetype colon = line.indexOf(u':');
        const QString group = line.left(colon).trimmed();
        // The id is a copy, because the marks and the "=Name" part are cut off it below.
        for (QString id : line.mid(colon + 1).split(u' ', Qt::SkipEmptyParts)) {
            LayoutField f;
            // Marks are tested and removed in the fixed order "~", "+", "@", so an id with several
            // must carry them in that order. In any other order the later mark would stay in the
            // id and in the element name, and the field would not be found under its real id.
            f.omitZero = id.startsWith(u'~');
            if (f.omitZero)
                id.remove(0, 1);
            f.repeats = id.startsWith(u'+');
            if (f.repeats)
                id.remove(0, 1);
            f.attribute = id.startsWith(u'@');
            if (f.attribute)
                id.remove(0, 1);
            // "tpCTE_18=tpCTe" becomes the id tpCTE_18 and the name tpCTe. The explicit name is
            // needed where the spelling differs, and also where the id has an inner underscore:
            // RNTRC_rodo_2 would otherwise give the name RNTRC_rodo.
            const qsizetype named = id.indexOf(u'=');
            if (named > 0) {
                f.name = id.mid(named + 1);
                id.truncate(named);
            } else {
                // Cuts at the last underscore, so "cUF_B02" gives cUF and "indIEDest_E16a" gives
                // indIEDest.
                f.name = id.left(id.lastIndexOf(u'_'));
            }
            f.id = id;
            f.group = group;
            f.order = order++;
            // The key is the whole id in lower case, so ids must be unique within a table without
            // regard to case; a second one would replace the first. Element names may repeat:
            // xNome_231 and xNome_471 both write xNome in vPrest/Comp*, each under its own id.
            t.fields.insert(id.toLower(), f);
            // Every group on the path is placed by the first field under it.
            QString prefix;
            for (const QString& seg : group.split(u'/', Qt::SkipEmptyParts)) {
                prefix += (prefix.isEmpty() ? QString() : QStringLiteral("/")) + seg;
                // Only the first field under a group sets its position; without this test a later
                // line would move the group. In the NF-e table cUF_B02 is number 2, so "ide" is
                // placed at 2, and refNFe_BA02 is number 25, which puts "ide/NFref*" after the
                // plain fields of ide.
                if (!t.groupOrder.contains(prefix))
                    t.groupOrder.insert(prefix, f.order);
            }
        }
    }
    return t;
}

// Names the element for a group in braces, given the rule word without its braces and the values
// of the group's fields by element name. With rule "PIS" and CST 06 it looks up "PIS:CST:06" and
// gives PISNT. An unlisted or absent code gives an empty string, which the caller must take as no
// group found.
QString chooseNFe(const QString& rule, const QHash<QString, QString>& values)
{
    // Both paper documents share one line in the table, and the presence of CPF or IE selects
    // refNFP. Only presence counts, not content: a key with an empty value selects it as well.
    if (rule == u"ref")
        return values.contains(QStringLiteral("CPF")) || values.contains(QStringLiteral("IE"))
                   ? QStringLiteral("refNFP") : QStringLiteral("refNF");
    // CSOSN and CST stand in the same {ICMS} line, so the field present decides which set of codes
    // applies. When both are there CSOSN wins and CST is not looked at.
    const bool csosn = values.contains(QStringLiteral("CSOSN"));
    const QString code = csosn ? values.value(QStringLiteral("CSOSN")) : values.value(QStringLiteral("CST"));
    return choiceGroups().value(rule + (csosn ? QStringLiteral(":CSOSN:") : QStringLiteral(":CST:")) + code);
}

} // namespace

// Gives the table for a kind and version, or null when there is none, so the caller must test the
// result. The version is compared as text: "4.00" matches, "4" or "4.0" does not. The pointer
// refers to a static object that the caller must not delete and that later calls return again.
const LayoutTable* layoutTable(DocumentKind kind, const QString& version)
{
    // The language runs each static initialisation once, even with several threads calling. All
    // three tables are built on the first call, whatever kind is asked for.
    static const LayoutTable nfe400 = parse(kNFe400, QStringLiteral("4.00"), &chooseNFe);
    // No choice function is given for the CT-e and MDF-e because their tables spell out every
    // group and have none in braces. Adding a group in braces there would need a function here as
    // well.
    static const LayoutTable cte400 = parse(kCTe400, QStringLiteral("4.00"), nullptr);
    static const LayoutTable mdfe300 = parse(kMDFe300, QStringLiteral("3.00"), nullptr);
    // NF-e and NFC-e share one table object, so a change to kNFe400 applies to both kinds.
    if ((kind == DocumentKind::NFe || kind == DocumentKind::NFCe) && version == nfe400.version)
        return &nfe400;
    if (kind == DocumentKind::CTe && version == cte400.version)
        return &cte400;
    if (kind == DocumentKind::MDFe && version == mdfe300.version)
        return &mdfe300;
    return nullptr;
}

// Gives the id of the field that carries the layout version. It depends on the kind alone, because
// layoutTable needs the version before it can return a table. The ids are in lower case like the
// keys of the fields, and they must stay equal to the version ids in the tables: versao_A02 for
// the NF-e, versao_2 for the other two. Any kind other than CTe and MDFe gets the NF-e id.
QString versionFieldOf(DocumentKind kind)
{
    return kind == DocumentKind::CTe || kind == DocumentKind::MDFe ? QStringLiteral("versao_2") : QStringLiteral("versao_a02");
}

} // namespace plat::edoc
