-- Online accounting: the inconsistencies it found while posting, waiting to be recorded, and the
-- recorded list the error dialog shows.

-- Errors the online accounting of this database found and has not recorded yet.
CREATE TABLE KALVO_FIS.CONTABILIZACAO_PENDENCIA (
  CODIGO_EMPRESA  NUMBER(4),
  DATA            DATE,
  CHAVE           NUMBER(15),
  ESPECIE         VARCHAR2(30),
  DOCUMENTO       VARCHAR2(30),
  DESCRICAO_ERRO  VARCHAR2(4000)
);

-- The recorded inconsistencies (filled by PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA).
CREATE TABLE KALVO_FIS.INCONSISTENCIA_CONTABILIZACAO (
  CODIGO_EMPRESA  NUMBER(4),
  DATA            DATE,
  CHAVE           NUMBER(15),
  ESPECIE         VARCHAR2(30),
  DOCUMENTO       VARCHAR2(30),
  DESCRICAO_ERRO  VARCHAR2(4000)
);
