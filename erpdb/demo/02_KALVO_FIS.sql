-- The group's two plants: the slaughterhouse head office and the processing branch.
INSERT INTO KALVO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CGC, INSCRICAO_ESTADUAL,
    ENDERECO, NUMERO, COMPLEMENTO, BAIRRO, CIDADE, CODIGO_MUNICIPIO, UF, CEP, TELEFONE, EMAIL,
    ID_PAIS, RAMO_ATIVIDADE, INCIDENCIA_TRIB_PIS_COFINS, DATA_CADASTRO)
  VALUES (1, 'Frigorífico Rio Clarete Ltda', 'Rio Clarete Matriz', '47.318.625/0001-60', '28.391.457-2',
    'Rodovia BR-163, Km 412', 'S/N', 'Zona Rural', 'Distrito Industrial', 'Campo Grande', 5002704,
    'MS', '79114-000', '(67) 3321-4500', 'fiscal@rioclarete.com.br',
    1058, 'FRIG', 1, TO_DATE('02/03/2009','DD/MM/YYYY'));
INSERT INTO KALVO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CGC, INSCRICAO_ESTADUAL,
    ENDERECO, NUMERO, COMPLEMENTO, BAIRRO, CIDADE, CODIGO_MUNICIPIO, UF, CEP, TELEFONE, EMAIL,
    ID_PAIS, RAMO_ATIVIDADE, INCIDENCIA_TRIB_PIS_COFINS, DATA_CADASTRO)
  VALUES (2, 'Frigorífico Rio Clarete Ltda - Filial Rondonópolis', 'Rio Clarete Embutidos', '47.318.625/0002-40',
    '13.498.221-0', 'Avenida dos Pioneiros', '2870', 'Galpão 3', 'Vila Operária', 'Rondonópolis', 5107602,
    'MT', '78705-040', '(66) 3423-8800', 'filial.roo@rioclarete.com.br',
    1058, 'FRIG', 1, TO_DATE('15/12/2026','DD/MM/YYYY'));
