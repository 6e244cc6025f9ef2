-- The NF-e send and cancellation through the e-document manager: who transmitted the invoice,
-- its authorization protocol, and the cancellation's protocol, date, justification and XML.
ALTER TABLE KALVO_NFE.NOTA_FISCAL ADD (
  USUARIO_TRANSMISSAO            VARCHAR2(30),
  NUMERO_PROTOCOLO               VARCHAR2(30),
  XML_CANCELAMENTO               CLOB,
  NUMERO_PROTOCOLO_CANCELAMENTO  VARCHAR2(30),
  DATA_CANCELAMENTO              DATE,
  JUSTIFICATIVA_CANCELAMENTO     VARCHAR2(255)
);

-- The XML of incoming NF-e the tax authority delivered for the recipient's manifest.
CREATE TABLE KALVO_FIS.MDE_XMLNFE (
  CHAVE             VARCHAR2(44) NOT NULL,
  ARQUIVO_ZIP_NOME  VARCHAR2(100),
  ARQUIVO_XML       BLOB,
  CONSTRAINT PK_MDE_XMLNFE PRIMARY KEY (CHAVE)
);
