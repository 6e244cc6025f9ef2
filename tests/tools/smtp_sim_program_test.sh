#!/usr/bin/env bash
# The mail server simulator as a program: it prints the free port it took, logs in the account
# whose password came from the environment (masked on its console), stores what it takes as .eml
# files, refuses as told on its command line, and stops on SIGTERM.
set -uo pipefail
sim="$1"
tmp="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; echo "--- console"; cat "$tmp/out" "$tmp/err" 2>/dev/null; exit 1; }
start() {  # ARGS...
    : >"$tmp/out"
    "$sim" --port 0 "$@" >"$tmp/out" 2>"$tmp/err" &
    pid=$!
    port=""
    for _ in $(seq 1 500); do
        port=$(sed -n 's/^kalvo-smtp-sim listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$tmp/out")
        [ -n "$port" ] && return 0
        sleep 0.01
    done
    fail "no port printed"
}
stop() { kill "$pid"; wait "$pid"; local rc=$?; pid=""; [ "$rc" = 0 ] || fail "exit code $rc on SIGTERM"; }
printf 'Subject: teste\r\n\r\nCorpo do teste\r\n' >"$tmp/msg"
mkdir "$tmp/store"

export KALVO_SMTP_SENHA='Shell-Smtp-S3nha'
start --user nfe@demo.test --store "$tmp/store"
curl -sS --url "smtp://127.0.0.1:$port" --user "nfe@demo.test:$KALVO_SMTP_SENHA" --mail-from nfe@demo.test \
    --mail-rcpt cliente@demo.test --upload-file "$tmp/msg" || fail "curl could not send"
stop
[ -f "$tmp/store/0001.eml" ] || fail "no stored message"
grep -q "Corpo do teste" "$tmp/store/0001.eml" || fail "the stored message lacks its body"
grep -q "AUTH .* \*\*\*" "$tmp/out" || fail "the login is not on the console"
grep -q "$KALVO_SMTP_SENHA" "$tmp/out" && fail "the password is on the console"

start --fail 'mail=reply:550:Remetente bloqueado' --admin-port 0
admin=""
for _ in $(seq 1 500); do
    admin=$(sed -n 's/^kalvo-smtp-sim admin on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$tmp/out")
    [ -n "$admin" ] && break
    sleep 0.01
done
[ -n "$admin" ] || fail "no admin port printed"
curl -sS --url "smtp://127.0.0.1:$port" --mail-from nfe@demo.test --mail-rcpt cliente@demo.test \
    --upload-file "$tmp/msg" 2>"$tmp/curl" && fail "a refused sender was sent"
[ "$(curl -sS --data "" "http://127.0.0.1:$admin/_sim/clear")" = OK ] || fail "clear"
curl -sS --url "smtp://127.0.0.1:$port" --mail-from nfe@demo.test --mail-rcpt cliente@demo.test \
    --upload-file "$tmp/msg" || fail "not sent after the failures were cleared"
got=$(curl -sS "http://127.0.0.1:$admin/_sim/messages")
[ "$got" = "$(printf 'nfe@demo.test\tcliente@demo.test\tteste\t')" ] || fail "messages: '$got'"
[ "$(curl -sS -X POST --data 'rcpt=reply:550' "http://127.0.0.1:$admin/_sim/fail")" = OK ] || fail "fail"
curl -sS --url "smtp://127.0.0.1:$port" --mail-from nfe@demo.test --mail-rcpt cliente@demo.test \
    --upload-file "$tmp/msg" 2>"$tmp/curl" && fail "a refused recipient was sent"
stop
"$sim" --fail 'mail=nonsense' >/dev/null 2>&1 && fail "a bad --fail was taken"
echo "kalvo-smtp-sim program: OK"
