#!/usr/bin/env bash
# script_test.sh HOST WORKDIR CASE: runs kalvo-host --script on a fresh demo database and checks
# its exit code and standard output.
set -uo pipefail
host="$1" work="$2/$3" case="$3"
rm -rf "$work" && mkdir -p "$work"
# The demo database a run makes is a copy of the one the build made, with this run's settings
# (the host falls back to making it from the schema when that file is not today's).
export KALVO_DEMO_DB_TEMPLATE="$(cd "$(dirname "$host")/.." && pwd)/erpdb/company-demo.db"
fail() { echo "FAIL: $*"; echo "--- stdout"; cat "$work/out"; echo "--- stderr"; cat "$work/err"; exit 1; }
# run SCRIPT_FILE|-: the host's exit code in $rc, its output in out/err.
run() { "$host" --db "$work/demo.db" --script "$1" >"$work/out" 2>"$work/err"; rc=$?; }
value() { sed -n "s/^$1=//p" "$work/out"; }
# listening_port NAME LOG: the port a simulator says it listens on (it fails the case when none).
listening_port() {
    local port=""
    for _ in $(seq 1 500); do
        port=$(sed -n "s/^$1 listening on 127\.0\.0\.1:\([0-9][0-9]*\)\$/\1/p" "$2")
        [ -n "$port" ] && { echo "$port"; return; }
        sleep 0.02
    done
    cat "$2" >&2
    echo "FAIL: $1 did not start" >&2
    exit 1
}
# The e-document manager simulator on a free loopback port; the demo database made by the host
# points the head office at it.
# The simulator's script is the first argument (SVC-AN for NF-e by default).
start_sim() {
    export KALVO_EDOC_SIM_PASSWORD=script-test-password
    local script='{"modes": {"nfe": "SVCAN"}}'
    [ -n "${1:-}" ] && script=$1
    echo "$script" >"$work/sim.json"
    "$(dirname "$host")/../tools/kalvo-edoc-manager-sim" --port 0 --script "$work/sim.json" >"$work/sim.log" 2>&1 &
    sim_pid=$!
    sim_port=$(listening_port kalvo-edoc-manager-sim "$work/sim.log") || exit 1
    export KALVO_EDOC_SIM_PORT="$sim_port"
}
stop_sim() { kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null; }
# The slip registration service's simulator over TLS on a free loopback port: a certificate for
# 127.0.0.1 signed by an authority made here, the only one the library then trusts; the software
# house's token handed to both sides in a file; the library's settings pointed at it.
start_slip_sim() {
    local tls="$work/tls"
    mkdir -p "$tls"
    ( umask 077
      openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$tls/ca.key" -out "$tls/ca.pem" \
          -days 2 -subj "/CN=Kalvo test CA" -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign \
          >/dev/null 2>&1
      openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$tls/servidor.key" -out "$tls/servidor.csr" \
          -subj "/CN=127.0.0.1" >/dev/null 2>&1
      printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >"$tls/servidor.ext"
      openssl x509 -req -in "$tls/servidor.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca.key" -CAcreateserial -days 2 \
          -extfile "$tls/servidor.ext" -out "$tls/servidor.pem" >/dev/null 2>&1
      od -An -N16 -tx1 /dev/urandom | tr -d ' \n' >"$tls/token" )
    "$(dirname "$host")/../tools/kalvo-sim-boleto" --port 0 --cert "$tls/servidor.pem" --key "$tls/servidor.key" \
        --token-file "$tls/token" --cnpj-sh 11222333000181 >"$work/slip.log" 2>&1 &
    slip_pid=$!
    slip_port=$(listening_port kalvo-sim-boleto "$work/slip.log") || exit 1
    export KALVO_CA_FILE="$tls/ca.pem" KALVO_BOLETO_REGISTRO_TOKEN_SH_FILE="$tls/token"
    export KALVO_BOLETO_REGISTRO_URL_PRODUCAO="127.0.0.1:$slip_port/producao"
    export KALVO_BOLETO_REGISTRO_URL_HOMOLOGACAO="127.0.0.1:$slip_port/homologacao"
    export KALVO_BOLETO_IMPRESSAO_URL_PRODUCAO="127.0.0.1:$slip_port/producao"
    export KALVO_BOLETO_IMPRESSAO_URL_HOMOLOGACAO="127.0.0.1:$slip_port/homologacao"
    export KALVO_BOLETO_REGISTRO_CNPJ_SH=11222333000181 KALVO_BOLETO_REGISTRO_CNPJ_CEDENTE=11222333000181
}
stop_slip_sim() { kill "$slip_pid" 2>/dev/null; wait "$slip_pid" 2>/dev/null; }
# The tax authority's simulator for the component back-end's company 2 on a free loopback port,
# trusting the signing certificate made here for the run; the host copied to the work folder,
# beside its nfeConfig.ini. The simulator's script (the documents it holds) is the first argument.
start_sefaz_sim() {
    command -v openssl >/dev/null || { echo "skip: no openssl"; exit 0; }
    (umask 077; openssl rand -hex 16 >"$work/senha-certificado")
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/certificado.key" -out "$work/certificado.pem" -days "${cert_days:-2}" \
        -subj "/C=BR/O=Demo/CN=FRIGORIFICO DEMO FILIAL:47318625000240" 2>/dev/null || fail "no certificate"
    openssl pkcs12 -export -in "$work/certificado.pem" -inkey "$work/certificado.key" -out "$work/certificado.pfx" \
        -passout "file:$work/senha-certificado" || fail "no PKCS#12 file"
    local script=()
    [ -n "${1:-}" ] && { echo "$1" >"$work/sefaz.json"; script=(--script "$work/sefaz.json"); }
    "$(dirname "$host")/../tools/kalvo-sefaz-sim" --port 0 --servers "$work/servidores.ini" --authorizers MT,SVCAN,SVCRS \
        --signer-cert "$work/certificado.pem" "${script[@]}" >"$work/sefaz.log" 2>&1 &
    sefaz_pid=$!
    for _ in $(seq 1 500); do
        grep -q '^kalvo-sefaz-sim listening on 127\.0\.0\.1:' "$work/sefaz.log" && [ -s "$work/servidores.ini" ] && break
        sleep 0.02
    done
    grep -q '^kalvo-sefaz-sim listening' "$work/sefaz.log" || { cat "$work/sefaz.log"; kill "$sefaz_pid"; fail "the simulator did not start"; }
    printf '[NFe]\nAmbiente=2\nArquivoServidoresHom=servidores.ini\nDiretorioXmlDestinatario=xml/\nTempoEsperaServico=10\nIntervaloConsulta=500\nNumeroTentativas=3\n' \
        >"$work/nfeConfig.ini"
    mkdir -p "$work/xml"
    cp "$host" "$work/kalvo-host"
}
stop_sefaz_sim() { kill "$sefaz_pid" 2>/dev/null; wait "$sefaz_pid" 2>/dev/null; }
# run_component SCRIPT_FILE: the copied host as the branch's user, signing with the run's
# certificate; the files it leaves for the desktop (PDF, printing) stay in the work folder. The
# tax authority's simulator is stopped once the host ends.
run_component() {
    mkdir -p "$work/tmp"
    TMPDIR="$work/tmp" KALVO_HOST_COMPANY=2 KALVO_SEFAZ_CERT="$work/certificado.pfx" \
        KALVO_SEFAZ_CERT_PASSWORD_FILE="$work/senha-certificado" "$work/kalvo-host" --db "$work/demo.db" --script "$1" >"$work/out" 2>"$work/err"
    rc=$?
    stop_sefaz_sim
}
# The mail server's simulator on a free loopback port with the branch's SMTP account, its password
# made for the run; the demo database made by the host points the branch at it.
start_smtp_sim() {
    (umask 077; od -An -N12 -tx1 /dev/urandom | tr -d ' \n' >"$work/senha-smtp")
    "$(dirname "$host")/../tools/kalvo-smtp-sim" --port 0 --user nfe.filial@rioclarete.com.br \
        --password-file "$work/senha-smtp" >"$work/smtp.log" 2>&1 &
    smtp_pid=$!
    smtp_port=$(listening_port kalvo-smtp-sim "$work/smtp.log") || exit 1
    export KALVO_SMTP_SIM_PORT="$smtp_port" KALVO_SMTP_SIM_PASSWORD_FILE="$work/senha-smtp"
}
stop_smtp_sim() { kill "$smtp_pid" 2>/dev/null; wait "$smtp_pid" 2>/dev/null; }
# cancela_leitor ENTRY SCREEN DIALOG RECEPTION INVOICE OTHER: the script of cancela_leitor.script
# for that demo entry, screen, dialog, closed reception, cancelled invoice and other invoice of
# the shipment (0 when none).
cancela_leitor() {
    sed -e "s|@ENTRADA@|$1|g" -e "s|@TELA@|$2|g" -e "s|@DIALOGO@|$3|g" -e "s|@RECEPCAO@|$4|g" -e "s|@NOTA@|$5|g" \
        -e "s|@OUTRA@|$6|g" "$(dirname "$0")/cancela_leitor.script" >"$work/script"
}
# verifica_carta ID_NOTA_FISCAL NUMBER: the run of carta_correcao*.script ended well, its list row
# led to that NF-e, the letter was sent and the list's grid counts it.
verifica_carta() {
    cat "$work/out"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_NotasEntrada.Q_Nota_Entrada.ID_NOTA_FISCAL)" = "$1" ] || fail "the list does not lead to NF-e $2"
    grep -q '^dialog Information "Carta de Correção enviada com sucesso! "' "$work/out" || fail "no success message"
    [ "$(value F_NotasEntrada.qryGrid.CCE)" = 1 ] || fail "grid count '$(value F_NotasEntrada.qryGrid.CCE)'"
}
# The steps that open a payable title in its detail from the list (open and overdue titles).
abre_titulo() { printf 'open F_Titulo_Pagar\nclick CheckBox3\nset Word_Search %s\nclick B_Pesquisa\nclick B_Altera\n' "$1"; }

case "$case" in
InvoiceListQueryTickAllAndCount)
    # A past period holding demo invoices (their book dates lie 3 to 90 days back).
    from=$(date -d '-120 days' +%d/%m/%Y) to=$(date -d '-1 day' +%d/%m/%Y)
    cat >"$work/script" <<SCRIPT
# the invoice list over a past period, every invoice ticked
open F_NotasEntrada
set AdrockDateTimeEdit1 $from
set AdrockDateTimeEdit2 $to
key gridNotas F9
click btnSelecionarTodos
print AdrockDateTimeEdit1
print F_NotasEntrada.AdrockDateTimeEdit2
print F_NotasEntrada.gridNotas.NOTA_ENTRADA
print F_NotasEntrada.gridNotas.SELECAO
row gridNotas 2
print F_NotasEntrada.qryGrid.SELECAO
quit
SCRIPT
    run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value AdrockDateTimeEdit1)" = "$from" ] || fail "start date not typed"
    [ "$(value F_NotasEntrada.AdrockDateTimeEdit2)" = "$to" ] || fail "end date not typed"
    count=$(value F_NotasEntrada.gridNotas.NOTA_ENTRADA) ticked=$(value F_NotasEntrada.gridNotas.SELECAO)
    [ -n "$count" ] && [ "$count" -gt 1 ] || fail "footer count '$count'"
    [ "$ticked" = "$count" ] || fail "ticked $ticked of $count"
    [ "$(value F_NotasEntrada.qryGrid.SELECAO)" = 1 ] || fail "row 2 not ticked"
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    ;;
DetailRenumbersTheCattlePurchase)
    # The tax department's user (the schema owner's actions are not audited).
    export KALVO_HOST_USER=FISCAL
    dia=$(date -d '-2 days' +%d/%m/%Y)
    sed "s|DIA|$dia|g" "$(dirname "$0")/renumera_compra_gado.script" >"$work/script"
    run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_NotasEntrada.gridNotas.NOTA_ENTRADA)" = 1 ] || fail "the day's list should hold only the cattle purchase"
    [ "$(value ANTES)" = 1212 ] || fail "the cattle purchase is not invoice 1212"
    [ "$(value F_NotasEntradaDetalhe.LabelParte)" = Fornecedor ] || fail "the detail did not show the supplier"
    [ "$(value F_NotasEntrada.Q_Nota_Entrada.NOTA_ENTRADA)" = 1213 ] || fail "the list does not hold the new number"
    [ "$(value AUDITORIA)" = 1 ] || fail "audit rows: $(value AUDITORIA)"
    [ "$(value GRAVADA)" = 1213 ] || fail "the database does not hold the new number"
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    ;;
DetailDistributesThePackagingPurchase)
    # The tax department's user, who may charge the deboning cost object.
    export KALVO_HOST_USER=FISCAL
    dia=$(date +%d/%m/%Y)
    # Saving the invoice checks its access key: the key of its supplier (GO), emission month
    # (yesterday) and number, with its check digit.
    base="52$(date -d '-1 day' +%y%m)04512778000130550010000884311""12345678"
    soma=0 peso=2
    for ((i = ${#base} - 1; i >= 0; i--)); do
        soma=$((soma + ${base:i:1} * peso)); peso=$((peso == 9 ? 2 : peso + 1))
    done
    resto=$((soma % 11))
    chave="$base$((resto > 1 ? 11 - resto : 0))"
    sed -e "s|DIA|$dia|g" -e "s|LINHA|4|" -e "s|CHAVE|$chave|" "$(dirname "$0")/distribui_embalagens.script" >"$work/script"
    run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_NotasEntrada.Q_Nota_Entrada.NOTA_ENTRADA)" = 88431 ] || fail "row 2 is not the packaging purchase"
    [ "$(value F_NotasEntradaDetalhe.Q_DistribuicaoCusto.VALOR)" = "23518,4" ] || fail "the new row does not propose the invoice value"
    [ "$(value F_NotasEntradaDetalheCusto.DBText3)" = EMBALAGENS ] || fail "the commitment did not give its account"
    [ "$(value F_NotasEntradaDetalhe.DBTextDistribuido)" = "23518,4" ] || fail "shown total $(value F_NotasEntradaDetalhe.DBTextDistribuido)"
    [ "$(value F_NotasEntradaDetalhe.Q_Total_Custo.A_DISTRIBUIR)" = 0 ] || fail "remainder $(value F_NotasEntradaDetalhe.Q_Total_Custo.A_DISTRIBUIR)"
    [ "$(value DISTRIBUIDO)" = 23518.4 ] || fail "stored total $(value DISTRIBUIDO)"
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    ;;
PayableTitleDistributionRowIsAdded)
    # The tax department's user, who may charge the maintenance cost object.
    export KALVO_HOST_USER=FISCAL
    cp "$(dirname "$0")/distribui_titulo_manutencao.script" "$work/script"
    run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_Titulo_Pagar.Q_TituloPagar.SEQUENCIAL_TITULO_PAGAR)" = 1401 ] || fail "the maintenance title was not found"
    [ "$(value F_Titulo_Pagar_Detalhe.Q_Custo_Titulo_Pagar.VALOR)" = 2000 ] || fail "the new row does not propose what is left"
    [ "$(value F_Titulo_Pagar_Detalhe_Custo.DBText2)" = "(3.3.01) MANUTENÇÃO INDUSTRIAL" ] || fail "commitment '$(value F_Titulo_Pagar_Detalhe_Custo.DBText2)'"
    [ "$(value F_Titulo_Pagar_Detalhe_Custo.L_Conta_Contabil)" = "3.3.01 - MANUTENÇÃO INDUSTRIAL" ] || fail "account '$(value F_Titulo_Pagar_Detalhe_Custo.L_Conta_Contabil)'"
    [ "$(value F_Titulo_Pagar_Detalhe.Q_Total_Custo.A_DISTRIBUIR)" = 0 ] || fail "left $(value F_Titulo_Pagar_Detalhe.Q_Total_Custo.A_DISTRIBUIR)"
    [ "$(value LINHAS)" = "3.3.01/60=1000.00 3.3.01/60=2000.00" ] || fail "stored rows '$(value LINHAS)'"
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    ;;
DetailLeftUndistributedFailsTheScript)
    # The packaging purchase opened and left with its cost undistributed: the detail refuses to
    # close, and the script ends as failed instead of waiting on the open screen.
    export KALVO_HOST_USER=FISCAL
    dia=$(date +%d/%m/%Y)
    sed -e "s|DIA|$dia|g" -e "s|LINHA|4|" -e '/^click b_AdicionaCusto/,$d' \
        "$(dirname "$0")/distribui_embalagens.script" >"$work/script"
    echo quit >>"$work/script"
    run "$work/script"
    [ "$rc" != 0 ] || fail "exit code 0 with the detail still open"
    grep -q "refused to close" "$work/err" || fail "no word of the screen that stayed open"
    ;;
MaterialItemEditorSavesTheStockCost)
    # 4200 boxes at 16464.00 less the credited ICMS, PIS and COFINS, 5 % stock discount, plus
    # the price complement's 840.00 less its credits: 3.0720 a box.
    export KALVO_HOST_USER=FISCAL
    sed "s|DIA|$(date +%d/%m/%Y)|g" "$(dirname "$0")/item_material_embalagem.script" >"$work/script"
    run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_NotasEntrada.Q_Nota_Entrada.NOTA_ENTRADA)" = 88431 ] || fail "the fourth row is not the packaging purchase"
    [ "$(value F_NotasEntradaDetalhe.Q_Item_Entrada.SEQUENCIAL_ITEM_ENTRADA)" = 3 ] || fail "not the first item"
    [ "$(value DESCONTO)" = 5 ] || fail "stock discount not stored: '$(value DESCONTO)'"
    [ "$(value ESTOQUE)" = 4200 ] || fail "stock quantity '$(value ESTOQUE)'"
    [ "$(value CUSTO)" = 3.072 ] || fail "unit cost '$(value CUSTO)'"
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    ;;
MaterialItemEditorApportionsTheFilmAndGeneratesItsBatch)
    # The film's share takes its whole 7056.00 for the dispatch, its batch the 320 KG; the
    # item then closes with both totals agreeing.
    export KALVO_HOST_USER=FISCAL
    sed "s|DIA|$(date +%d/%m/%Y)|g" "$(dirname "$0")/item_material_rateio_lote.script" >"$work/script"
    run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_NotasEntrada.Q_Nota_Entrada.NOTA_ENTRADA)" = 88431 ] || fail "the fourth row is not the packaging purchase"
    [ "$(value F_NotasEntradaDetalhe.Q_Item_Entrada.SEQUENCIAL_ITEM_ENTRADA)" = 4 ] || fail "not the film"
    [ "$(value F_NotasEntradaDetalheItemObjetoCustoDetalhe.DBText1)" = "EXPEDIÇÃO" ] || fail "cost object not described"
    [ "$(value F_NotasEntradaDetalheItem.DBGrid1.VALOR)" = "7.056,00" ] || fail "share shown '$(value F_NotasEntradaDetalheItem.DBGrid1.VALOR)'"
    [ "$(value F_NotasEntradaDetalheItem.DBGrid2.CODIGO_PRODUTO)" = 7101 ] || fail "no batch generated"
    [ "$(value F_NotasEntradaDetalheItem.DBText2)" = 320 ] || fail "batch total shown '$(value F_NotasEntradaDetalheItem.DBText2)'"
    [ "$(value RATEADO)" = 7056 ] || fail "apportioned total '$(value RATEADO)'"
    [ "$(value OBJETO)" = 7101 ] || fail "cost object stored '$(value OBJETO)'"
    [ "$(value LOTE)" = 320 ] || fail "batch total stored '$(value LOTE)'"
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    ;;
UnknownControlEndsWithCodeThree)
    # From standard input; the step after the missing control never runs.
    printf 'open notas\nclick NaoExiste\nprint F_NotasEntrada.gridNotas.NOTA_ENTRADA\n' >"$work/script"
    "$host" --db "$work/demo.db" --script - <"$work/script" >"$work/out" 2>"$work/err"; rc=$?
    [ "$rc" = 3 ] || fail "exit code $rc"
    grep -q "no control named NaoExiste" "$work/err" || fail "the missing control is not named"
    [ ! -s "$work/out" ] || fail "steps ran after the missing control"
    ;;
UnregisteredScreenFails)
    printf 'open F_NaoCadastrada\nquit\n' >"$work/script"
    run "$work/script"
    [ "$rc" = 1 ] || fail "exit code $rc"
    grep -qF "A tela F_NaoCadastrada ainda não está disponível." "$work/err" || fail "no clear error"
    ;;
PayableListPicksTheOverdueCattleTitle)
    cat >"$work/script" <<SCRIPT
# the payable titles: the open ones at first, then the overdue title of the cattle purchase 1176
open F_Titulo_Pagar
print F_Titulo_Pagar.DBGrid1.SEQUENCIAL_TITULO_PAGAR
click CheckBox1
click CheckBox3
set Word_Search 1176
key DBGrid1 F9
print F_Titulo_Pagar.DBGrid1.SEQUENCIAL_TITULO_PAGAR
print F_Titulo_Pagar.Q_TituloPagar.SEQUENCIAL_TITULO_PAGAR
print F_Titulo_Pagar.Q_TituloPagar.SITUACAO
quit
SCRIPT
    run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_Titulo_Pagar.DBGrid1.SEQUENCIAL_TITULO_PAGAR | head -1)" = 16 ] || fail "open titles at start"
    [ "$(value F_Titulo_Pagar.DBGrid1.SEQUENCIAL_TITULO_PAGAR | tail -1)" = 1 ] || fail "one overdue title of 1176"
    [ "$(value F_Titulo_Pagar.Q_TituloPagar.SEQUENCIAL_TITULO_PAGAR)" = 1002 ] || fail "not the first installment"
    [ "$(value F_Titulo_Pagar.Q_TituloPagar.SITUACAO)" = Pendente ] || fail "approval situation"
    ;;
PayableTitleDueDateChangeIsStored)
    # The overdue installment of the demo cattle purchase gets a new due date through its detail.
    novo=$(date -d '+20 days' +%d/%m/%Y)
    cat >"$work/script" <<SCRIPT
open F_Titulo_Pagar
# open titles, overdue ones too, with the installment's number
click CheckBox3
set Word_Search 1176-NF/1
click B_Pesquisa
print F_Titulo_Pagar.Q_TituloPagar.SEQUENCIAL_TITULO_PAGAR
click B_Altera
print DBText1
set DBDateEdit3 $novo
click B_Grava
sql VENCIMENTO SELECT TO_CHAR(DATA_VENCIMENTO, 'DD/MM/YYYY') FROM KALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 1002
sql VENCIDO SELECT COUNT(*) FROM KALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 1002 AND DATA_VENCIMENTO < TRUNC(SYSDATE)
quit
SCRIPT
    run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_Titulo_Pagar.Q_TituloPagar.SEQUENCIAL_TITULO_PAGAR)" = 1002 ] || fail "the overdue installment was not picked"
    [ "$(value DBText1)" = 1002 ] || fail "the detail does not show the title"
    [ "$(value VENCIMENTO)" = "$novo" ] || fail "stored due date '$(value VENCIMENTO)', expected $novo"
    [ "$(value VENCIDO)" = 0 ] || fail "the title is still overdue"
    ! grep -q '^dialog ' "$work/out" || fail "unexpected dialogs"
    ;;
PayableTitleNetValueAndHistory)
    # The overdue maintenance title: its net value after the slip fee is left, its payment
    # history with the reversal, and what is still open.
    cat >"$work/script" <<'SCRIPT'
open F_Titulo_Pagar
click CheckBox3
set Word_Search MAN-2231
click B_Pesquisa
click B_Altera
set dbEdtTaxaBoleto 2,90
print F_Titulo_Pagar.Q_TituloPagar.VALOR_LIQUIDO
print F_Titulo_Pagar_Detalhe.Q_Baixa.VALOR_LIQUIDADO
print F_Titulo_Pagar_Detalhe.Q_Resumo.VALOR_LIQUIDADO_N
print DBText11
# the fee typed is the stored one, and the title was stored with its portfolio value when its
# instructions were read: leaving asks nothing
quit
SCRIPT
    run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_Titulo_Pagar.Q_TituloPagar.VALOR_LIQUIDO)" = "4295,24" ] || fail "net value '$(value F_Titulo_Pagar.Q_TituloPagar.VALOR_LIQUIDO)'"
    [ "$(value F_Titulo_Pagar_Detalhe.Q_Baixa.VALOR_LIQUIDADO)" = "1562,5" ] || fail "liquidated '$(value F_Titulo_Pagar_Detalhe.Q_Baixa.VALOR_LIQUIDADO)'"
    [ "$(value F_Titulo_Pagar_Detalhe.Q_Resumo.VALOR_LIQUIDADO_N)" = "1562,5" ] || fail "summary '$(value F_Titulo_Pagar_Detalhe.Q_Resumo.VALOR_LIQUIDADO_N)'"
    [ "$(value DBText11)" = "2.650,00" ] || fail "open '$(value DBText11)'"
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    ;;
PayableTitleOccurrenceUpdatesTheRebate)
    # A rebate of 75,00 recorded as an occurrence of the packaging title (which has one of
    # 250,00): the database carries it into the title, which the detail reads again.
    cat >"$work/script" <<'SCRIPT'
open F_Titulo_Pagar
set Word_Search 88120-NF
click B_Pesquisa
click B_Altera
print F_Titulo_Pagar.Q_TituloPagar.ABATIMENTO
click TabSheet5
click b_add_ocorrencia
set F_Titulo_Pagar_Detalhe_Ocorrencia.DBEdit1 1
print F_Titulo_Pagar_Detalhe_Ocorrencia.DBText1
set F_Titulo_Pagar_Detalhe_Ocorrencia.AdrockMaskEdit1 75
set F_Titulo_Pagar_Detalhe_Ocorrencia.DBMemo1 Caixas amassadas na segunda entrega
click F_Titulo_Pagar_Detalhe_Ocorrencia.B_Grava
row gridOcorrencia 2
print F_Titulo_Pagar_Detalhe.Q_HistoricoOcorrencia.COMPLEMENTO
print F_Titulo_Pagar.Q_TituloPagar.ABATIMENTO
print DBText26
sql GRAVADO SELECT ABATIMENTO FROM KALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 1005
quit
SCRIPT
    run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_Titulo_Pagar_Detalhe_Ocorrencia.DBText1)" = "ABATIMENTO CONCEDIDO" ] || fail "the type was not found"
    [ "$(value F_Titulo_Pagar_Detalhe.Q_HistoricoOcorrencia.COMPLEMENTO)" = 75 ] || fail "occurrence '$(value F_Titulo_Pagar_Detalhe.Q_HistoricoOcorrencia.COMPLEMENTO)'"
    [ "$(value GRAVADO)" = 325 ] || fail "stored rebate '$(value GRAVADO)'"
    [ "$(value DBText26)" = "325,00" ] || fail "shown rebate '$(value DBText26)'"
    [ "$(grep '^F_Titulo_Pagar.Q_TituloPagar.ABATIMENTO=' "$work/out" | tr '\n' ' ')" = "F_Titulo_Pagar.Q_TituloPagar.ABATIMENTO=250 F_Titulo_Pagar.Q_TituloPagar.ABATIMENTO=325 " ] \
        || fail "the title on the screen: $(grep ABATIMENTO "$work/out" | tr '\n' ' ')"
    ! grep -q '^dialog ' "$work/out" || fail "unexpected dialogs"
    ;;
PayableTitleInstallmentsAreGenerated)
    # Two more installments of the overdue demo title, 30 days apart, from its detail's button.
    cat >"$work/script" <<'SCRIPT'
open F_Titulo_Pagar
click CheckBox3
set Word_Search 1176-NF/1
click B_Pesquisa
click B_Altera
click b_parcela
print Edit1
set Edit1 2
answer Yes OK
click B_OK
sql NUMEROS SELECT LISTAGG(NUMERO_TITULO || '=' || VALOR || '=' || TO_CHAR(DATA_VENCIMENTO - DATA_EMISSAO), ' ') WITHIN GROUP (ORDER BY NUMERO_TITULO) FROM KALVO_FIN.TITULO_PAGAR WHERE NUMERO_TITULO IN ('1176-1/1', '1176-2/1')
click F_GerarParcelasContasPagar.B_Sair
print F_Titulo_Pagar.Q_TituloPagar.SEQUENCIAL_TITULO_PAGAR
quit
SCRIPT
    run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value Edit1)" = 1 ] || fail "the count does not start at 1"
    [ "$(grep -c '^dialog ' "$work/out")" = 2 ] || fail "dialogs other than the question and the success"
    grep -q '^dialog Information "Parcelas geradas com sucesso !"' "$work/out" || fail "no success message"
    [ -n "$(value NUMEROS)" ] && [ "$(value NUMEROS | wc -w)" = 2 ] || fail "titles created: '$(value NUMEROS)'"
    # The list searches overdue titles only: the detail comes back on the source.
    [ "$(value F_Titulo_Pagar.Q_TituloPagar.SEQUENCIAL_TITULO_PAGAR)" = 1002 ] || fail "the detail does not show the source"
    ;;
ReturnItemEditorSavesTheInsuranceAndItsIcms)
    export KALVO_HOST_USER=FISCAL
    sed "s|DIA|$(date +%d/%m/%Y)|g" "$(dirname "$0")/edita_item_devolucao.script" >"$work/script"
    run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_NotasEntrada.Q_Nota_Entrada.NOTA_ENTRADA)" = 302 ] || fail "the day's first row is not the customer return"
    [ "$(value F_NotasEntradaDetalheItemDevolucao.DBText2)" = "Contrafilé bovino resfriado" ] || fail "the editor did not show the first item"
    # 286.4 kg at 38.90 (above the guide price of 36.00): the operation value plus the insurance, 12 %.
    [ "$(value F_NotasEntradaDetalhe.Q_Item_Devolucao.VALOR_TOTAL)" = "11140,96" ] || fail "total $(value F_NotasEntradaDetalhe.Q_Item_Devolucao.VALOR_TOTAL)"
    [ "$(value F_NotasEntradaDetalhe.Q_Item_Devolucao.VALOR_ICMS)" = "1348,9152" ] || fail "ICMS $(value F_NotasEntradaDetalhe.Q_Item_Devolucao.VALOR_ICMS)"
    # The row keeps the unrounded ICMS; its NUMBER(15,2) column stores it to the cent.
    [ "$(value GRAVADO)" = "100;11240,96;1348,92" ] || fail "stored: $(value GRAVADO)"
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    ;;
MaterialItemEditorRecomputesTheTaxesAndKeepsAReleasedValue)
    # 16464.00 of boxes: "020" with 10 % reduction gives the base 14817.60 and 12 % ICMS 1778.11;
    # IPI is not taxed; PIS/COFINS on the goods value, PIS at the typed 2 %; the released COFINS
    # value typed as 1300 is stored with its release and shown again on reopening.
    export KALVO_HOST_USER=FISCAL
    sed "s|DIA|$(date +%d/%m/%Y)|g" "$(dirname "$0")/item_material_impostos.script" >"$work/script"
    run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_NotasEntrada.Q_Nota_Entrada.NOTA_ENTRADA)" = 88431 ] || fail "the fourth row is not the packaging purchase"
    [ "$(value F_NotasEntradaDetalhe.Q_Item_Entrada.BASE_CALCULO_ICMS)" = "14817,6" ] || fail "ICMS base"
    [ "$(value F_NotasEntradaDetalhe.Q_Item_Entrada.VALOR_ICMS_NFE)" = "1778,11" ] || fail "ICMS value"
    [ "$(value F_NotasEntradaDetalhe.Q_Item_Entrada.VALOR_IPI_NFE)" = 0 ] || fail "IPI value"
    [ "$(value F_NotasEntradaDetalhe.Q_Item_Entrada.BASE_CALCULO_PIS)" = 16464 ] || fail "PIS base"
    [ "$(value F_NotasEntradaDetalhe.Q_Item_Entrada.VALOR_PIS_NFE)" = "329,28" ] || fail "PIS value"
    [ "$(value F_NotasEntradaDetalhe.Q_Item_Entrada.BASE_CALCULO_COFINS)" = 16464 ] || fail "COFINS base"
    [ "$(value F_NotasEntradaDetalhe.Q_Item_Entrada.VALOR_COFINS_NFE)" = "1251,26" ] || fail "COFINS value"
    [ "$(value GRAVADO)" = "1300;1;1778,11;329,28" ] || fail "stored: $(value GRAVADO)"
    [ "$(value chkLiberadoCOFINS)" = 1 ] || fail "release not restored: $(value chkLiberadoCOFINS)"
    [ "$(value DBEdit57)" = 1300 ] || fail "COFINS value on reopening: $(value DBEdit57)"
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    ;;
SqlStepReadsTheStoredValue)
    printf 'sql EMPRESA SELECT RAZAO_SOCIAL FROM KALVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1\nsql NADA SELECT 1 FROM DUAL WHERE 1 = 0\nquit\n' >"$work/script"
    run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ -n "$(value EMPRESA)" ] || fail "no company name"
    grep -qx 'NADA=' "$work/out" || fail "no row should print an empty value"
    printf 'sql SEMCONSULTA\n' >"$work/script"
    run "$work/script"
    [ "$rc" = 2 ] || fail "a sql step without a query: exit code $rc"
    ;;
MalformedStepsAreRefusedBeforeAnyRuns)
    for step in 'row gridNotas x' 'wait soon' 'open F_NotasEntrada twice' 'press Enter' 'key gridNotas'; do
        printf 'open notas\n%s\n' "$step" >"$work/script"
        run "$work/script"
        [ "$rc" = 2 ] || fail "'$step': exit code $rc"
        grep -q "line 2: " "$work/err" || fail "'$step': the line is not named"
        [ ! -e "$work/demo.db" ] || fail "'$step': the host ran"
    done
    ;;
PayableReceiptOfTwoPaidTitlesToPdf)
    # The settled titles only; the first two ticked, their receipt (the demo's layout A: one page
    # per title) written to a PDF file from the preview.
    cat >"$work/script" <<SCRIPT
open F_Titulo_Pagar
click CheckBox1
click CheckBox2
key DBGrid1 F9
print F_Titulo_Pagar.DBGrid1.SEQUENCIAL_TITULO_PAGAR
row DBGrid1 1
key DBGrid1 Shift+Down
click B_Recibo
pdf ppViewer1 $work/recibo.pdf
click B_Sair
sql CHAVE0 SELECT COUNT(*) FROM KALVO.CLAUSULA_IN WHERE CHAVE = 0
quit
SCRIPT
    run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_Titulo_Pagar.DBGrid1.SEQUENCIAL_TITULO_PAGAR)" -ge 2 ] || fail "fewer than two settled titles"
    [ "$(value CHAVE0)" = 2 ] || fail "two titles under key 0"
    grep -qxF "$work/recibo.pdf=2 pages" "$work/out" || fail "pages of the receipt"
    [ -s "$work/recibo.pdf" ] || fail "no PDF file"
    if command -v pdfinfo >/dev/null; then
        [ "$(pdfinfo "$work/recibo.pdf" | sed -n 's/^Pages: *//p')" = 2 ] || fail "pdfinfo pages"
    fi
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    ;;
PayableTitleInstructionsAndTheirTotals)
    # The packaging title instructed in three parts: its instruction tab with the portfolio value,
    # the rows (the PIX row shows the supplier's account), the totals, and Add refused while the
    # instruction editor is not part of the library.
    cat >"$work/script" <<'SCRIPT'
open F_Titulo_Pagar
click CheckBox3
set Word_Search EMB-3302
click B_Pesquisa
click B_Altera
click TabSheet4
print DBTextValorCarteira
print F_Titulo_Pagar_Detalhe.Q_Titulo_Modalidade.VALOR_TOTAL_LANCADO
print F_Titulo_Pagar_Detalhe.Q_Titulo_Modalidade.VALOR_TOTAL_REJEITADO
print F_Titulo_Pagar_Detalhe.Q_Titulo_Modalidade.VALOR_TOTAL_LIQUIDADO
row gridModalidade 1
print F_Titulo_Pagar_Detalhe.gridModalidade.CODIGO_BANCO_MODALIDADE
print F_Titulo_Pagar_Detalhe.gridModalidade.VALOR
row gridModalidade 2
print F_Titulo_Pagar_Detalhe.gridModalidade.CODIGO_BANCO_MODALIDADE
print F_Titulo_Pagar_Detalhe.gridModalidade.MODALIDADE_PAGAMENTO
print F_Titulo_Pagar_Detalhe.gridModalidade.VALOR
print F_Titulo_Pagar_Detalhe.gridModalidade.CODIGO_BANCO_FORNECEDOR
print F_Titulo_Pagar_Detalhe.gridModalidade.CODIGO_AGENCIA_FORNECEDOR
print F_Titulo_Pagar_Detalhe.gridModalidade.CONTA_CORRENTE_FORNECEDOR
row gridModalidade 3
print F_Titulo_Pagar_Detalhe.gridModalidade.CODIGO_BANCO_MODALIDADE
print F_Titulo_Pagar_Detalhe.gridModalidade.VALOR
click SpeedButton1
print F_Titulo_Pagar_Detalhe_Modalidade.DBEdit2
answer No
click F_Titulo_Pagar_Detalhe_Modalidade.B_Sair
sql CARTEIRA SELECT VALOR_CARTEIRA FROM KALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 1752
sql LINHAS SELECT COUNT(*) FROM KALVO_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = 1752
quit
SCRIPT
    run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value DBTextValorCarteira)" = "1.500,00" ] || fail "portfolio '$(value DBTextValorCarteira)'"
    [ "$(value F_Titulo_Pagar_Detalhe.Q_Titulo_Modalidade.VALOR_TOTAL_LIQUIDADO)" = 2000 ] || fail "paid total"
    [ "$(value F_Titulo_Pagar_Detalhe.Q_Titulo_Modalidade.VALOR_TOTAL_LANCADO)" = 4500 ] || fail "launched total"
    [ "$(value F_Titulo_Pagar_Detalhe.Q_Titulo_Modalidade.VALOR_TOTAL_REJEITADO)" = 1000 ] || fail "rejected total"
    [ "$(value F_Titulo_Pagar_Detalhe.gridModalidade.CODIGO_BANCO_MODALIDADE | tr '\n' ' ')" = "237 341 756 " ] || fail "paying banks"
    [ "$(value F_Titulo_Pagar_Detalhe.gridModalidade.VALOR | tr '\n' ' ')" = "2.000,00 1.000,00 1.500,00 " ] || fail "row values"
    [ "$(value F_Titulo_Pagar_Detalhe.gridModalidade.MODALIDADE_PAGAMENTO)" = 45 ] || fail "PIX modality"
    [ "$(value F_Titulo_Pagar_Detalhe.gridModalidade.CODIGO_AGENCIA_FORNECEDOR)" = 0412 ] || fail "supplier's agency"
    [ "$(value F_Titulo_Pagar_Detalhe.gridModalidade.CONTA_CORRENTE_FORNECEDOR)" = 77310 ] || fail "supplier's account"
    grep -q '^dialog .*Dados alterados. Deseja gravar o registro?' "$work/out" || fail "the editor was not left through its question"
    [ "$(grep -c '^dialog ' "$work/out")" = 1 ] || fail "dialogs other than the editor's question"
    [ "$(value CARTEIRA)" = 1500 ] || fail "stored portfolio '$(value CARTEIRA)'"
    [ "$(value LINHAS)" = 3 ] || fail "rows written"
    ;;
PayableInstructionItauTedIsStored)
    # The packaging title EMB-3301 (not instructed yet): on its instruction tab a new instruction
    # paid through Itaú as a TED to another holder, the payee's CPF typed, saved; then the
    # stored modality code and kind.
    export KALVO_HOST_USER=FISCAL
    cat >"$work/script" <<'SCRIPT'
open F_Titulo_Pagar
click CheckBox3
set Word_Search EMB-3301
click B_Pesquisa
click B_Altera
click TabSheet4
click SpeedButton1
set F_Titulo_Pagar_Detalhe_Modalidade.DBEdit2 341
print F_Titulo_Pagar_Detalhe_Modalidade.DBText2
set F_Titulo_Pagar_Detalhe_Modalidade.dbFormaLancamentoItau TED - OUTRO TITULAR
set F_Titulo_Pagar_Detalhe_Modalidade.dbeCnpjFavorecidoItau 123.456.789-09
print F_Titulo_Pagar_Detalhe.Q_Titulo_Modalidade.MODALIDADE_PAGAMENTO
click F_Titulo_Pagar_Detalhe_Modalidade.B_Grava
sql MODALIDADE SELECT CODIGO_BANCO_MODALIDADE || '/' || MODALIDADE_PAGAMENTO || '/' || DESCRICAO_MODALIDADE FROM KALVO_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = 1751
quit
SCRIPT
    run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_Titulo_Pagar_Detalhe_Modalidade.DBText2)" = "ITAÚ UNIBANCO S.A." ] || fail "paying bank's name"
    [ "$(value F_Titulo_Pagar_Detalhe.Q_Titulo_Modalidade.MODALIDADE_PAGAMENTO)" = 41 ] || fail "modality chosen"
    [ "$(value MODALIDADE)" = "341/41/TED - OUTRO TITULAR" ] || fail "stored instruction '$(value MODALIDADE)'"
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    ;;
FuelItemRecomputesTheSinglePhaseIcms)
    # Diesel under "015": 5000 L less the 14 % biodiesel is the base 4300, at 1.12 per litre 4816.00;
    # the released base typed as 4000 gives 4480.00 and the retained blend O2(0.14 x 4000 / 0.86).
    export KALVO_HOST_USER=FISCAL
    sed -e "s|DIA|$(date -d '-7 days' +%d/%m/%Y)|g" -e "s|LINHA|1|" "$(dirname "$0")/item_monofasico.script" >"$work/script"
    run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_NotasEntrada.Q_Nota_Entrada.NOTA_ENTRADA)" = 7001 ] || fail "the first row is not the fuel invoice"
    [ "$(value Label5)" = "Base ICMS Monofásico" ] || fail "single-phase labels"
    [ "$(value F_NotasEntradaDetalhe.Q_Item_Entrada.BASE_CALCULO_ICMS | head -1)" = 4300 ] || fail "opening base"
    [ "$(value F_NotasEntradaDetalhe.Q_Item_Entrada.VALOR_ICMS_NFE | head -1)" = 4816 ] || fail "opening ICMS"
    [ "$(value F_NotasEntradaDetalhe.Q_Item_Entrada.BASE_CALCULO_ICMS | tail -1)" = 4000 ] || fail "typed base"
    [ "$(value F_NotasEntradaDetalhe.Q_Item_Entrada.VALOR_ICMS_NFE | tail -1)" = 4480 ] || fail "ICMS on the typed base"
    [ "$(value F_NotasEntradaDetalhe.Q_Item_Entrada.QBCMONORETEN)" = "651,16" ] || fail "retained blend"
    [ "$(value F_NotasEntradaDetalhe.Q_Item_Entrada.VICMSMONORETEN)" = "729,3" ] || fail "retained ICMS"
    # Only the save question on leaving the item unsaved.
    [ "$(grep -c '^dialog ' "$work/out")" = 1 ] || fail "unexpected dialogs"
    grep -q '^dialog Confirmation "Dados alterados. Deseja gravar o registro?" -> No' "$work/out" || fail "no save question"
    ;;
InterstateItemSplitsTheDifal)
    # Double base: (10000 - 1200) / (1 - 0.19) = 10864.20; 19 % of it less the origin's 1200 is
    # 864.20, of which 200.00 (2 % of 10000) goes to the poverty fund and 664.20 to MS.
    export KALVO_HOST_USER=FISCAL
    sed -e "s|DIA|$(date -d '-7 days' +%d/%m/%Y)|g" -e "s|LINHA|2|" "$(dirname "$0")/item_difal.script" >"$work/script"
    run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_NotasEntrada.Q_Nota_Entrada.NOTA_ENTRADA)" = 7002 ] || fail "the second row is not the interstate invoice"
    [ "$(value F_NotasEntradaDetalhe.Q_Item_Entrada.FORMA_CALCULO_DIFAL)" = D ] || fail "calculation form"
    [ "$(value F_NotasEntradaDetalhe.Q_Item_Entrada.DIFAL_BASE_ICMS_DESTINO)" = "10864,2" ] || fail "destination base"
    [ "$(value F_NotasEntradaDetalhe.Q_Item_Entrada.DIFAL_VALOR_ICMS_DESTINO)" = "664,2" ] || fail "destination value"
    [ "$(value F_NotasEntradaDetalhe.Q_Item_Entrada.DIFAL_VALOR_COMBATE_POBREZA)" = 200 ] || fail "poverty fund"
    [ "$(value F_NotasEntradaDetalhe.Q_Item_Entrada.DIFAL_VALOR_ICMS_INICIO)" = 0 ] || fail "origin share"
    # Only the save question on leaving the item unsaved.
    [ "$(grep -c '^dialog ' "$work/out")" = 1 ] || fail "unexpected dialogs"
    grep -q '^dialog Confirmation "Dados alterados. Deseja gravar o registro?" -> No' "$work/out" || fail "no save question"
    ;;
PayableInstructionSlipLineIsCutByTheBanksLayout)
    # A new Santander instruction of the packaging title EMB-3301 paying a Santander slip: the
    # slip's bank defaults its bar-code type, the typeable line is checked and cut by the type's
    # layout; printed the bar code, due date, value and our number it decoded, then stored.
    export KALVO_HOST_USER=FISCAL
    cat >"$work/script" <<'SCRIPT'
open F_Titulo_Pagar
click CheckBox3
set Word_Search EMB-3301
click B_Pesquisa
click B_Altera
click TabSheet4
click SpeedButton1
set F_Titulo_Pagar_Detalhe_Modalidade.DBEdit2 33
set F_Titulo_Pagar_Detalhe_Modalidade.dbFormaLancamentoSantander Liquidação de Títulos do Próprio Banco
click F_Titulo_Pagar_Detalhe_Modalidade.TabDupBancariaSantander
set F_Titulo_Pagar_Detalhe_Modalidade.dbeBancoBoletoSantander 33
print F_Titulo_Pagar_Detalhe_Modalidade.lblTipoCodBarSantander
click F_Titulo_Pagar_Detalhe_Modalidade.rgTipoLayoutSantanderItem1
set F_Titulo_Pagar_Detalhe_Modalidade.edtCodBarSantander 03399123475670000000507300901019217230000123456
print F_Titulo_Pagar_Detalhe.Q_Titulo_Modalidade.CODIGO_BARRA_BOLETO
print F_Titulo_Pagar_Detalhe.Q_Titulo_Modalidade.DATA_VENCIMENTO_BOLETO
print F_Titulo_Pagar_Detalhe.Q_Titulo_Modalidade.VALOR_DOCUMENTO
print F_Titulo_Pagar_Detalhe.Q_Titulo_Modalidade.NOSSO_NUMERO
click F_Titulo_Pagar_Detalhe_Modalidade.B_Grava
sql GRAVADO SELECT CODIGO_BARRA_BOLETO || '/' || TO_CHAR(DATA_VENCIMENTO_BOLETO, 'DD/MM/YYYY') || '/' || VALOR_DOCUMENTO || '/' || NOSSO_NUMERO FROM KALVO_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = 1751
quit
SCRIPT
    run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_Titulo_Pagar_Detalhe_Modalidade.lblTipoCodBarSantander)" = "Boleto Santander" ] || fail "bar-code type"
    [ "$(value F_Titulo_Pagar_Detalhe.Q_Titulo_Modalidade.CODIGO_BARRA_BOLETO)" = 03392172300001234569123456700000000730090101 ] || fail "bar code"
    [ "$(value F_Titulo_Pagar_Detalhe.Q_Titulo_Modalidade.DATA_VENCIMENTO_BOLETO)" = 15/02/2027 ] || fail "due date '$(value F_Titulo_Pagar_Detalhe.Q_Titulo_Modalidade.DATA_VENCIMENTO_BOLETO)'"
    [ "$(value F_Titulo_Pagar_Detalhe.Q_Titulo_Modalidade.VALOR_DOCUMENTO)" = 1234,56 ] || fail "value '$(value F_Titulo_Pagar_Detalhe.Q_Titulo_Modalidade.VALOR_DOCUMENTO)'"
    [ "$(value F_Titulo_Pagar_Detalhe.Q_Titulo_Modalidade.NOSSO_NUMERO)" = 0000000073009 ] || fail "our number"
    [ "$(value GRAVADO)" = "03392172300001234569123456700000000730090101/15/02/2027/1234,56/0000000073009" ] || fail "stored '$(value GRAVADO)'"
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    ;;
BankRegisterNewBankWithDefaultsAndChequePosition)
    # "Cadastrar Bancos": the bank list; a new bank typed with its defaults, the value position
    # set on the cheque mock-up, saved.
    cat >"$work/script" <<'SCRIPT'
open F_Banco
click B_Novo
print DBComboBox1
print DBEdit8
set DBEdit1 7450
set DBEdit2 BANCO DA DEMONSTRACAO
click TabSheet2
click b_valor
set F_Detalhe_Banco_Cheque_Valores.AdrockDBSpinEdit1 3
set F_Detalhe_Banco_Cheque_Valores.AdrockDBSpinEdit2 58
click F_Detalhe_Banco_Cheque_Valores.B_Sair
click F_Banco_Detalhe.B_Grava
sql GRAVADO SELECT NOME || '/' || LEIAUTE_PAGFOR || '/' || NUMERO_INICIAL_REMESSA_PAGFOR || '/' || LINHA_VALOR || '/' || COLUNA_VALOR || '/' || DESCRICAO_VENCIMENTO || '/' FROM KALVO_FIN.BANCO WHERE CODIGO_BANCO = 7450
quit
SCRIPT
    run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value DBComboBox1)" = "CNAB 240" ] || fail "the new bank's layout"
    [ "$(value DBEdit8)" = 1 ] || fail "the new bank's first remittance"
    [ "$(value GRAVADO)" = "BANCO DA DEMONSTRACAO/CNAB 240/1/3/58/BOM PARA /" ] || fail "stored: '$(value GRAVADO)'"
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    ;;
PayableTitleDiscountIsStored)
    # Leaving the discount sends the focus on to its kind; the save stores it as an amount, up to
    # the title's due date (six days back).
    dia=$(date -d '-6 days' +%d/%m/%Y)
    sed "s|DIA|$dia|g" "$(dirname "$0")/desconto_titulo_manutencao.script" >"$work/script"
    run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_Titulo_Pagar.Q_TituloPagar.DESCONTO)" = "35,5" ] || fail "discount typed '$(value F_Titulo_Pagar.Q_TituloPagar.DESCONTO)'"
    [ "$(value DESCONTO)" = "35,5/V/$dia" ] || fail "stored discount '$(value DESCONTO)'"
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    ;;
SetOnADisabledControlTypesNothing)
    # The title number has the focus when the currency, locked by the payment history, is set:
    # nothing is typed anywhere and the step fails; the number stays as stored.
    { abre_titulo MAN-2231; cat <<'SCRIPT'; } >"$work/script"
click DBEdit1
set DBEdit4 7
SCRIPT
    run "$work/script"
    [ "$rc" = 1 ] || fail "exit code $rc"
    grep -q "line 7: set: DBEdit4 is disabled: nothing typed" "$work/err" || fail "the disabled control is not named"
    printf 'sql NUMERO SELECT NUMERO_TITULO FROM KALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 1301\nquit\n' >"$work/script"
    run "$work/script"
    [ "$(value NUMERO)" = MAN-2231 ] || fail "stored number '$(value NUMERO)'"
    ;;
ErrorAtQuitIsAnsweredAndTheRefusedCloseAskedOnce)
    # A letter typed into the daily interest and not left: at quit the detail asks whether to
    # save, the save fails on the interest (the error dialog answered as any other), and the
    # detail that stays open is asked once before the run ends as failed.
    { abre_titulo MAN-2231; cat <<'SCRIPT'; } >"$work/script"
set DBEdit9 1,50
key DBEdit9 A
quit
SCRIPT
    run "$work/script"
    [ "$rc" = 1 ] || fail "exit code $rc"
    [ "$(grep -c '^dialog Confirmation "Dados alterados. Deseja gravar o registro?"' "$work/out")" = 1 ] || fail "the close was not asked once"
    grep -qF "dialog Error \"'1,5a' não é um valor numérico válido\" -> OK (default)" "$work/out" || fail "the error is not a dialog line"
    [ "$(grep -c '^dialog ' "$work/out")" = 2 ] || fail "dialogs other than the question and the error"
    grep -q "the screen F_Titulo_Pagar_Detalhe refused to close" "$work/err" || fail "no word of the screen that stayed open"
    ;;
SetChoosesARadioItemByItsCaption)
    # The origin of the maintenance title chosen by its caption; a caption the group lacks fails.
    { abre_titulo MAN-2231; cat <<'SCRIPT'; } >"$work/script"
print RG_Origem
set RG_Origem previsões
print RG_Origem
print F_Titulo_Pagar.Q_TituloPagar.ORIGEM
answer No
click B_Sair
quit
SCRIPT
    run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value RG_Origem | tr '\n' ' ')" = "Outras Despesas Previsões " ] || fail "items chosen '$(value RG_Origem)'"
    [ "$(value F_Titulo_Pagar.Q_TituloPagar.ORIGEM)" = P ] || fail "origin '$(value F_Titulo_Pagar.Q_TituloPagar.ORIGEM)'"
    [ "$(grep -c '^dialog ' "$work/out")" = 1 ] || fail "dialogs other than the close question"
    { abre_titulo MAN-2231; echo 'set RG_Origem Importadas'; } >"$work/script"
    run "$work/script"
    [ "$rc" = 1 ] || fail "an unknown item: exit code $rc"
    grep -q 'RG_Origem has no item "Importadas"' "$work/err" || fail "the unknown item is not named"
    ;;
EDocManagerScreensOpenAndCloseAsTheirBackEndsDo)
    # Both e-document manager screens open by name; the component one is gone once closed.
    cat >"$work/script" <<'SCRIPT'
open F_eDoc
print F_eDoc.btnEnvia
print F_eDoc.comboModo
click F_eDoc.B_Sair
open F_eDoc_Nativo
print F_eDoc_Nativo.btnResolve
click F_eDoc_Nativo.B_Sair
quit
SCRIPT
    run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_eDoc.btnEnvia)" = Envia ] || fail "the Manager screen has no send button"
    [ "$(value F_eDoc.comboModo)" = Normal ] || fail "mode '$(value F_eDoc.comboModo)'"
    [ "$(value F_eDoc_Nativo.btnResolve)" = Resolve ] || fail "the component screen has no resolve button"
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    printf 'open F_eDoc_Nativo\nclick F_eDoc_Nativo.B_Sair\nprint F_eDoc_Nativo.btnResolve\n' >"$work/script"
    run "$work/script"
    [ "$rc" = 3 ] || fail "the closed component screen still answers: exit code $rc"
    ;;
SlipScreenOpensByNameOverTheDemoSlips)
    # The slip generation screen (a service object of the e-document managers) opens by name and
    # closes with its exit button; the demo holds its titles and the account near its range end.
    cat >"$work/script" <<'SCRIPT'
open F_eDocImpressaoBoleto
print F_eDocImpressaoBoleto.b_Sair
sql TITULOS SELECT COUNT(*) FROM KALVO_FIN.TITULO_RECEBER WHERE ID_ESPECIE_COBRANCA IS NOT NULL
sql FAIXA SELECT NUMERO_BOLETO || '/' || NOSSO_NUMERO_FIM FROM KALVO_FIN.CONTA_CORRENTE WHERE SEQUENCIAL_CONTA_CORRENTE = 9003
click F_eDocImpressaoBoleto.b_Sair
quit
SCRIPT
    run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_eDocImpressaoBoleto.b_Sair)" = "&Sair" ] || fail "no exit button"
    # nine titles of the slip demo and the two of the demo shipment 4029
    [ "$(value TITULOS)" = 11 ] || fail "demo slip titles '$(value TITULOS)'"
    [ "$(value FAIXA)" = 995/1000 ] || fail "range '$(value FAIXA)'"
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    ;;
DivergenceReportOpensByNameOverTheDemoAccount)
    # The homologation divergence report's form (a service object of the slip screen) opens by
    # name and closes with its cancel button; the demo holds the account registered at the slip
    # registration service, still in homologation.
    cat >"$work/script" <<'SCRIPT'
open F_Rel_DivergenciaHomologacao
print F_Rel_DivergenciaHomologacao.B_Cancela
sql CONTA SELECT TIPO_REMESSA || '/' || H.HOMOLOGADO FROM KALVO_FIN.CONTA_CORRENTE C, KALVO_FIN.HOMOLOGACAO_BOLETO H WHERE H.SEQUENCIAL_CONTA_CORRENTE = C.SEQUENCIAL_CONTA_CORRENTE AND C.SEQUENCIAL_CONTA_CORRENTE = 9008
click F_Rel_DivergenciaHomologacao.B_Cancela
quit
SCRIPT
    run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value CONTA)" = PG/0 ] || fail "registration account '$(value CONTA)'"
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    ;;
EdocOpensFromTheInvoiceList)
    # The invoice list's e-Doc button opens the Manager screen on the day's own NF-e 302; its
    # mode and environment come from the e-document manager simulator.
    start_sim
    dia=$(date +%d/%m/%Y)
    cat >"$work/script" <<SCRIPT
open F_NotasEntrada
set AdrockDateTimeEdit1 $dia
set AdrockDateTimeEdit2 $dia
key gridNotas F9
print F_NotasEntrada.Q_Nota_Entrada.NOTA_ENTRADA
click BtneDoc
print F_eDoc
print F_eDoc.Q_NFe.NUMERO_DOCUMENTO
print F_eDoc.DBTextSituacao
click F_eDoc.btnAtualizaStatus
print F_eDoc.comboModo
print F_eDoc.lblAmbiente
print F_eDoc.lblSefaz
click F_eDoc.B_Sair
quit
SCRIPT
    run "$work/script"
    stop_sim
    [ "$rc" = 0 ] || fail "exit code $rc"
    cat "$work/out"
    [ "$(value F_eDoc)" = "Gerenciador e-Doc" ] || fail "caption '$(value F_eDoc)'"
    [ "$(value F_eDoc.Q_NFe.NUMERO_DOCUMENTO)" = 302 ] || fail "not the NF-e 302"
    [ "$(value F_eDoc.DBTextSituacao)" = Autorizada ] || fail "situation '$(value F_eDoc.DBTextSituacao)'"
    [ "$(value F_eDoc.comboModo)" = SVC-RS ] || fail "mode '$(value F_eDoc.comboModo)'"
    [ "$(value F_eDoc.lblAmbiente)" = "Homologação" ] || fail "environment '$(value F_eDoc.lblAmbiente)'"
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    ;;
EdocCapturesTheCardSaleAfterItsSend)
    # The demo card sale in typing on its shipment: the send authorizes it, then the checkout
    # simulator (its own replies) captures the card transaction for the invoiced 5.361,50 of the 5.500,00 sent.
    start_sim '{"modes": {"nfe": "Normal"}}'
    export KALVO_CHECKOUT_SIM_SECRET=script-test-checkout-secret
    "$(dirname "$host")/../tools/kalvo-sim-checkout" --http-port 0 --client-id kalvo.cartao --answer \
        >"$work/checkout.log" 2>&1 &
    checkout_pid=$!
    checkout_port=$(listening_port kalvo-sim-checkout "$work/checkout.log") || exit 1
    export KALVO_CHECKOUT_SIM_URL="http://127.0.0.1:$checkout_port/api/public/"
    cp "$(dirname "$0")/cartao_captura.script" "$work/script"
    run "$work/script"
    kill "$checkout_pid" 2>/dev/null; wait "$checkout_pid" 2>/dev/null
    stop_sim
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_eDoc.Q_Romaneio.NUMERO_DOCUMENTO)" = 88011 ] || fail "the demo entry did not open the card sale"
    [ "$(value SITUACAO)" = A ] || fail "situation '$(value SITUACAO)'"
    [ "$(value VALOR)" = 5361.5 ] || fail "captured value '$(value VALOR)'"
    [ "$(value CARTAO)" = A ] || fail "card situation '$(value CARTAO)'"
    grep -q "Integração Vendas Cartão - Transação OK" "$work/out" || fail "no capture line"
    grep -q "^PUT /api/public/v2/orders/ON-9011/capture -> 200" "$work/checkout.log" || fail "the capture was not asked"
    grep -q "^POST /api/public/v2/token -> 201" "$work/checkout.log" || fail "no token was asked"
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    ;;
EdocSendsAndRegistersTheSlipsOfTheDemoSale)
    # The demo sale in typing whose titles the account registered at the slip registration
    # service collects: the send authorizes it, then both titles are registered over TLS and
    # their slips fetched, stored and handed to the desktop (not started in a scripted run).
    start_sim '{"modes": {"nfe": "Normal"}}'
    start_slip_sim
    export TMPDIR="$work"
    cp "$(dirname "$0")/registra_boletos.script" "$work/script"
    run "$work/script"
    stop_slip_sim
    stop_sim
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_eDoc.Q_NFe.NUMERO_DOCUMENTO)" = 88009 ] || fail "the demo entry did not open the sale"
    [ "$(value F_eDoc.Q_NFe.SITUACAO)" = D ] || fail "the sale is not in typing"
    [ "$(value SITUACAO)" = A ] || fail "situation '$(value SITUACAO)'"
    grep -q "^Boleto com título nosso número 00000009201 foi incluído\.$" "$work/out" || fail "no registration line of title 9201"
    grep -q "^Boleto com título nosso número 00000009202 foi incluído\.$" "$work/out" || fail "no registration line of title 9202"
    ids=$(value IDS)
    [ -n "${ids%%/*}" ] && [ "${ids%%/*}" != "${ids##*/}" ] || fail "integration ids '$ids'"
    [ "$(value BOLETOS)" = 2 ] || fail "stored slips $(value BOLETOS)"
    grep -q "kalvo: not started in a scripted run: xdg-open .*pb_.*\.pdf" "$work/err" "$work/out" || fail "the slip was not handed to the desktop"
    grep -q "^POST /homologacao/api/v1/boletos/lote" "$work/slip.log" || fail "the homologation environment was not used"
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    ;;
EdocSendsTheShipmentAndQueuesTheExpeditionFile)
    # The butcher chain's shipment entry: its sale in typing is marked, "Envia" has it authorized and
    # the customer's expedition file is queued as an attachment for each invoicing address.
    start_sim '{"modes": {"nfe": "Normal"}}'
    export TMPDIR="$work"
    cp "$(dirname "$0")/arquivo_expedicao.script" "$work/script"
    run "$work/script"
    stop_sim
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_eDoc.Q_Romaneio.NUMERO_DOCUMENTO)" = 88010 ] || fail "the demo entry did not open the butcher chain's shipment"
    [ "$(value SITUACAO)" = A ] || fail "situation '$(value SITUACAO)'"
    [ "$(value NOTIFICACOES)" = "edi@redepaulista.com.br:EXPEDICAO_NF88010.txt recebimento@redepaulista.com.br:EXPEDICAO_NF88010.txt" ] \
        || fail "notifications '$(value NOTIFICACOES)'"
    [ "$(value ASSUNTO)" = "Arquivo da expedição do pedido 77010" ] || fail "subject '$(value ASSUNTO)'"
    grep -q "^Envio de email com o Layout da Expedição finalizado\.$" "$work/out" || fail "no closing line of the expedition file"
    [ -z "$(ls "$work" | grep '^EXPEDICAO_NF')" ] || fail "the expedition file was left in the temporary folder"
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    ;;
EdocSendsTheDemoNFe)
    # The list of 300 days ago holds the typing import invoice 4605: its e-Doc button opens the
    # manager on it, the send button builds its text and the simulator authorizes it.
    start_sim '{"modes": {"nfe": "Normal"}}'
    sed -e "s|DIA|$(date -d '-300 days' +%d/%m/%Y)|g" "$(dirname "$0")/envia_nfe.script" >"$work/script"
    run "$work/script"
    stop_sim
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_NotasEntrada.Q_Nota_Entrada.NOTA_ENTRADA)" = 4605 ] || fail "the list does not lead to the import invoice"
    [ "$(value F_eDoc.Q_NFe.SITUACAO)" = D ] || fail "the NF-e is not in typing"
    [ "$(value SITUACAO)" = A ] || fail "situation '$(value SITUACAO)'"
    [ -n "$(value NUMERO_PROTOCOLO)" ] || fail "no protocol"
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    ;;
EdocSendsTheDemoNFSe)
    # The demo entry's typing NFS-e 41: the send builds its RPS, the simulator authorizes it.
    start_sim
    cp "$(dirname "$0")/envia_nfse.script" "$work/script"
    run "$work/script"
    stop_sim
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value SITUACAO)" = A ] || fail "situation '$(value SITUACAO)'"
    ! grep -q '^dialog ' "$work/out" || fail "a dialog appeared"
    ;;
EdocComponentSendsTheBranchNFSe)
    # The branch's NFS-e 61 and 62 on the component screen through the manager server: the
    # simulator already holds RPS 61 as authorised (consulted by number and series); 62 is received
    # and its key dialog writes the typed key on the city hall's rejected RPS row.
    start_sim '{"documents": [{"kind": "nfse", "numero": "61", "serie": "1", "idintegracao": "163", "situacao": "AUTORIZADA", "protocolo": "NFSE61", "dtautorizacao": "18/12/2026 09:00:00"}]}'
    "$(dirname "$host")/../tools/kalvo-sql" "$work/edoc_nfse.db" \
        'CREATE TABLE "TspdNFSe" (nrps VARCHAR2(20), situacao VARCHAR2(20), nprotocolo VARCHAR2(100), dtautorizacao DATE, nnota VARCHAR2(20), codverificacao VARCHAR2(40))' \
        "INSERT INTO \"TspdNFSe\" VALUES ('62', 'REJEITADA', NULL, NULL, NULL, NULL)" >/dev/null || fail "no NFS-e table"
    export KALVO_EDOC_NFSE_DB="$work/edoc_nfse.db"
    cp "$(dirname "$0")/envia_nfse_componentes.script" "$work/script"
    run "$work/script"
    stop_sim
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_eDoc_Nativo.Q_NFSe.SEL)" = 1 ] || fail "the typing NFS-e are not ticked"
    [ "$(value F_eDocSetaChaveNFSe.edNFSe)" = 62 ] || fail "the key dialog shows '$(value F_eDocSetaChaveNFSe.edNFSe)'"
    grep -q '^dialog .*Ok, chave aplicada!' "$work/out" || fail "the key was not applied"
    [ "$(value SITUACOES)" = "61:A 62:A" ] || fail "situations '$(value SITUACOES)'"
    "$(dirname "$host")/../tools/kalvo-sql" "$work/edoc_nfse.db" 'SELECT situacao FROM "TspdNFSe" WHERE nrps = '"'62'" \
        | grep -qx ENVIADA || fail "the city hall's row keeps its rejection"
    ;;
EdocDemoEntriesOpenEveryTab)
    # The demo launcher opens the manager screen on the demo's shipment, trip, CT-e, service
    # invoices and cattle purchase order.
    start_sim
    cat >"$work/script" <<'SCRIPT'
open F_DemoEDoc
click btnDemoRomaneio
print F_eDoc.Q_Romaneio.NUMERO_DOCUMENTO
print F_eDoc.Q_MDFe.NUMERO_MDFE
click F_eDoc.B_Sair
click F_DemoEDoc.btnDemoViagem
print F_eDoc.LblDanfeDacte
print F_eDoc.Q_Viagem.SITUACAO
click F_eDoc.B_Sair
click F_DemoEDoc.btnDemoCTe
print F_eDoc.Q_Cte.NUMERO_DOCUMENTO
click F_eDoc.B_Sair
click F_DemoEDoc.btnDemoNFSe
print F_eDoc.Q_NFSe.NUMERO_DOCUMENTO
click F_eDoc.B_Sair
click F_DemoEDoc.btnDemoOrdemCompra
print F_eDoc.Q_OrdemCompra.TIPO
click F_eDoc.B_Sair
quit
SCRIPT
    run "$work/script"
    stop_sim
    [ "$rc" = 0 ] || fail "exit code $rc"
    cat "$work/out"
    [ "$(value F_eDoc.Q_Romaneio.NUMERO_DOCUMENTO)" = 3101 ] || fail "shipment"
    [ "$(value F_eDoc.Q_MDFe.NUMERO_MDFE)" = 71 ] || fail "the master shipment's MDF-e"
    [ "$(value F_eDoc.LblDanfeDacte)" = DACTE ] || fail "trip label"
    [ "$(value F_eDoc.Q_Viagem.SITUACAO)" = "Digitação" ] || fail "trip situation '$(value F_eDoc.Q_Viagem.SITUACAO)'"
    [ "$(value F_eDoc.Q_Cte.NUMERO_DOCUMENTO)" = 801 ] || fail "CT-e"
    [ "$(value F_eDoc.Q_NFSe.NUMERO_DOCUMENTO)" = 40 ] || fail "NFS-e"
    [ "$(value F_eDoc.Q_OrdemCompra.TIPO)" = E ] || fail "purchase order"
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    ;;
EdocTripCTeObservationsAreSaved)
    # The manager's trip tab: the typing CT-e alone ticked, the observations editor typed into
    # and saved; the other CT-e of the trip keeps none.
    start_sim
    cp "$(dirname "$0")/observacoes_cte.script" "$work/script"
    run "$work/script"
    stop_sim
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value OBS)" = "Carga refrigerada, entregar pela doca 3" ] || fail "observations: '$(value OBS)'"
    [ "$(value OUTRO)" = "-" ] || fail "the other CT-e: '$(value OUTRO)'"
    ! grep -q '^dialog ' "$work/out" || fail "a dialog appeared"
    ;;
EdocSendsTheDemoCTe)
    # The demo CT-e entry: only the 4.00 road CT-e 812 ticked, sent one by one and authorized at
    # once by the simulator.
    start_sim '{"modes": {"cte": "Normal"}}'
    cp "$(dirname "$0")/envia_cte.script" "$work/script"
    run "$work/script"
    stop_sim
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_eDoc.Q_Cte.NUMERO_DOCUMENTO)" = 812 ] || fail "the ticked row is '$(value F_eDoc.Q_Cte.NUMERO_DOCUMENTO)'"
    [ "$(value SITUACAO)" = A ] || fail "situation '$(value SITUACAO)'"
    [ -n "$(value NUMERO_PROTOCOLO)" ] || fail "no protocol"
    [ "$(value OUTROS)" = "D:D" ] || fail "the other CT-e: '$(value OUTROS)'"
    ! grep -q '^dialog ' "$work/out" || fail "a dialog appeared"
    ;;
EdocShipmentInvoicingIsUndone)
    # The demo shipment's typing note: the undo asks twice, calls the invoicing package for its
    # order and gives the retained ST units back to the other note's control row.
    start_sim
    cp "$(dirname "$0")/desfaz_faturamento.script" "$work/script"
    run "$work/script"
    stop_sim
    [ "$rc" = 0 ] || fail "exit code $rc"
    cat "$work/out"
    [ "$(value CHAMADA)" = "DESFAZER_FATURAMENTO(4001|5101)" ] || fail "package call: '$(value CHAMADA)'"
    [ "$(value CONTROLES)" = "2:8880" ] || fail "control rows: '$(value CONTROLES)'"
    [ "$(grep -c '^dialog ' "$work/out")" = 3 ] || fail "dialogs other than the two questions and the end"
    grep -q '^dialog Information "Processamento Concluído!"' "$work/out" || fail "no end message"
    ;;
EdocShipmentUndoPostsTheReclassification)
    # The demo shipment's typing note undone with the webhook service configured: the products
    # its order left under another code are posted to the webhook simulator (its log row on the
    # library's own session), then the undo runs on the host's.
    start_sim
    export KALVO_WEBHOOK_SIM_PASSWORD=script-test-webhook-password
    "$(dirname "$host")/../tools/kalvo-sim-webhook" --http-port 0 --user kalvo.webhooks >"$work/webhook.log" 2>&1 &
    webhook_pid=$!
    webhook_port=$(listening_port kalvo-sim-webhook "$work/webhook.log") || exit 1
    export KALVO_WEBHOOK_SIM_URL="http://127.0.0.1:$webhook_port/"
    cp "$(dirname "$0")/webhook_desfaz.script" "$work/script"
    run "$work/script"
    kill "$webhook_pid" 2>/dev/null; wait "$webhook_pid" 2>/dev/null
    stop_sim
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value SITUACAO)" = "Integração Concluida" ] || fail "log row '$(value SITUACAO)'"
    [ "$(value CHAMADA)" = "DESFAZER_FATURAMENTO(4001|5101)" ] || fail "package call: '$(value CHAMADA)'"
    [ "$(grep -c '^POST /webhooks/reclassificacao -> 200' "$work/webhook.log")" = 1 ] || fail "the reclassification was not posted once"
    [ "$(grep -c '^dialog ' "$work/out")" = 3 ] || fail "dialogs other than the two questions and the end"
    ;;
ManagerCancelsAReaderShippedInvoiceWithItsReception)
    # The shipment whose invoices left through the reader: the first one ticked and cancelled as
    # a withdrawn sale, naming the closed reception of its returned goods.
    # The simulator holds the shipment 4002's authorized NF-e.
    start_sim '{"modes": {"nfe": "SVCAN"},
 "documents": [{"kind": "nfe", "key": "50261147318625000160550010000031311100031310", "numero": "3131", "serie": "1",
                "cstat": "100", "motivo": "Autorizado o uso da NF-e", "protocolo": "150260000131310"}]}'
    cancela_leitor btnDemoRomaneioLeitor F_eDoc F_eDocCancelamento 9001 141 142
    run "$work/script"
    stop_sim
    [ "$rc" = 0 ] || fail "exit code $rc"
    cat "$work/out"
    [ "$(value SITUACAO)" = C ] || fail "situation '$(value SITUACAO)'"
    [ "$(value CANCELAMENTO)" = "141|0|Cliente desistiu da compra|D|9001|null" ] || fail "recorded '$(value CANCELAMENTO)'"
    [ "$(value OUTRA)" = A ] || fail "the other invoice was cancelled"
    ;;
EdocComponentSendsTheDemoNFe)
    # The component back-end's company 2: the list of 300 days ago holds its typing import invoice
    # 4625; the e-Doc button opens the component screen on it and the send button converts, signs
    # and sends it through the NF-e component to the tax authority's simulator, which authorizes
    # it. The certificate is made for the run; the host runs from the work folder, beside its
    # nfeConfig.ini.
    start_sefaz_sim
    dia=$(date -d '-300 days' +%d/%m/%Y)
    cat >"$work/script" <<SCRIPT
open F_NotasEntrada
set AdrockDateTimeEdit1 $dia
set AdrockDateTimeEdit2 $dia
key gridNotas F9
print F_NotasEntrada.Q_Nota_Entrada.NOTA_ENTRADA
click BtneDoc
print F_eDoc_Nativo.Q_NFe.SITUACAO
click btnEnvia
sql SITUACAO SELECT SITUACAO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 4625
sql NUMERO_RECIBO SELECT NUMERO_RECIBO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 4625
click F_eDoc_Nativo.B_Sair
quit
SCRIPT
    run_component "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    cat "$work/out"
    [ "$(value F_NotasEntrada.Q_Nota_Entrada.NOTA_ENTRADA)" = 4625 ] || fail "the list does not lead to the branch's invoice"
    [ "$(value F_eDoc_Nativo.Q_NFe.SITUACAO)" = D ] || fail "the NF-e is not in typing"
    [ "$(value SITUACAO)" = A ] || { cat "$work/sefaz.log"; fail "situation '$(value SITUACAO)'"; }
    [ -n "$(value NUMERO_RECIBO)" ] || fail "no receipt"
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    ;;
EdocComponentSendsTwoCTe)
    # The branch's CT-e on the component screen: the CT-e 901 of series 1 and of series 2 ticked
    # and sent one by one through the CT-e component to the tax authority's simulator, which
    # authorizes both; the authorised XML of each is kept on its CT-e. The CT-e component's file
    # beside the host points it at the simulator.
    start_sefaz_sim
    printf '[CTe]\nAmbiente=2\nArquivoServidoresHom=servidores.ini\nDiretorioXmlTomadorServico=xml/\nTempoEsperaServico=10\n' \
        >"$work/cteConfig.ini"
    cp "$(dirname "$0")/envia_cte_componentes.script" "$work/script"
    run_component "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    cat "$work/out"
    [ "$(value SITUACAO)" = "231:A 232:A 233:D" ] || { cat "$work/sefaz.log"; fail "situations '$(value SITUACAO)'"; }
    value NUMERO_PROTOCOLO | grep -Eq '^231:[0-9]+ 232:[0-9]+$' || fail "protocols '$(value NUMERO_PROTOCOLO)'"
    [ "$(value XML)" = 2 ] || fail "authorised XML kept on '$(value XML)' CT-e"
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    ;;
EdocComponentSendsTheDemoMDFe)
    # The branch's manifests on the component screen through gerenciarMDFe: the manifest 91 alone
    # ticked and sent through the MDF-e component to the tax authority's simulator, which
    # authorizes it; its authorised XML is kept on it. The branch's trip CT-e carries a manifest:
    # the MDF-e tab shows beside the trip tab. The MDF-e component's file points it at the simulator.
    start_sefaz_sim
    printf '[MDFe]\nAmbiente=2\nArquivoServidoresHom=servidores.ini\nDiretorioXmlDestinatario=xml/\nTempoEsperaServico=10\n' \
        >"$work/mdfeConfig.ini"
    cp "$(dirname "$0")/envia_mdfe_componentes.script" "$work/script"
    run_component "$work/script"
    [ "$rc" = 0 ] || { cat "$work/err"; fail "exit code $rc"; }
    cat "$work/out"
    [ "$(value SITUACAO_MDFE)" = A ] || { cat "$work/sefaz.log"; fail "situation '$(value SITUACAO_MDFE)'"; }
    value NUMERO_PROTOCOLO | grep -Eq '^[0-9]{15}$' || fail "protocol '$(value NUMERO_PROTOCOLO)'"
    [ "$(value ARQUIVO_MDFE)" = 1 ] || fail "authorised XML not kept"
    [ "$(value OUTROS)" = "622:D 623:D 624:D" ] || fail "unticked manifests '$(value OUTROS)'"
    [ "$(value F_eDoc_Nativo.TabSheetMDFe.Visible)" = 1 ] || fail "the trip's MDF-e tab is hidden"
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    ;;
EdocComponentUndoesATripCTeInvoicing)
    # The branch's trip on the component screen: its typed CT-e alone ticked, the undo asked and
    # answered Yes; the CT-e package undoes it by the trip.
    start_sefaz_sim
    cp "$(dirname "$0")/desfaz_faturamento_cte.script" "$work/script"
    run_component "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    cat "$work/out"
    [ "$(value F_eDoc_Nativo.Q_Viagem.NUMERO_DOCUMENTO)" = 904 ] || fail "the ticked row is '$(value F_eDoc_Nativo.Q_Viagem.NUMERO_DOCUMENTO)'"
    [ "$(value CHAMADA)" = "desfaturar_cte(331|235)" ] || fail "package call: '$(value CHAMADA)'"
    [ "$(grep -c '^dialog ' "$work/out")" = 2 ] || fail "dialogs other than the question and the end"
    grep -q '^dialog Information "Processamento Concluído!"' "$work/out" || fail "no end message"
    ;;
ComponentCancelsAReaderShippedInvoiceWithItsReception)
    # The branch's shipment whose invoice left through the reader, on the component screen: the
    # invoice ticked and cancelled as a withdrawn sale naming the closed reception of its returned
    # goods; the tax authority's simulator registers the event (135) and the consult then reads
    # the NF-e as cancelled.
    start_sefaz_sim '{"documents": [{"kind": "NFe", "key": "51261247318625000240550010000031511000315100",
                "cstat": "100", "protocolo": "151260000315110"}]}'
    cancela_leitor btnDemoRomaneioLeitorComponentes F_eDoc_Nativo F_eDocNFeCancelamento 9051 4651 0
    run_component "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    cat "$work/out"
    [ "$(value SITUACAO)" = C ] || { cat "$work/sefaz.log"; fail "situation '$(value SITUACAO)'"; }
    [ -n "$(value PROTOCOLO)" ] || fail "no cancellation protocol"
    [ "$(value CANCELAMENTO)" = "4651|0|Cliente desistiu da compra|D|9051|null" ] || fail "recorded '$(value CANCELAMENTO)'"
    [ "$(grep -c '^dialog ' "$work/out")" = 1 ] || fail "dialogs other than the question"
    ;;
ComponentTabsSetTheirButtonsAndPrintLabel)
    # The branch's shipping list carried by a trip with its CT-e, on the component screen, the
    # branch's certificate ending in 10 days: the banner counts them; the trip tab shows the DACTE
    # column, the shipping-list tab the DANFE column, neither the MDF-e's close button. On the
    # screen opened with all its tabs the CT-e tab changes nothing.
    cert_days=10 start_sefaz_sim
    cat >"$work/script" <<'SCRIPT'
open F_DemoEDoc
click btnDemoRomaneioViagemComponentes
print F_eDoc_Nativo.lblInfoCertificado
click TabSheetViagem
print F_eDoc_Nativo.LblDanfeDacte
print F_eDoc_Nativo.btnEncerra.Visible
click TabSheetRomaneio
print F_eDoc_Nativo.LblDanfeDacte
print F_eDoc_Nativo.btnEncerra.Visible
click F_eDoc_Nativo.B_Sair
open F_eDoc_Nativo
click TabSheetCTe
print F_eDoc_Nativo.LblDanfeDacte
print F_eDoc_Nativo.btnEncerra.Visible
click F_eDoc_Nativo.B_Sair
quit
SCRIPT
    run_component "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    cat "$work/out"
    [ "$(value F_eDoc_Nativo.lblInfoCertificado)" = "Faltam 10 Dia(s) para vencer o Certificado Digital!" ] \
        || fail "banner '$(value F_eDoc_Nativo.lblInfoCertificado)'"
    [ "$(value F_eDoc_Nativo.LblDanfeDacte | tr '\n' ' ')" = "DACTE DANFE DANFE " ] \
        || fail "print labels '$(value F_eDoc_Nativo.LblDanfeDacte | tr '\n' ' ')'"
    [ "$(value F_eDoc_Nativo.btnEncerra.Visible | tr '\n' ' ')" = "0 0 0 " ] || fail "the close button shows"
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    ;;
EdocSendsTheTraceabilityOfTheShipment)
    # The demo shipment of the traceability customer: the send authorizes its sale, then the
    # export stores each order's message and hands the flagged customer's to the service's
    # library (its stand-in); the group-only customer's order is stored, not sent.
    start_sim '{"modes": {"nfe": "Normal"}}'
    export KALVO_SAFETRACE_LIBRARY="$(cd "$(dirname "$host")/../tools" && pwd)/libkalvo_rastreabilidade_sim.so"
    export KALVO_RASTREABILIDADE_SIM_LOG="$work/rastreio.log"
    export KALVO_SAFETRACE_SIM_PASSWORD=script-test-rastreio
    cp "$(dirname "$0")/safetrace.script" "$work/script"
    run "$work/script"
    stop_sim
    cat "$work/out"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_eDoc.Q_Romaneio.NUMERO_DOCUMENTO)" = 88012 ] || fail "the demo entry did not open the traceability sale"
    [ "$(value SITUACAO)" = A ] || fail "situation '$(value SITUACAO)'"
    [ "$(value RASTREIO)" = E ] || fail "manifest situation '$(value RASTREIO)'"
    [ "$(value PEDIDOS)" = "9121,9122" ] || fail "stored orders '$(value PEDIDOS)'"
    grep -q "Iniciando o envio do XML da Safe Trace... Romaneio: 4121" "$work/out" || fail "no start line"
    grep -q "Envio do XML Concluído!" "$work/out" || fail "no closing line"
    [ "$(wc -l <"$work/rastreio.log")" = 1 ] || fail "library calls: $(wc -l <"$work/rastreio.log")"
    grep -q "<numeroPedido>9121</numeroPedido>" "$work/rastreio.log" || fail "the flagged order was not sent"
    [ "$(cut -f4 "$work/rastreio.log")" = 20 ] || fail "password length '$(cut -f4 "$work/rastreio.log")'"
    ! grep -q script-test-rastreio "$work/rastreio.log" "$work/out" "$work/err" || fail "the password was written"
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    ;;
ComponentCancellationTransfersTheShippedBoxesAndUndoesIt)
    # The branch's reader-shipped invoice on the component screen: its cancellation for a new
    # invoicing moves the shipped box to the new order through the transfer screen, which the
    # withdrawn sale then undoes. The tax authority is not asked (nothing is cancelled).
    start_sefaz_sim
    cp "$(dirname "$0")/transferencia_caixas.script" "$work/script"
    run_component "$work/script"
    cat "$work/out"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_ExportacaoProdutosExpedidos.lblClienteDestino)" = "Supermercados Pantanal Ltda" ] || fail "destination not looked up"
    grep -q '^dialog Information "Transferência Concluída" -> OK' "$work/out" || fail "no transfer message"
    [ "$(value F_eDocNFeCancelamento.ckbRealizaTransferencia)" = 1 ] || fail "transfer not marked done"
    [ "$(value CAIXA)" = 56611 ] || fail "box on item '$(value CAIXA)'"
    [ "$(value CONTROLE)" = "CX565111:5651>5661" ] || fail "control '$(value CONTROLE)'"
    [ "$(value CONTROLES)" = 0 ] || fail "control rows left after the undo: $(value CONTROLES)"
    [ "$(value DESFEITA)" = 56511 ] || fail "box not back on its item: '$(value DESFEITA)'"
    ;;
InvoiceListCorrectionLetterThroughTheManager)
    # The day's NF-e 1201 of the head office: a correction letter from the list's button is
    # registered by the manager simulator, counted in the grid and printed on its printer.
    start_sim '{"documents": [{"kind": "nfe", "key": "50261147318625000160550010000012011100000010", "numero": "1201",
                "serie": "1", "situacao": "AUTORIZADA", "cstat": "100", "motivo": "Autorizado o uso da NF-e",
                "protocolo": "150260000000001"}]}'
    sed -e "s|DIA|$(date +%d/%m/%Y)|g" -e "s|LINHA|3|" "$(dirname "$0")/carta_correcao.script" >"$work/script"
    run "$work/script"
    stop_sim
    verifica_carta 1 1201
    grep -q '^dialog Information "Documento impresso na impressora padrão!"' "$work/out" || fail "not printed"
    value CARTA | grep -q '^135[0-9]*/1$' || fail "letter '$(value CARTA)'"
    [ "$(value F_CartaCorrecaoEletronicaImpressao.ComboBoxImpressoras)" = "Fiscal Matricial" ] || fail "printer not chosen"
    grep -q 'nfe/imprime?DOCUMENTO=CCE&ChaveNota=50261147318625000160550010000012011100000010&Impressora=Fiscal+Matricial&' \
        "$work/sim.log" || fail "no print request at the manager"
    ;;
InvoiceListCorrectionLetterThroughTheComponent)
    # The day's NF-e 1530 of the branch: a correction letter from the list's button is sent
    # through the NF-e component to the tax authority's simulator, mailed to the carrier's two
    # invoicing addresses, counted in the grid and printed by the component.
    start_smtp_sim
    start_sefaz_sim '{"documents": [{"kind": "NFe", "key": "51261147318625000160550010000015301100000050",
                "cstat": "100", "protocolo": "151260000000005"}]}'
    sed -e "s|DIA|$(date +%d/%m/%Y)|g" -e "s|LINHA|2|" "$(dirname "$0")/carta_correcao_componentes.script" >"$work/script"
    run_component "$work/script"
    stop_smtp_sim
    verifica_carta 5 1530
    [ "$(grep -c '^dialog ' "$work/out")" = 1 ] || fail "dialogs other than the success message"
    value CARTA | grep -q '^1[0-9]*/1$' || fail "letter '$(value CARTA)'"
    for destino in faturamento@friosul.com.br fiscal@friosul.com.br; do
        grep -qi "RCPT TO:<$destino>" "$work/smtp.log" || { cat "$work/smtp.log"; fail "no mail to $destino"; }
    done
    grep -q '^kalvo: not started in a scripted run: lp ' "$work/err" || fail "not printed"
    grep -q "^kalvo: not started in a scripted run: xdg-open .*/51261147318625000160550010000015301100000050\.pdf\$" "$work/err" \
        || fail "the letter's PDF was not opened"
    ;;
TripMonitoringSendsAndCancelsTheDemoTrip)
    # The trip provider's simulator on a free port; the demo database made by the host points
    # the console at it with the account's password.
    export KALVO_TRIP_SIM_PASSWORD=script-test-trip-password KALVO_TRAFEGUS_APP_CODE=417
    "$(dirname "$host")/../tools/kalvo-sim-trip-t" --http-port 0 --user rioclarete.integracao --app-code 417 \
        >"$work/trip.log" 2>&1 &
    trip_pid=$!
    for _ in $(seq 1 500); do
        trip_port=$(sed -n 's/^kalvo-sim-trip-t listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$work/trip.log")
        [ -n "$trip_port" ] && break
        sleep 0.02
    done
    [ -n "$trip_port" ] || { cat "$work/trip.log"; echo "FAIL: the trip simulator did not start"; exit 1; }
    export KALVO_TRIP_SIM_PORT="$trip_port"
    run "$(dirname "$0")/monitora_viagem.script"
    kill "$trip_pid" 2>/dev/null; wait "$trip_pid" 2>/dev/null
    [ "$rc" = 0 ] || fail "exit code $rc"
    cat "$work/out"
    grep -q 'Viagem enviado com sucesso!' "$work/out" || fail "the trip was not inserted"
    grep -q 'Viagem Efetivada com sucesso!' "$work/out" || fail "the trip was not confirmed"
    [ "$(value STATUS)" = 2 ] || fail "status '$(value STATUS)'"
    [ "$(value VIAGEM)" = 900001 ] || fail "trip id '$(value VIAGEM)'"
    [ "$(value LOGS)" = 7 ] || fail "log rows '$(value LOGS)'"
    grep -q '^dialog Confirmation "Atenção! Confirma o cancelamento?!" -> Yes' "$work/out" || fail "no cancel question"
    [ "$(value CANCELADO)" = 3 ] || fail "status after the cancellation '$(value CANCELADO)'"
    ;;
RoutePlanningSendsTheDemoOrderAndImportsItsRoute)
    # The route-planning provider's simulator on a free port (with its demo route of order 7790);
    # the demo database made by the host points the console at it with the account's password;
    # the settings stand for the route-planning screen.
    export KALVO_TRIP_SIM_PASSWORD=script-test-route-password KALVO_ROUTE_SIM_PASSWORD=script-test-route-password KALVO_HOST_COMPANY=2
    export KALVO_ROUTE_CLIENT_TYPE=Supermercado KALVO_ROUTE_ORDERS=7790 KALVO_ROUTE_FREIGHT=1
    "$(dirname "$host")/../tools/kalvo-sim-trip-x" --http-port 0 --user rioclarete.roteirizacao >"$work/route.log" 2>&1 &
    route_pid=$!
    route_port=$(listening_port kalvo-sim-trip-x "$work/route.log") || exit 1
    export KALVO_ROUTE_SIM_PORT="$route_port"
    run "$(dirname "$0")/roteirizacao.script"
    kill "$route_pid" 2>/dev/null; wait "$route_pid" 2>/dev/null
    [ "$rc" = 0 ] || fail "exit code $rc"
    cat "$work/out"
    grep -q 'Pedido 7790 integrado com sucesso...' "$work/out" || fail "the order was not integrated"
    [ -n "$(value PEDIDO)" ] || fail "no order id"
    [ "$(value ITENS)" = 3 ] || fail "items '$(value ITENS)'"
    [ "$(value SITUACAO)" = E ] || fail "integration state '$(value SITUACAO)'"
    grep -q 'Roteirização id: RX-5501 concluída...' "$work/out" || fail "the route was not imported"
    [ "$(value KM_FINAL)" = 12.5 ] || fail "distance '$(value KM_FINAL)'"
    [ "$(value VINCULADOS)" = 1 ] || fail "linked orders '$(value VINCULADOS)'"
    ;;
RiskRequestAndSoapTripOfTheDemoManifests)
    # The risk-management service's simulator answering that the request was cancelled, and the
    # SOAP trip service's simulator, on free ports; the library reaches the first through its
    # setting, the demo database made by the host points company 5 at the second.
    export KALVO_TRIP_SIM_PASSWORD=script-test-soap-password KALVO_VIAGEM_SIM_PASSWORD=script-test-soap-password KALVO_HOST_COMPANY=4
    start_sim
    printf '{"busca":{"status":"Cancelada"}}' >"$work/smp.json"
    "$(dirname "$host")/../tools/kalvo-sim-soap-smp" --http-port 0 --script "$work/smp.json" >"$work/smp.log" 2>&1 &
    smp_pid=$!
    "$(dirname "$host")/../tools/kalvo-sim-soap-viagem" --http-port 0 --user rioclarete.viagens >"$work/viagem.log" 2>&1 &
    viagem_pid=$!
    smp_port=$(listening_port kalvo-sim-soap-smp "$work/smp.log") || exit 1
    viagem_port=$(listening_port kalvo-sim-soap-viagem "$work/viagem.log") || exit 1
    export KALVO_SMP_URL="http://127.0.0.1:$smp_port/ApisulLog.Integracao.SMP.svc" KALVO_VIAGEM_SIM_PORT="$viagem_port"
    run "$(dirname "$0")/smp.script"
    kill "$smp_pid" "$viagem_pid" 2>/dev/null; wait "$smp_pid" "$viagem_pid" 2>/dev/null
    stop_sim
    [ "$rc" = 0 ] || { cat "$work/err"; fail "exit code $rc"; }
    cat "$work/out"
    grep -q 'SMP Inserido' "$work/out" || fail "the request was not inserted"
    [ "$(value SMP)" = 123456/2026 ] || fail "request key '$(value SMP)'"
    grep -q 'Executando update para reutilização do SMP' "$work/out" || fail "the cancelled request was not freed"
    [ "$(value STATUS_SMP)" = 0 ] || fail "status after the query '$(value STATUS_SMP)'"
    grep -q '^dialog Confirmation "Confirma o envio do XML Viagem para Monitoramento?" -> Yes' "$work/out" || fail "no send question"
    [ "$(value STATUS)" = A ] || fail "trip status '$(value STATUS)'"
    [ "$(value PROTOCOLO)" = 910001 ] || fail "trip protocol '$(value PROTOCOLO)'"
    ! grep -q '^dialog Error' "$work/out" || fail "an error was shown"
    ;;
EdocComponentVoidsAnNFeRange)
    # The component screen's voiding dialog voids the range through the NF-e component at the
    # tax authority's simulator and records it with the reply's protocol and XML.
    start_sefaz_sim
    cp "$(dirname "$0")/inutiliza_nfe_componentes.script" "$work/script"
    run_component "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    cat "$work/out"
    [ "$(value FAIXA)" = "1/140-141/2/1" ] || fail "range '$(value FAIXA)'"
    [ "$(value F_Inutilizacao_eDoc.Q_Inutilizacoes.NUMERO_INICIAL)" = 140 ] || fail "the new range is not listed first"
    [ -n "$(value PROTOCOLO)" ] || { cat "$work/sefaz.log"; fail "no protocol"; }
    [ "$(value XML)" = "retInutNFe 102" ] || fail "the reply's XML is not kept"
    grep -q '^dialog .*"102 - ' "$work/out" || fail "the tax authority's reply was not shown"
    ;;
EdocVoidsAnNFeRangeThroughTheManager)
    # The manager screen's voiding dialog sends the range to the simulator and records it.
    start_sim
    cp "$(dirname "$0")/inutiliza_nfe.script" "$work/script"
    run "$work/script"
    stop_sim
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value FAIXA)" = "1/130-131/1" ] || fail "range '$(value FAIXA)'"
    [ "$(value F_Inutilizacao_eDoc.Q_Inutilizacoes.NUMERO_INICIAL)" = 130 ] || fail "the new range is not listed first"
    [ -n "$(value PROTOCOLO)" ] || fail "no protocol"
    grep -q 'Faixa 130 a 131 da serie 1' "$work/out" || fail "the manager's reply was not shown"
    ;;
EdocTransmitsTheEpecListFromItsButton)
    # The manager simulator holds the three EPEC NF-e as authorised.
    start_sim '{"modes": {"nfe": "Normal"},
 "documents": [{"kind": "nfe", "key": "50261147318625000160550010000031814900031819", "numero": "3181", "serie": "1",
                "situacao": "AUTORIZADA", "cstat": "100", "motivo": "Autorizado o uso da NF-e", "protocolo": "150260000318100"},
               {"kind": "nfe", "key": "50261147318625000160550010000031824900031824", "numero": "3182", "serie": "1",
                "situacao": "AUTORIZADA", "cstat": "100", "motivo": "Autorizado o uso da NF-e", "protocolo": "150260000318200"},
               {"kind": "nfe", "key": "50261147318625000160550010000031834900031830", "numero": "3183", "serie": "1",
                "situacao": "AUTORIZADA", "cstat": "100", "motivo": "Autorizado o uso da NF-e", "protocolo": "150260000318300"}]}'
    cp "$(dirname "$0")/contingencia_epec.script" "$work/script"
    run "$work/script"
    stop_sim
    [ "$rc" = 0 ] || fail "exit code $rc"
    cat "$work/out"
    [ "$(value F_eDoc.lblTextoDocumentosPendentes)" = "Documentos em Contingência não Autorizados: 3 (Transmitir)" ] \
        || fail "pending '$(value F_eDoc.lblTextoDocumentosPendentes)'"
    [ "$(value F_eDocContingenciaEPEC.lblTransmQTD | head -1)" = "0 / 3" ] || fail "sent before the run"
    [ "$(value F_eDocContingenciaEPEC.lblTransmQTD | tail -1)" = "3 / 3" ] || fail "sent '$(value F_eDocContingenciaEPEC.lblTransmQTD)'"
    [ "$(value F_eDocContingenciaEPEC.lblAutorizadosQTD)" = 3 ] || fail "authorised '$(value F_eDocContingenciaEPEC.lblAutorizadosQTD)'"
    [ "$(value F_eDocContingenciaEPEC.lblErrosQTD)" = 0 ] || fail "with error '$(value F_eDocContingenciaEPEC.lblErrosQTD)'"
    [ "$(value AUTORIZADAS)" = 3 ] || fail "authorised in the database: $(value AUTORIZADAS)"
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    ;;
EdocReceiptOptionsNeedABox)
    # The receipt options opened by name: with both boxes cleared the print is refused.
    cat >"$work/script" <<'SCRIPT'
open F_eDoc_Impressao_Comprovantes
click F_eDoc_Impressao_Comprovantes.cbxComprovanteEntrega
click F_eDoc_Impressao_Comprovantes.cbxRelacaoCanhotos
answer OK
click F_eDoc_Impressao_Comprovantes.B_Imprime
print F_eDoc_Impressao_Comprovantes.cbxRelacaoCanhotos
click F_eDoc_Impressao_Comprovantes.B_Sair
quit
SCRIPT
    run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    grep -q '^dialog Warning "Não foi selecionado uma opção para impressão!"' "$work/out" || fail "no warning"
    ;;
EdocVoidsACTeRangeThroughTheManager)
    # The CT-e tab's voiding dialog: the company's own fleet as the issuer, the range recorded.
    start_sim
    cp "$(dirname "$0")/inutiliza_cte.script" "$work/script"
    run "$work/script"
    stop_sim
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_Inutilizacao_CTe.lblEmitente)" = "Rio Clarete Frota Própria" ] || fail "issuer '$(value F_Inutilizacao_CTe.lblEmitente)'"
    [ "$(value FAIXA)" = "1/80-81/8841/1" ] || fail "range '$(value FAIXA)'"
    [ -n "$(value PROTOCOLO)" ] || fail "no protocol"
    ;;
EdocComponentManifestDriverClosingAndCancellation)
    # The branch's manifests on the component screen: a further driver (the employee whose name
    # holds an "&", chosen by CPF) added to the authorised 91 through the manager simulator, 91
    # closed through the MDF-e component (the consult after the event brings it back closed), then
    # the authorised 92 cancelled through the cancellation dialog; the tax authority's simulator
    # registers both events.
    start_sim '{"documents": [{"kind": "mdfe", "key": "51261247318625000240580010000000911000006317", "numero": "91", "serie": "1", "situacao": "AUTORIZADA", "cstat": "100", "motivo": "Autorizado o uso do MDF-e", "protocolo": "951260000006310"}]}'
    start_sefaz_sim
    printf '[MDFe]\nAmbiente=2\nArquivoServidoresHom=servidores.ini\nDiretorioXmlDestinatario=xml/\nTempoEsperaServico=10\n' \
        >"$work/mdfeConfig.ini"
    cp "$(dirname "$0")/eventos_mdfe_componentes.script" "$work/script"
    run_component "$work/script"
    stop_sim
    cat "$work/out"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value CONDUTOR)" = "631:6322:Ademir Rocha & Filhos Transportes:86225794007" ] || fail "driver row '$(value CONDUTOR)'"
    [ "$(value SITUACAO_MDFE)" = E ] || { cat "$work/sefaz.log"; fail "closing: situation '$(value SITUACAO_MDFE)'"; }
    [ -n "$(value PROTOCOLO_ENCERRAMENTO)" ] || fail "no closing protocol"
    [ "$(value CANCELADA)" = C ] || { cat "$work/sefaz.log"; fail "cancellation: situation '$(value CANCELADA)'"; }
    [ -n "$(value PROTOCOLO_CANCELAMENTO)" ] || fail "no cancellation protocol"
    ;;
EdocClosesTheDemoMDFe)
    # The demo MDF-e entry: the authorized manifest 83 alone ticked and closed; the consult after
    # the closing brings its closed state and protocol back, the other manifests keep theirs.
    start_sim '{"documents": [{"kind": "mdfe", "key": "50261247318625000160580010000000831000006139", "numero": "83", "serie": "1", "situacao": "AUTORIZADA", "cstat": "100", "motivo": "Autorizado o uso do MDF-e", "protocolo": "950260000006130"}]}'
    cp "$(dirname "$0")/encerra_mdfe.script" "$work/script"
    run "$work/script"
    stop_sim
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_eDoc.Q_MDFe.NUMERO_MDFE)" = 83 ] || fail "the ticked row is '$(value F_eDoc.Q_MDFe.NUMERO_MDFE)'"
    [ "$(value SITUACAO_MDFE)" = E ] || fail "situation '$(value SITUACAO_MDFE)'"
    [ -n "$(value PROTOCOLO)" ] || fail "no closing protocol"
    [ "$(value OUTROS)" = "D:D:E" ] || fail "the other manifests: '$(value OUTROS)'"
    [ "$(grep -c '^dialog ' "$work/out")" = 1 ] || fail "dialogs other than the question"
    ;;
EdocMDFeObservationsAreSaved)
    # The MDF-e tab's observations editor on the typing manifest 82 alone; the text is saved as
    # the manifest's complementary information, the other manifest keeps none.
    start_sim
    cp "$(dirname "$0")/observacoes_mdfe.script" "$work/script"
    run "$work/script"
    stop_sim
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value OBS)" = "Descarga agendada para as 6h na doca 2" ] || fail "observations: '$(value OBS)'"
    [ "$(value OUTRO)" = "-" ] || fail "the other manifest: '$(value OUTRO)'"
    ! grep -q '^dialog ' "$work/out" || fail "a dialog appeared"
    ;;
InvoiceListExportsTwoNFe)
    # Two NF-e of the day ticked in the list and exported as XML: the typed folder holds only
    # their archive, with one file a key.
    mkdir -p "$work/exportados"
    sed -e "s|DIA|$(date +%d/%m/%Y)|g" -e "s|PASTA|$work/exportados|" "$(dirname "$0")/exporta_nfe.script" >"$work/script"
    run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_NotasEntrada.gridNotas.SELECAO)" = 2 ] || fail "ticked '$(value F_NotasEntrada.gridNotas.SELECAO)'"
    grep -q '^dialog Information "XML(s) exportado(s) com sucesso!"' "$work/out" || fail "no success message"
    [ "$(ls "$work/exportados")" = "ArquivosCompactados - XML.zip" ] || fail "folder holds: $(ls "$work/exportados")"
    entradas=$(python3 -c 'import sys, zipfile; print("\n".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' \
        "$work/exportados/ArquivosCompactados - XML.zip") || fail "no readable archive"
    echo "$entradas"
    [ "$(echo "$entradas" | grep -c '^[0-9]\{44\}\.xml$')" = 2 ] || fail "entries: $entradas"
    [ "$(value SELECIONADAS)" = 2 ] || fail "selection '$(value SELECIONADAS)'"
    ;;
InvoiceListFindsNFeEvents)
    # The own NF-e 302 of the day: its two events at the manager simulator are stored by one
    # search from the events screen.
    start_sim '{"events": [{"key": "50261147318625000160550010000003021100000040", "handle": 11,
                "datahora": "2026-11-20 14:05:00", "tipo": "Carta de Correção", "protocolo": "150260000000077",
                "situacao": "135", "motivo": "Evento registrado e vinculado a NF-e", "xml": "<procEventoNFe/>"},
               {"key": "50261147318625000160550010000003021100000040", "handle": 12,
                "datahora": "2026-11-21 09:00:00", "tipo": "Cancelamento", "protocolo": "150260000000078",
                "situacao": "135", "motivo": "Evento registrado e vinculado a NF-e", "xml": "<procEventoNFe/>"}]}'
    sed -e "s|DIA|$(date +%d/%m/%Y)|g" -e "s|LINHA|1|" "$(dirname "$0")/eventos_nfe.script" >"$work/script"
    run "$work/script"
    stop_sim
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_NotasEntrada.Q_Nota_Entrada.ID_NOTA_FISCAL)" = 4 ] || fail "not the NF-e 302"
    [ "$(value F_Consultar_Eventos_NFe.DBTextChave)" = 50261147318625000160550010000003021100000040 ] || fail "key not shown"
    [ "$(value EVENTOS)" = 2 ] || fail "events stored: '$(value EVENTOS)'"
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    grep -q 'script-test-password' "$work/out" "$work/err" && fail "the password was written out"
    ;;
EdocSubcontractedCTeDocumentsArePreviewed)
    # The CT-e tab's documents dialog over the two subcontracted CT-e: a contract and a
    # declaration each, filled into the temporary folder and shown (started by nobody here).
    mkdir -p "$work/tmp"
    start_sim
    cp "$(dirname "$0")/documentos_cte.script" "$work/script"
    TMPDIR="$work/tmp" KALVO_OFFICE_SOFTWARE=DOCX run "$work/script"
    stop_sim
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_eDocImpressaoDocumentos.chkContrato)" = 1 ] || fail "contract not ticked"
    grep -q '^dialog Information "Processo Concluído!"' "$work/out" || fail "no end message"
    for f in contrato-47010 declaracao-47011 contrato-47022 declaracao-47023; do
        [ -s "$work/tmp/$f.doc" ] || fail "no $f.doc"
        grep -q "not started in a scripted run: xdg-open .*$f.doc" "$work/err" || fail "$f.doc not shown"
    done
    for f in contrato-47010 declaracao-47011; do
        unzip -p "$work/tmp/$f.doc" word/document.xml | grep -q 9701 || fail "$f.doc without 9701"
    done
    for f in contrato-47022 declaracao-47023; do
        unzip -p "$work/tmp/$f.doc" word/document.xml | grep -q 9702 || fail "$f.doc without 9702"
    done
    unzip -p "$work/tmp/contrato-47010.doc" word/document.xml | grep -q "Transportes Agregados Ribeiro Ltda" || fail "no carrier"
    ;;
DocumentModelWithParametersPreviewsToPdf)
    # The parameter model typed by its code: the carrier's description found, one CT-e number
    # listed, the report previewed and written to a PDF that lists that CT-e only.
    sed -e "s|ARQUIVO|$work/modelo.pdf|" "$(dirname "$0")/modelo_parametros.script" >"$work/script"
    run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value lblDocumento)" = "CT-e por Emissão e Cliente" ] || fail "model '$(value lblDocumento)'"
    [ "$(value lblPsqTITULO)" = "28.447.103/0001-90" ] || fail "description '$(value lblPsqTITULO)'"
    grep -q "^$work/modelo.pdf=1 pages" "$work/out" || fail "no PDF"
    texto=$(pdftotext "$work/modelo.pdf" - 2>/dev/null)
    echo "$texto" | grep -q 9701 || fail "CT-e 9701 not listed"
    echo "$texto" | grep -q "Transportes Agregados Ribeiro Ltda" || fail "no title value"
    echo "$texto" | grep -q 9702 && fail "CT-e 9702 listed"
    ;;
EdocDocumentsButtonBuildsAndMergesTheShipmentsSlips)
    # The demo shipment 4029: its two authorized sales ticked, the documents button builds both
    # slips, warns that the Caixa account's range is ending, queues the restaurant's slip e-mail
    # and hands the merged slips to the desktop (not started in a scripted run).
    start_sim '{"modes": {"nfe": "Normal"}}'
    export TMPDIR="$work"
    cp "$(dirname "$0")/gera_boletos.script" "$work/script"
    run "$work/script"
    stop_sim
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_eDoc.Q_Romaneio.NUMERO_DOCUMENTO)" = 88021 ] || fail "the demo entry did not open the shipment"
    value F_MensagemNossoNumero.lblMensagem | grep -q "^A faixa de nosso-número atual da conta corrente .* está acabando!!" \
        || fail "no range warning: '$(value F_MensagemNossoNumero.lblMensagem)'"
    grep -q "kalvo: not started in a scripted run: xdg-open $work/Merge.pdf" "$work/err" "$work/out" || fail "the merged slips were not handed to the desktop"
    [ "$(value BOLETOS)" = 2 ] || fail "stored slips $(value BOLETOS)"
    # the restaurant's slip goes to its two financial addresses in one e-mail; the distributor has none
    [ "$(value NOTIFICACOES)" = 1 ] || fail "slip e-mails $(value NOTIFICACOES)"
    grep -q "Grupo Financeiro dos emails da Entidade) para a NFe 88022 série 1" "$work/out" || fail "no missing-address line of 88022"
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    ;;
LayoutEditorDesignsANewLayoutAndSavesIt)
    # The layout list's new layout: its number from the sequence, saved before the designer, the
    # typed template named after the description and stored with Yes.
    cp "$(dirname "$0")/layout_nota_fiscal.script" "$work/script"
    run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    grep -q '^dialog Confirmation "Deseja salvar as alterações?" -> Yes' "$work/out" || fail "no save question"
    [ "$(value ID)" = 101 ] || fail "layout number '$(value ID)'"
    # report name="NOTA PARAGUAI" title="Nota Paraguai" source=RBpp_NotaFiscal
    [ "$(value LAYOUT)" = 72 ] || fail "stored layout of length '$(value LAYOUT)'"
    ;;
EdocComponentPrintsTheDepotsInvoicesOnForms)
    # The depot's shipment on the component screen: three typing invoices printed on their
    # category's layout (each job written to a PDF by the print-to-file setting) and marked
    # printed.
    cp "$(dirname "$0")/formulario_nativo.script" "$work/script"
    KALVO_PRINT_FILE="$work/nota-%1.pdf" run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    for n in 3001 3002 3003; do [ "$(value NOTA_$n)" = A ] || fail "invoice $n in '$(value NOTA_$n)'"; done
    for i in 1 2 3; do
        texto=$(pdftotext "$work/nota-$i.pdf" - 2>/dev/null)
        echo "$texto" | grep -q "300$i" || fail "form $i without its number"
        echo "$texto" | grep -q "REAL CON [0-9][0-9]/100" || fail "form $i without the amount in words"
    done
    [ -e "$work/nota-4.pdf" ] && fail "a fourth form"
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    ;;
EdocComponentPrintsTheDeliveryReceiptsOfTwoInvoices)
    # The branch's two authorised NF-e ticked on the component screen: the receipt (three pieces
    # of 13 lines of the first, one of the second, the traceability page) and the stub list, both
    # previewed and written to PDF files read back by their text.
    sed -e "s|RECIBO|$work/recibo.pdf|" -e "s|CANHOTOS|$work/canhotos.pdf|" \
        "$(dirname "$0")/comprovantes_componentes.script" >"$work/script"
    run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    grep -qxF "$work/recibo.pdf=5 pages" "$work/out" || fail "pages of the receipt"
    grep -qxF "$work/canhotos.pdf=1 pages" "$work/out" || fail "pages of the stub list"
    recibo=$(pdftotext -layout "$work/recibo.pdf" - 2>/dev/null)
    for t in "1/3" "2/3" "3/3" "1/1" "Itens: 27" "Recebemos de Supermercados Pantanal Ltda" "Rastreabilidade do Abate"; do
        echo "$recibo" | grep -qF "$t" || fail "receipt without '$t'"
    done
    [ "$(echo "$recibo" | grep -c 'Recebemos de')" = 2 ] || fail "the totals only on each invoice's last piece"
    canhotos=$(pdftotext -layout "$work/canhotos.pdf" - 2>/dev/null)
    for t in "No. 5870" "No. 5871" "51261247318625000240550010000058701000058700"; do
        echo "$canhotos" | grep -qF "$t" || fail "stub list without '$t'"
    done
    [ "$(value PEDIDOS)" = 2 ] || fail "the stub list keeps the invoices under key 13: '$(value PEDIDOS)'"
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    ;;
EdocComponentPrintsTheTransitGuideToItsFile)
    # The transit guide of the branch's edible NF-e, printed by the configured routine to the
    # file the text printer's setting names, compared with its golden text; the date line is
    # today's, at the block's columns moved six to the left for the guide's 136 columns.
    cp "$(dirname "$0")/guia_transito.script" "$work/script"
    KALVO_TEXT_PRINTER_FILE="$work/guia.txt" run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value EdtSif)" = 4615 ] || fail "inspection number '$(value EdtSif)'"
    [ -s "$work/guia.txt" ] || fail "nothing printed"
    meses=(Janeiro Fevereiro Marco Abril Maio Junho Julho Agosto Setembro Outubro Novembro Dezembro)
    data=$(awk -v d="$(date +%d)" -v m="${meses[$(( $(date +%-m) - 1 ))]}" -v a="$(date +%Y)" \
        'BEGIN { s = sprintf("%87s%s", "", d); s = s sprintf("%" (99 - length(s)) "s", "") m; s = s sprintf("%" (128 - length(s)) "s", "") a; print s }')
    sed "s|^@DATA@\$|$data|" "$(dirname "$0")/guia_transito.golden" >"$work/esperado.txt"
    tr -d '\r\f' <"$work/guia.txt" >"$work/impresso.txt"
    diff "$work/esperado.txt" "$work/impresso.txt" >"$work/diff" || { cat "$work/diff"; fail "the guide differs from its golden text"; }
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    ;;
EdocComponentSubcontractedCTeDocumentsArePreviewed)
    # The CT-e tab's documents dialog of the component screen over the two subcontracted CT-e: a
    # contract and a declaration each, filled into the temporary folder and shown.
    mkdir -p "$work/tmp"
    cp "$(dirname "$0")/documentos_cte_componentes.script" "$work/script"
    TMPDIR="$work/tmp" KALVO_OFFICE_SOFTWARE=DOCX run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_eDocImpressaoDocumentos.chkContrato)" = 1 ] || fail "contract not ticked"
    grep -q '^dialog Information "Processo Concluído!"' "$work/out" || fail "no end message"
    for f in contrato-47010 declaracao-47011 contrato-47022 declaracao-47023; do
        [ -s "$work/tmp/$f.doc" ] || fail "no $f.doc"
        grep -q "not started in a scripted run: xdg-open .*$f.doc" "$work/err" || fail "$f.doc not shown"
    done
    unzip -p "$work/tmp/contrato-47010.doc" word/document.xml | grep -q 9701 || fail "contract without 9701"
    unzip -p "$work/tmp/declaracao-47023.doc" word/document.xml | grep -q 9702 || fail "declaration without 9702"
    ;;
EdocComponentPrintsTheFreightLettersAndReprintsThePrintedOne)
    # The component screen's freight letters through the CT-e documents dialog: the new letter
    # printed and logged, then the printed one's question answered with a valid copy (logged
    # too); each print job written to a PDF by the print-to-file setting.
    cp "$(dirname "$0")/carta_frete_componentes.script" "$work/script"
    KALVO_PRINT_FILE="$work/carta-%1.pdf" run "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    [ "$(value F_eDocImpressaoDocumentos.chkCartaFrete)" = 1 ] || fail "freight letter not offered"
    value F_ReimpressaoCartaFrete.lblMensagem | grep -q '^Carta Frete  Nº \[19104\] já impressa\.' || fail "no reprint question"
    # The demo's one print row, the new letter's and the valid copy's.
    [ "$(value EMISSOES)" = 3 ] || fail "print rows '$(value EMISSOES)'"
    [ "$(value ENTRADAS)" = 2 ] || fail "rows of the printed letter '$(value ENTRADAS)'"
    [ -s "$work/carta-1.pdf" ] && [ -s "$work/carta-2.pdf" ] || fail "not both letters printed"
    grep -q '^dialog Information "Processo Concluído!"' "$work/out" || fail "no end message"
    [ "$(grep -c '^dialog ' "$work/out")" = 1 ] || fail "unexpected dialogs"
    ;;
EdocComponentPrintsTheCommitmentTermOfThreeShipments)
    # The component screen on the branch's three shipments of the day: their invoices ticked, the
    # commitment term button prints the branch's model once (the print job written to a PDF by
    # the print-to-file setting), listing the three shipments one per line.
    start_sefaz_sim
    cp "$(dirname "$0")/termo_compromisso_componentes.script" "$work/script"
    KALVO_PRINT_FILE="$work/termo-%1.pdf" run_component "$work/script"
    [ "$rc" = 0 ] || fail "exit code $rc"
    cat "$work/out"
    [ "$(value F_eDoc_Nativo.Q_Romaneio.NUMERO_DOCUMENTO)" = 3381 ] || fail "the demo entry did not open the shipments"
    [ -s "$work/termo-1.pdf" ] || fail "the term was not printed"
    [ -e "$work/termo-2.pdf" ] && fail "a second print job"
    texto=$(pdftotext -layout "$work/termo-1.pdf" - 2>/dev/null)
    echo "$texto"
    echo "$texto" | grep -q "Termo de Compromisso do Romaneio" || fail "not the branch's model"
    [ "$(echo "$texto" | grep -Eo '^ *48[0-9]{2}\b' | tr -d ' ' | tr '\n' ' ')" = "4881 4882 4883 " ] || fail "shipments printed: $texto"
    [ "$(grep -c '^dialog ' "$work/out")" = 0 ] || fail "unexpected dialogs"
    ;;
*) echo "unknown case $case"; exit 2 ;;
esac
echo "ok $case"
