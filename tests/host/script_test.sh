#!/usr/bin/env bash
# script_test.sh HOST WORKDIR CASE: runs kalvo-host --script on a fresh demo database and checks
# its exit code and standard output.
set -uo pipefail
host="$1" work="$2/$3" case="$3"
rm -rf "$work" && mkdir -p "$work"
fail() { echo "FAIL: $*"; echo "--- stdout"; cat "$work/out"; echo "--- stderr"; cat "$work/err"; exit 1; }
# run SCRIPT_FILE|-: the host's exit code in $rc, its output in out/err.
run() { "$host" --db "$work/demo.db" --script "$1" >"$work/out" 2>"$work/err"; rc=$?; }
value() { sed -n "s/^$1=//p" "$work/out"; }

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
UnknownControlEndsWithCodeThree)
    # From standard input; the step after the missing control never runs.
    printf 'open notas\nclick NaoExiste\nprint F_NotasEntrada.gridNotas.NOTA_ENTRADA\n' >"$work/script"
    "$host" --db "$work/demo.db" --script - <"$work/script" >"$work/out" 2>"$work/err"; rc=$?
    [ "$rc" = 3 ] || fail "exit code $rc"
    grep -q "no control named NaoExiste" "$work/err" || fail "the missing control is not named"
    [ ! -s "$work/out" ] || fail "steps ran after the missing control"
    ;;
UnregisteredScreenFails)
    printf 'open F_Titulo_Pagar\nquit\n' >"$work/script"
    run "$work/script"
    [ "$rc" = 1 ] || fail "exit code $rc"
    grep -qF "A tela F_Titulo_Pagar ainda não está disponível." "$work/err" || fail "no clear error"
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
*) echo "unknown case $case"; exit 2 ;;
esac
echo "ok $case"
