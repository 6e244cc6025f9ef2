#!/usr/bin/env bash
# cancelamento_test.sh HOST WORKDIR CASE: the cancellation dialogs end to end in the demo host,
# on a fresh demo database and the e-document manager simulator; checks the exit code, the
# dialogs the host printed and what the database holds afterwards.
set -uo pipefail
host="$1" work="$2/$3" case="$3"
rm -rf "$work" && mkdir -p "$work"
fail() { echo "FAIL: $*"; echo "--- stdout"; cat "$work/out"; echo "--- stderr"; cat "$work/err"; exit 1; }
run() { "$host" --db "$work/demo.db" --script "$1" >"$work/out" 2>"$work/err"; rc=$?; }
value() { sed -n "s/^$1=//p" "$work/out"; }
# The simulator on a free loopback port, holding the shipment 4002's authorized NF-e.
start_sim() {
    export KALVO_EDOC_SIM_PASSWORD=script-test-password
    cat >"$work/sim.json" <<'JSON'
{"modes": {"nfe": "SVCAN"},
 "documents": [{"kind": "nfe", "key": "50261147318625000160550010000031311100031310", "numero": "3131", "serie": "1",
                "cstat": "100", "motivo": "Autorizado o uso da NF-e", "protocolo": "150260000131310"}]}
JSON
    "$(dirname "$host")/../tools/kalvo-edoc-manager-sim" --port 0 --script "$work/sim.json" >"$work/sim.log" 2>&1 &
    sim_pid=$!
    for _ in $(seq 1 500); do
        sim_port=$(sed -n 's/^kalvo-edoc-manager-sim listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$work/sim.log")
        [ -n "$sim_port" ] && break
        sleep 0.02
    done
    [ -n "$sim_port" ] || { cat "$work/sim.log"; echo "FAIL: the simulator did not start"; exit 1; }
    export KALVO_EDOC_SIM_PORT="$sim_port"
}
stop_sim() { kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null; }

case "$case" in
ManagerCancelsAReaderShippedInvoiceWithItsReception)
    # The shipment whose invoices left through the reader: the first one ticked and cancelled as
    # a withdrawn sale, naming the closed reception of its returned goods.
    start_sim
    cat >"$work/script" <<'SCRIPT'
open F_DemoEDoc
click btnDemoRomaneioLeitor
row F_eDoc.DBTVRomaneio 1
key F_eDoc.DBTVRomaneio Space
answer Yes
click F_eDoc.btnCancela
set F_eDocCancelamento.MemoJustificativaCancelamento Cliente desistiu da compra
click F_eDocCancelamento.rdbDesistenciaVenda
set F_eDocCancelamento.edtRecepcaoFisica 9001
click F_eDocCancelamento.B_Sair
sql SITUACAO SELECT SITUACAO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 141
sql CANCELAMENTO SELECT KALVO_NFE.PKG_NOTA_FISCAL.ULTIMO_CANCELAMENTO(141) FROM DUAL
sql OUTRA SELECT SITUACAO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 142
click F_eDoc.B_Sair
quit
SCRIPT
    run "$work/script"
    stop_sim
    [ "$rc" = 0 ] || fail "exit code $rc"
    cat "$work/out"
    [ "$(value SITUACAO)" = C ] || fail "situation '$(value SITUACAO)'"
    [ "$(value CANCELAMENTO)" = "141|0|Cliente desistiu da compra|D|9001|null" ] || fail "recorded '$(value CANCELAMENTO)'"
    [ "$(value OUTRA)" = A ] || fail "the other invoice was cancelled"
    ;;
*) echo "unknown case $case"; exit 2 ;;
esac
echo "ok $case"
