-- Freight letters of the CT-e handed to subcontracted carriers, with their print log and the
-- users allowed a second copy; the insurance endorsement's answers on the CT-e, the trip order
-- and the MDF-e insurance rows; the insurers' retry of pending cancellations.

-- One letter per CT-e: what the subcontracted carrier receives and what is deducted.
CREATE TABLE KALVO_FIS.CTE_CARTA_FRETE (
  SEQUENCIAL_CARTA_FRETE      NUMBER(10) NOT NULL,
  ID_CTE                      NUMBER(10) NOT NULL,
  SUBCONTRATADO_ID_ENTIDADE   NUMBER(10),
  TOTAL_SUBCONTRATACAO        NUMBER(15,2),
  VALOR_SEGURO                NUMBER(15,2),
  VALOR_PEDAGIO               NUMBER(15,2),
  VALOR_INSS                  NUMBER(15,2),
  VALOR_SISTSENAT             NUMBER(15,2),
  VALOR_IRRF                  NUMBER(15,2),
  OUTROS_DESCONTOS            NUMBER(15,2),
  SUBCONTRATADO_ADIANTAMENTO  NUMBER(15,2),
  REGISTRO_CIOT               VARCHAR2(20),
  MOTORISTA_NOME              VARCHAR2(100),
  MOTORISTA_CPF               VARCHAR2(14),
  CONSTRAINT PK_CTE_CARTA_FRETE PRIMARY KEY (SEQUENCIAL_CARTA_FRETE)
);

-- Every print of a letter.
CREATE TABLE KALVO_FIS.CTE_CARTA_FRETE_EMISSAO (
  ID_CTE_CARTA_FRETE_EMISSAO  NUMBER(10) NOT NULL,
  ID_CTE_CARTA_FRETE          NUMBER(10) NOT NULL,
  USUARIO                     VARCHAR2(30),
  DATA                        DATE,
  CONSTRAINT PK_CTE_CARTA_FRETE_EMISSAO PRIMARY KEY (ID_CTE_CARTA_FRETE_EMISSAO)
);
CREATE SEQUENCE KALVO_FIS.SQ_CTE_CARTA_FRETE_EMISSAO START WITH 1;

-- Users who are asked before a printed letter is printed again.
CREATE TABLE KALVO_FIS.PARAMETROS_USUARIO_2VIA (
  USUARIO  VARCHAR2(30) NOT NULL,
  CONSTRAINT PK_PARAMETROS_USUARIO_2VIA PRIMARY KEY (USUARIO)
);

-- The endorsement's answer on the CT-e's insurance rows.
ALTER TABLE KALVO_FIS.CTE_SEGURO ADD (
  ORIGEM_AVERBACAO          VARCHAR2(1),
  XML_RETORNO_AVERBACAO     CLOB,
  XML_RETORNO_CANCELAMENTO  CLOB,
  USUARIO_AVERBACAO         VARCHAR2(30),
  DATA_AVERBACAO            DATE,
  USUARIO_CANCELAMENTO      VARCHAR2(30),
  DATA_CANCELAMENTO         DATE
);

-- Insurers that retry a pending endorsement cancellation for a number of days after the issue.
ALTER TABLE KALVO_FIS.SEGURADORA ADD (
  BO_ENVIAR_AVERBACAO_PENDENTE  NUMBER(1),
  NUMERO_DIA_ENVIO              NUMBER(4)
);

-- Insurance of a trip order.
CREATE TABLE KALVO_FIS.CTE_VIAGEM_PEDIDO_SEGURO (
  ID_CTE_VIAGEM_PEDIDO_SEGURO  NUMBER(10) NOT NULL,
  ID_CTE_VIAGEM_PEDIDO         NUMBER(10) NOT NULL,
  CODIGO_SEGURADORA            NUMBER(6),
  NUMERO_AVERBACAO             VARCHAR2(40),
  CONSTRAINT PK_CTE_VIAGEM_PEDIDO_SEGURO PRIMARY KEY (ID_CTE_VIAGEM_PEDIDO_SEGURO)
);

-- The endorsement numbers of an MDF-e's insurance (the tables are the MDF-e's, with the insurer's
-- code): their sequence.
CREATE SEQUENCE KALVO_FIS.SQ_MDFE_SEGURO_AVERBACAO START WITH 1;

-- The incoming invoice generated for a freight letter.
ALTER TABLE KALVO_MAT.NOTA_ENTRADA ADD (SEQUENCIAL_CARTA_FRETE NUMBER(10));
