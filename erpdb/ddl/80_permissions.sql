-- The user's rights on the screens of the library: a row per application user; a missing row,
-- or a null flag, forbids nothing. The flags are 1 to forbid inserting, changing or deleting.
CREATE TABLE KALVO.USUARIO_PERMISSAO_TELA (
  USUARIO    VARCHAR2(30),
  NO_INSERT  NUMBER(1),
  NO_UPDATE  NUMBER(1),
  NO_DELETE  NUMBER(1)
);
