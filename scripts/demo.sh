#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo company database and runs the demo.
# KALVO_DEMO_PREBUILT=1 skips the installation and the build; KALVO_DEMO_DB names another
# database (KALVO_DEMO_MASTER_DB its master database, beside it by default); KALVO_EDOC_SIM_PORT another port for the e-document manager simulator (0: a free one)
# and KALVO_EDOC_SIM_LOG another file for the requests it receives; KALVO_SEFAZ_SIM_PORT a port for
# the tax authority's simulator (default: a free one).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KALVO_BUILD_DIR:-$root/build}"
[ "${KALVO_DEMO_PREBUILT:-}" = 1 ] || bash "$root/scripts/install-deps.sh"
bash "$root/scripts/settings.sh"
[ "${KALVO_DEMO_PREBUILT:-}" = 1 ] || bash "$root/scripts/build.sh"
db="${KALVO_DEMO_DB:-$build/demo.db}"
# The component back-end's company (2) signs with the tax authority simulator's demo certificate
# (made below at the first start; a database made before it has none for that company).
export KALVO_SEFAZ_CERT="$build/sefaz/certificado.pfx"
export KALVO_SEFAZ_CERT_PASSWORD_FILE="${XDG_CONFIG_HOME:-$HOME/.config}/kalvo/sefaz-certificate-password"
# The trip provider's account password at the demo's trip simulator (made once, readable by its
# owner only); a new demo database keeps it in the provider's integration console.
trip_cfg="${XDG_CONFIG_HOME:-$HOME/.config}/kalvo"
trip_password="$trip_cfg/trip-sim-password"
if [ ! -s "$trip_password" ]; then
  mkdir -p "$trip_cfg"
  ( umask 077; head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$trip_password"; echo >>"$trip_password" )
fi
# The card checkout service's and the webhook service's simulators (https on 127.0.0.1, ports
# 47123 and 47122 unless KALVO_CHECKOUT_SIM_PORT / KALVO_WEBHOOK_SIM_PORT), their accounts'
# secrets made once beside the trip provider's; a new demo database points the consoles at them.
checkout_secret="$trip_cfg/checkout-sim-secret"
webhook_password="$trip_cfg/webhook-sim-password"
# The traceability service's account password (made once the same way); the service's library is
# its stand-in, build/tools/libkalvo_rastreabilidade_sim.so, which records its calls in
# build/kalvo-rastreabilidade-sim.log.
safetrace_password="$trip_cfg/safetrace-sim-password"
for f in "$checkout_secret" "$webhook_password" "$safetrace_password"; do
  [ -s "$f" ] || ( mkdir -p "$trip_cfg"; umask 077; head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$f"; echo >>"$f" )
done
checkout_port="${KALVO_CHECKOUT_SIM_PORT:-47123}"
webhook_port="${KALVO_WEBHOOK_SIM_PORT:-47122}"
[ -f "$db" ] || KALVO_TRIP_SIM_PASSWORD="$(head -n 1 "$trip_password")" \
  KALVO_CHECKOUT_SIM_URL="https://127.0.0.1:$checkout_port/api/public/" KALVO_CHECKOUT_SIM_SECRET="$(head -n 1 "$checkout_secret")" \
  KALVO_WEBHOOK_SIM_URL="https://127.0.0.1:$webhook_port/" KALVO_WEBHOOK_SIM_PASSWORD="$(head -n 1 "$webhook_password")" \
  KALVO_SAFETRACE_SIM_PASSWORD="$(head -n 1 "$safetrace_password")" \
  "$build/erpdb/kalvo-erpdb" demo "$db"
# The group's master database, which the demo reaches at the database link MASTER (the transfer
# of shipped boxes to its orders, the slaughter side of the quarters received from its unit).
master_db="${KALVO_DEMO_MASTER_DB:-$(dirname "$db")/demo-master.db}"
[ -f "$master_db" ] || "$build/erpdb/kalvo-erpdb" --master "$master_db"
export KALVO_DBLINKS="MASTER=$master_db"
export KALVO_SAFETRACE_LIBRARY="$build/tools/libkalvo_rastreabilidade_sim.so"
export KALVO_RASTREABILIDADE_SIM_LOG="${KALVO_RASTREABILIDADE_SIM_LOG:-$build/kalvo-rastreabilidade-sim.log}"

# The e-document manager simulator, on 127.0.0.1 and the demo port, runs while the host runs.
# Its account's password is the setting KALVO_EDOC_SIM_PASSWORD, else the installation's file.
sim_port="${KALVO_EDOC_SIM_PORT:-47100}"
sim_log="${KALVO_EDOC_SIM_LOG:-$build/kalvo-edoc-manager-sim.log}"
sim_args=(--port "$sim_port")
if [ -z "${KALVO_EDOC_SIM_PASSWORD:-}" ]; then
  sim_args+=(--password-file "${XDG_CONFIG_HOME:-$HOME/.config}/kalvo/edoc-sim-password")
fi
: >"$sim_log"
"$build/tools/kalvo-edoc-manager-sim" "${sim_args[@]}" >>"$sim_log" 2>&1 &
sim_pid=$!
stop_sim() {
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
}
trap stop_sim EXIT
port=""
for _ in $(seq 1 500); do
  port="$(sed -n 's/^kalvo-edoc-manager-sim listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$sim_log" || true)"
  if [ -n "$port" ] && curl -fs "http://127.0.0.1:$port/_sim/health" >/dev/null; then break; fi
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    echo "demo: the e-document manager simulator did not start:" >&2
    cat "$sim_log" >&2
    exit 1
  fi
  port=""
  sleep 0.02
done
[ -n "$port" ] || { echo "demo: the e-document manager simulator does not answer" >&2; exit 1; }
echo "demo: e-document manager simulator on 127.0.0.1:$port (pid $sim_pid), requests in $sim_log"
export KALVO_EDOC_SIM_PORT="$port"

# The point of sale's SAT simulator (port 47110, KALVO_SAT_SIM_PORT) and the insurer's
# registration simulator (a free port, its endpoint handed to the library as KALVO_AVERBACAO_URL)
# run while the host runs. The SAT account's password is the client's own setting
# (KALVO_SAT_SENHA, else the installation's sat-password file); the insurer's is the demo's
# e-document manager password, which the demo database's insurer holds.
cfg="${XDG_CONFIG_HOME:-$HOME/.config}/kalvo"
sat_log="${KALVO_SAT_SIM_LOG:-$build/kalvo-sat-sim.log}"
insurer_log="${KALVO_INSURER_SIM_LOG:-$build/kalvo-insurer-sim.log}"
sat_args=(--port "${KALVO_SAT_SIM_PORT:-47110}" --group KALVO --user KALVO --cnpj 11222333000181)
[ -n "${KALVO_SAT_SENHA:-}" ] || sat_args+=(--password-file "$cfg/sat-password")
insurer_args=(--port 0)
[ -n "${KALVO_EDOC_SIM_PASSWORD:-}" ] && export KALVO_INSURER_SIM_PASSWORD="$KALVO_EDOC_SIM_PASSWORD" \
  || insurer_args+=(--password-file "$cfg/edoc-sim-password")
: >"$sat_log"
: >"$insurer_log"
"$build/tools/kalvo-sat-sim" "${sat_args[@]}" >>"$sat_log" 2>&1 &
sat_pid=$!
"$build/tools/kalvo-insurer-sim" "${insurer_args[@]}" >>"$insurer_log" 2>&1 &
insurer_pid=$!
# The tax authority's simulator (a free port unless KALVO_SEFAZ_SIM_PORT) writes the server-address
# file of the demo's components ($build/sefaz/servidores.ini, for both environments) and checks
# the documents' signatures against the demo certificate, made at the first start
# ($build/sefaz/certificado.pem and .pfx; the PKCS#12 password in the installation's
# sefaz-certificate-password file).
sefaz_dir="$build/sefaz"
sefaz_log="${KALVO_SEFAZ_SIM_LOG:-$build/kalvo-sefaz-sim.log}"
mkdir -p "$sefaz_dir" "$cfg"
sefaz_args=(--port "${KALVO_SEFAZ_SIM_PORT:-0}" --servers "$sefaz_dir/servidores.ini" --authorizers MS,MT,SP,SVCAN,SVCRS,SVCSP)
if command -v openssl >/dev/null; then
  if [ ! -f "$sefaz_dir/certificado.pfx" ] || [ ! -f "$cfg/sefaz-certificate-password" ]; then
    (umask 077; openssl rand -hex 16 >"$cfg/sefaz-certificate-password")
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$sefaz_dir/certificado.key" -out "$sefaz_dir/certificado.pem" \
      -days 365 -subj "/C=BR/O=Demo/CN=FRIGORIFICO DEMO:47318625000160" 2>/dev/null
    openssl pkcs12 -export -in "$sefaz_dir/certificado.pem" -inkey "$sefaz_dir/certificado.key" \
      -out "$sefaz_dir/certificado.pfx" -passout "file:$cfg/sefaz-certificate-password"
    rm -f "$sefaz_dir/certificado.key"
  fi
  sefaz_args+=(--signer-cert "$sefaz_dir/certificado.pem")
fi
: >"$sefaz_log"
"$build/tools/kalvo-sefaz-sim" "${sefaz_args[@]}" >>"$sefaz_log" 2>&1 &
sefaz_pid=$!
# The NF-e component of the host reads nfeConfig.ini beside the host: the simulator's server file
# and a recipients' folder under build/sefaz (kept when the file is already there).
mkdir -p "$sefaz_dir/xml"
[ -f "$build/host/nfeConfig.ini" ] || printf '[NFe]\nAmbiente=2\nArquivoServidoresHom=../sefaz/servidores.ini\nDiretorioXmlDestinatario=../sefaz/xml/\n' \
  >"$build/host/nfeConfig.ini"
# The mail server simulator (port 47125, KALVO_SMTP_SIM_PORT) keeps the messages the components
# send as .eml files in build/kalvo-smtp-sim-mail.
smtp_log="${KALVO_SMTP_SIM_LOG:-$build/kalvo-smtp-sim.log}"
mkdir -p "$build/kalvo-smtp-sim-mail"
: >"$smtp_log"
"$build/tools/kalvo-smtp-sim" --port "${KALVO_SMTP_SIM_PORT:-47125}" --store "$build/kalvo-smtp-sim-mail" >>"$smtp_log" 2>&1 &
smtp_pid=$!
stop_all() {
  for p in "$sefaz_pid" "$smtp_pid" "$insurer_pid" "$sat_pid"; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  stop_sim
}
trap stop_all EXIT
wait_listening() {  # NAME LOG PID
  local port=""
  for _ in $(seq 1 500); do
    port="$(sed -n "s/^$1 listening on 127\.0\.0\.1:\([0-9][0-9]*\)\$/\1/p" "$2" || true)"
    [ -n "$port" ] && { echo "$port"; return 0; }
    kill -0 "$3" 2>/dev/null || break
    sleep 0.02
  done
  echo "demo: $1 did not start:" >&2
  cat "$2" >&2
  return 1
}
sat_port="$(wait_listening kalvo-sat-sim "$sat_log" "$sat_pid")"
insurer_port="$(wait_listening kalvo-insurer-sim "$insurer_log" "$insurer_pid")"
sefaz_port="$(wait_listening kalvo-sefaz-sim "$sefaz_log" "$sefaz_pid")"
echo "demo: tax-authority simulator on 127.0.0.1:$sefaz_port (pid $sefaz_pid), server file $sefaz_dir/servidores.ini"
smtp_port="$(wait_listening kalvo-smtp-sim "$smtp_log" "$smtp_pid")"
echo "demo: mail server simulator on 127.0.0.1:$smtp_port (pid $smtp_pid), messages in $build/kalvo-smtp-sim-mail"
echo "demo: SAT simulator on 127.0.0.1:$sat_port (pid $sat_pid), insurer simulator on 127.0.0.1:$insurer_port (pid $insurer_pid)"
export KALVO_SAT_GRUPO=KALVO KALVO_SAT_USUARIO=KALVO KALVO_SAT_CNPJ=11222333000181
export KALVO_AVERBACAO_URL="http://127.0.0.1:$insurer_port/ATMWebSvr"

# The slip registration service's simulator over TLS on a free port, with a certificate for
# 127.0.0.1 signed by the demo's own authority (made once with openssl under the build folder;
# the library then trusts that authority only, KALVO_CA_FILE). The software house's token is the
# installation's file, handed to both sides through files.
tls="$build/demo-tls"
if [ ! -s "$tls/servidor.pem" ]; then
  mkdir -p "$tls"
  ( umask 077
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$tls/ca.key" -out "$tls/ca.pem" \
      -days 3650 -subj "/CN=Kalvo demo CA" -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign >/dev/null 2>&1
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$tls/servidor.key" -out "$tls/servidor.csr" \
      -subj "/CN=127.0.0.1" >/dev/null 2>&1
    printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >"$tls/servidor.ext"
    openssl x509 -req -in "$tls/servidor.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca.key" -CAcreateserial -days 3650 \
      -extfile "$tls/servidor.ext" -out "$tls/servidor.pem" >/dev/null 2>&1 )
fi
slip_log="${KALVO_SLIP_SIM_LOG:-$build/kalvo-sim-boleto.log}"
token_file="${KALVO_BOLETO_REGISTRO_TOKEN_SH_FILE:-$cfg/slip-registration-token}"
: >"$slip_log"
"$build/tools/kalvo-sim-boleto" --port 0 --cert "$tls/servidor.pem" --key "$tls/servidor.key" --token-file "$token_file" \
  --cnpj-sh 11222333000181 >>"$slip_log" 2>&1 &
slip_pid=$!
stop_slip() {
  kill "$slip_pid" 2>/dev/null || true
  wait "$slip_pid" 2>/dev/null || true
  stop_all
}
trap stop_slip EXIT
slip_port="$(wait_listening kalvo-sim-boleto "$slip_log" "$slip_pid")"
echo "demo: slip registration simulator on 127.0.0.1:$slip_port (pid $slip_pid), requests in $slip_log"
export KALVO_CA_FILE="$tls/ca.pem"
export KALVO_BOLETO_REGISTRO_URL_PRODUCAO="127.0.0.1:$slip_port/producao"
export KALVO_BOLETO_REGISTRO_URL_HOMOLOGACAO="127.0.0.1:$slip_port/homologacao"
export KALVO_BOLETO_IMPRESSAO_URL_PRODUCAO="127.0.0.1:$slip_port/producao"
export KALVO_BOLETO_IMPRESSAO_URL_HOMOLOGACAO="127.0.0.1:$slip_port/homologacao"
export KALVO_BOLETO_REGISTRO_CNPJ_SH=11222333000181 KALVO_BOLETO_REGISTRO_CNPJ_CEDENTE=11222333000181
export KALVO_BOLETO_REGISTRO_TOKEN_SH_FILE="$token_file"

# The checkout and webhook simulators over TLS with the demo's certificate; the checkout one
# answers as the service does (a capture is accepted).
checkout_log="${KALVO_CHECKOUT_SIM_LOG:-$build/kalvo-sim-checkout.log}"
webhook_log="${KALVO_WEBHOOK_SIM_LOG:-$build/kalvo-sim-webhook.log}"
: >"$checkout_log"; : >"$webhook_log"
"$build/tools/kalvo-sim-checkout" --port "$checkout_port" --cert "$tls/servidor.pem" --key "$tls/servidor.key" \
  --client-id kalvo.cartao --secret-file "$checkout_secret" --answer >>"$checkout_log" 2>&1 &
checkout_pid=$!
"$build/tools/kalvo-sim-webhook" --port "$webhook_port" --cert "$tls/servidor.pem" --key "$tls/servidor.key" \
  --user kalvo.webhooks --password-file "$webhook_password" >>"$webhook_log" 2>&1 &
webhook_pid=$!
stop_integrations() {
  for p in "$checkout_pid" "$webhook_pid"; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  stop_slip
}
trap stop_integrations EXIT
checkout_port="$(wait_listening kalvo-sim-checkout "$checkout_log" "$checkout_pid")"
webhook_port="$(wait_listening kalvo-sim-webhook "$webhook_log" "$webhook_pid")"
echo "demo: checkout simulator on 127.0.0.1:$checkout_port (pid $checkout_pid), webhook simulator on 127.0.0.1:$webhook_port (pid $webhook_pid)"

# The trip provider's simulator (layout "T") on the demo port of the console (47120,
# KALVO_TRIP_SIM_PORT for a database made with another), plain http on loopback; the
# installation's application code is 101 unless KALVO_TRAFEGUS_APP_CODE says otherwise.
trip_log="${KALVO_TRIP_SIM_LOG:-$build/kalvo-sim-trip-t.log}"
export KALVO_TRAFEGUS_APP_CODE="${KALVO_TRAFEGUS_APP_CODE:-101}"
: >"$trip_log"
"$build/tools/kalvo-sim-trip-t" --http-port "${KALVO_TRIP_SIM_PORT:-47120}" --user rioclarete.integracao \
  --app-code "$KALVO_TRAFEGUS_APP_CODE" --password-file "$trip_password" >>"$trip_log" 2>&1 &
trip_pid=$!
stop_trip() {
  kill "$trip_pid" 2>/dev/null || true
  wait "$trip_pid" 2>/dev/null || true
  stop_integrations
}
trap stop_trip EXIT
trip_port="$(wait_listening kalvo-sim-trip-t "$trip_log" "$trip_pid")"
echo "demo: trip provider simulator on 127.0.0.1:$trip_port (pid $trip_pid), requests in $trip_log"

# The route-planning provider's simulator (layout "X", company 2) on the demo port of its console
# (47121, KALVO_ROUTE_SIM_PORT for a database made with another), with the trip simulator's
# password. The route-planning screen's values come from KALVO_ROUTE_CLIENT_TYPE and the like.
route_log="${KALVO_ROUTE_SIM_LOG:-$build/kalvo-sim-trip-x.log}"
: >"$route_log"
"$build/tools/kalvo-sim-trip-x" --http-port "${KALVO_ROUTE_SIM_PORT:-47121}" --user rioclarete.roteirizacao \
  --password-file "$trip_password" >>"$route_log" 2>&1 &
route_pid=$!
stop_route() {
  kill "$route_pid" 2>/dev/null || true
  wait "$route_pid" 2>/dev/null || true
  stop_trip
}
trap stop_route EXIT
route_port="$(wait_listening kalvo-sim-trip-x "$route_log" "$route_pid")"
echo "demo: route-planning provider simulator on 127.0.0.1:$route_port (pid $route_pid), requests in $route_log"

# The trip-release provider's simulator (layout "P", company 3) on the demo port of its console
# (47124, KALVO_RELEASE_SIM_PORT for a database made with another); its account's uuid is the trip
# simulator's password.
release_log="${KALVO_RELEASE_SIM_LOG:-$build/kalvo-sim-trip-p.log}"
: >"$release_log"
"$build/tools/kalvo-sim-trip-p" --http-port "${KALVO_RELEASE_SIM_PORT:-47124}" --operation rioclarete --user rioclarete.liberacao \
  --password-file "$trip_password" >>"$release_log" 2>&1 &
release_pid=$!
stop_release() {
  kill "$release_pid" 2>/dev/null || true
  wait "$release_pid" 2>/dev/null || true
  stop_route
}
trap stop_release EXIT
release_port="$(wait_listening kalvo-sim-trip-p "$release_log" "$release_pid")"
echo "demo: trip-release provider simulator on 127.0.0.1:$release_port (pid $release_pid), requests in $release_log"

# The risk-management SOAP service's simulator (layout "A", company 4) on port 47126
# (KALVO_SMP_SIM_PORT), the library's KALVO_SMP_URL pointing at it; the SOAP trip service's
# simulator (layout "R", company 5) on the demo port of the company's parameters (47127,
# KALVO_VIAGEM_SIM_PORT for a database made with another), with the trip simulator's password.
smp_log="${KALVO_SMP_SIM_LOG:-$build/kalvo-sim-soap-smp.log}"
viagem_log="${KALVO_VIAGEM_SIM_LOG:-$build/kalvo-sim-soap-viagem.log}"
: >"$smp_log"
: >"$viagem_log"
"$build/tools/kalvo-sim-soap-smp" --http-port "${KALVO_SMP_SIM_PORT:-47126}" >>"$smp_log" 2>&1 &
smp_pid=$!
"$build/tools/kalvo-sim-soap-viagem" --http-port "${KALVO_VIAGEM_SIM_PORT:-47127}" --user rioclarete.viagens \
  --password-file "$trip_password" >>"$viagem_log" 2>&1 &
viagem_pid=$!
stop_soap() {
  kill "$smp_pid" "$viagem_pid" 2>/dev/null || true
  wait "$smp_pid" "$viagem_pid" 2>/dev/null || true
  stop_release
}
trap stop_soap EXIT
smp_port="$(wait_listening kalvo-sim-soap-smp "$smp_log" "$smp_pid")"
viagem_port="$(wait_listening kalvo-sim-soap-viagem "$viagem_log" "$viagem_pid")"
export KALVO_SMP_URL="http://127.0.0.1:$smp_port/ApisulLog.Integracao.SMP.svc"
echo "demo: risk-management simulator on 127.0.0.1:$smp_port (pid $smp_pid), SOAP trip simulator on 127.0.0.1:$viagem_port (pid $viagem_pid)"

# The demo host opens the company database, hands it to the library and offers "Notas Entrada".
# With no arguments it opens "Notas Entrada" and runs its query; without a display it writes a
# screenshot and exits.
if [ $# -eq 0 ]; then set -- --open notas --click b_executa; fi
"$build/host/kalvo-host" --db "$db" "$@"
