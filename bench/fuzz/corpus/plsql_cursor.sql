DECLARE
  CURSOR c (p_grupo NUMBER, p_min IN NUMBER := 0) IS SELECT ID, NOME FROM KALVO.T WHERE GRUPO = p_grupo AND ID > p_min;
  v_id NUMBER; v_nome VARCHAR2(40);
BEGIN
  OPEN c(20);
  LOOP
    FETCH c INTO v_id, v_nome;
    EXIT WHEN c%NOTFOUND;
    :r := :r || c%ROWCOUNT || v_nome;
  END LOOP;
  IF c%ISOPEN AND NOT c%FOUND THEN CLOSE c; END IF;
END;
