-- Trip monitoring at the provider the company chooses: the integration log of every REST
-- exchange, the shipment's trip fields, the company's provider switches, the fleet's and the
-- staff's provider codes, the orders' monitoring routes and loading order, and the delivery
-- places of the customers.

-- One row per exchange with an outside API; the situation word comes from the HTTP status.
CREATE TABLE KALVO_MAT.INTEGRACAO_LOG (
  ID_INTEGRACAO_LOG      NUMBER(10) NOT NULL,
  ID_INTEGRACAO_RECURSO  NUMBER(10),
  TIMESTAMP_LOG          VARCHAR2(20),
  IDENTIFICADOR          VARCHAR2(400),
  CHAVE                  VARCHAR2(100),
  SITUACAO               VARCHAR2(60),
  JSON_ENVIO             CLOB,
  JSON_RETORNO           CLOB,
  MENSAGEM_RETORNO       VARCHAR2(4000),
  RESOLVE_INTEGRACAO     NUMBER(1),
  ID_RESOLVE_INTEGRACAO  NUMBER(10),
  CONSTRAINT PK_INTEGRACAO_LOG PRIMARY KEY (ID_INTEGRACAO_LOG)
);
CREATE SEQUENCE KALVO_MAT.SQ_INTEGRACAO_LOG START WITH 1;

-- The shipment's vehicle, driver, delivery assistants and carrier, its state, its trip id at
-- the provider, the planner's route polyline and the risk-management request ("number/year").
ALTER TABLE KALVO_VEN.ROMANEIO ADD (
  SITUACAO                   VARCHAR2(1),
  CODIGO_VEICULO             NUMBER(10),
  CODIGO_MOTORISTA           NUMBER(8),
  CODIGO_ENTREGADOR          NUMBER(8),
  CODIGO_ENTREGADOR2         NUMBER(8),
  SEQUENCIAL_TRANSPORTADORA  NUMBER(8),
  ID_VIAGEM_TRAFEGUS         NUMBER(10),
  POLYLINE_ROTEIRIZADOR      VARCHAR2(4000),
  ID_INTEGRACAO_APISUL       VARCHAR2(20)
);

-- The company's monitoring providers: the console API of each and their own ids.
ALTER TABLE KALVO_VEN.PARAMETROS ADD (
  ID_API_CARGA_PATHFIND      NUMBER(10),
  ID_API_CARGA_TRAFEGUS      NUMBER(10),
  CODIGO_PGR_PADRAO          VARCHAR2(20),
  ID_API_RAVEX               NUMBER(10),
  ID_EMPRESA_RAVEX           NUMBER(10),
  ID_EMBARCADOR_RAVEX        NUMBER(10),
  ID_API_APISUL              NUMBER(10),
  CNPJ_EMBARCADOR_APISULLOG  VARCHAR2(14)
);

-- The fleet's code (the shipments' CODIGO_VEICULO), plate, axle type (00 semi-trailer, 01
-- truck, 02 light truck, 03 tractor, 04 cargo utility, 05 passenger utility) and provider code.
ALTER TABLE KALVO_FRO.EQUIPAMENTO ADD (
  CODIGO_EQUIPAMENTO      NUMBER(10),
  NUMERO_PLACA            VARCHAR2(10),
  TIPO_RODADO             VARCHAR2(2),
  ID_INTEGRACAO_TRAFEGUS  NUMBER(10)
);

ALTER TABLE KALVO_RH.FUNCIONARIO ADD (ID_MOTORISTA_TRAFEGUS NUMBER(10));

-- The order's monitoring route and point of interest, its loading order (1 is loaded first),
-- the customer it is shipped to when not the buyer, and its delivery place.
ALTER TABLE KALVO_VEN.PEDIDO ADD (
  ROTA_MONITORAMENTO_ID   NUMBER(10),
  ROTA_MONITORAMENTO_POI  VARCHAR2(60),
  ORDEM_CARREGAMENTO      NUMBER(4),
  CODIGO_CLIENTE_REMESSA  NUMBER(8),
  ID_LOCAL_ENTREGA        NUMBER(10)
);

ALTER TABLE KALVO_VEN.TRANSPORTADORA ADD (CGC VARCHAR2(18));

-- The customer's town (KALVO_FIN.CIDADE) and coordinates.
ALTER TABLE KALVO_FIN.CLIENTE ADD (
  CODIGO_CIDADE  NUMBER(8),
  LATITUDE       VARCHAR2(20),
  LONGITUDE      VARCHAR2(20)
);

-- A customer's delivery places other than its own address.
CREATE TABLE KALVO_FIN.LOCAL_ENTREGA (
  ID_LOCAL_ENTREGA  NUMBER(10) NOT NULL,
  CODIGO_CLIENTE    NUMBER(8) NOT NULL,
  ENDERECO          VARCHAR2(100),
  NUMERO            VARCHAR2(10),
  BAIRRO            VARCHAR2(60),
  CODIGO_CIDADE     NUMBER(8),
  UF                VARCHAR2(2),
  CEP               VARCHAR2(9),
  LATITUDE          VARCHAR2(20),
  LONGITUDE         VARCHAR2(20),
  CONSTRAINT PK_LOCAL_ENTREGA PRIMARY KEY (ID_LOCAL_ENTREGA)
);
