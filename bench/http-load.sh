#!/usr/bin/env bash
# HTTP load on the built agent, loopback only, each run bounded in time:
#   1. GET /health beside a static file of the same size from a private nginx,
#      in the same run, and their ratio (aim: 0.8x nginx or better);
#   2. POST /print-bytes to the folder spooler;
#   3. POST /print-bytes to a CUPS raw socket queue of a private cupsd whose
#      printer is a small sink that reads and drops each job (needs root).
#
# Usage: bench/http-load.sh [build-dir]        (default: build)
# Tunables: SECONDS_PER_RUN (5), CONNECTIONS (16), THREADS (2).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
duration=${SECONDS_PER_RUN:-5}
connections=${CONNECTIONS:-16}
threads=${THREADS:-2}
py=/usr/bin/python3

cmake --build "$build" --target kirna-print-agent -j2 >/dev/null

work=$(mktemp -d /tmp/kirna-http-load-XXXXXX)
chmod 755 "$work"  # CUPS backends run as lp and must reach the spool
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { "$py" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_http() { for _ in $(seq 100); do curl -fs -o /dev/null "$1" && return 0; sleep 0.1; done; echo "no answer from $1" >&2; return 1; }
# Requests per second from wrk's summary.
rps() { awk '/Requests\/sec/ { print $2 }'; }
run_wrk() { wrk -t"$threads" -c"$connections" -d"${duration}s" --latency "$@"; }

# --- the agent (folder spooler) ---------------------------------------------
agent_port=$(free_port)
mkdir -p "$work/agent" "$work/spool/kasir"
cp "$build/kirna-print-agent" "$work/agent/"
printf '[DEFAULT]\nagentport = %s\nprinterstruk = kasir\n' "$agent_port" > "$work/agent/config.ini"
(cd "$work/agent" && KIRNA_SPOOLER="folder:$work/spool" exec ./kirna-print-agent --headless >"$work/agent.log" 2>&1) &
pids+=($!)
wait_http "http://127.0.0.1:$agent_port/health"

# --- nginx serving the same body as /health ---------------------------------
nginx_port=$(free_port)
mkdir -p "$work/nginx/html" "$work/nginx/logs"
curl -fs "http://127.0.0.1:$agent_port/health" > "$work/nginx/html/health.json"
cat > "$work/nginx/nginx.conf" <<CONF
worker_processes auto;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  default_type application/json;
  keepalive_requests 1000;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/nginx/html;
  }
}
CONF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" &
pids+=($!)
wait_http "http://127.0.0.1:$nginx_port/health.json"

echo "== GET /health vs nginx static file (${duration}s each, $connections connections, $threads threads)"
health=$(run_wrk "http://127.0.0.1:$agent_port/health" | tee "$work/health.txt" | rps)
static=$(run_wrk "http://127.0.0.1:$nginx_port/health.json" | tee "$work/nginx.txt" | rps)
grep -E "Latency|Requests/sec" "$work/health.txt" | sed 's/^/  agent  /'
grep -E "Latency|Requests/sec" "$work/nginx.txt" | sed 's/^/  nginx  /'
awk -v a="$health" -v n="$static" 'BEGIN { printf "  /health %.0f req/s, nginx %.0f req/s: %.2fx nginx\n", a, n, a / n }'

# --- /print-bytes ------------------------------------------------------------
body='{"printer_name":"kasir","bytes_b64":"G0BLaXJuYSBiZW5jaAoKCh1WAA==","doc_title":"bench"}'
cat > "$work/post.lua" <<LUA
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.body = '$body'
LUA

echo "== POST /print-bytes to the folder spooler"
folder=$(run_wrk -s "$work/post.lua" "http://127.0.0.1:$agent_port/print-bytes" | tee "$work/folder.txt" | rps)
grep -E "Latency|Requests/sec|Non-2xx" "$work/folder.txt" | sed 's/^/  /'
echo "  documents written: $(ls "$work/spool/kasir" | wc -l)"

if [ "$(id -u)" -ne 0 ]; then
  echo "== CUPS run skipped: a private cupsd needs root"
  exit 0
fi

# --- a private cupsd with a raw socket queue to a sink ----------------------
sink_port=$(free_port)
"$py" - "$sink_port" "$work/sink.count" <<'PY' &
import socket, sys, threading
port, count_file = int(sys.argv[1]), sys.argv[2]
lock, count = threading.Lock(), [0]
def drain(conn):
    with conn:
        while conn.recv(65536):
            pass
    with lock:
        count[0] += 1
        open(count_file, "w").write(str(count[0]))
srv = socket.socket(); srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
srv.bind(("127.0.0.1", port)); srv.listen(64)
while True:
    c, _ = srv.accept()
    threading.Thread(target=drain, args=(c,), daemon=True).start()
PY
pids+=($!)

cups="$work/cups"
mkdir -p "$cups"/{state,cache,spool,logs} "$cups/serverbin/backend"
# Debian's CUPS has no socket backend installed: a private ServerBin holds the
# system's parts and a small socket backend that copies the job to host:port.
for part in /usr/lib/cups/*; do
  [ "$(basename "$part")" = backend ] || ln -s "$part" "$cups/serverbin/"
done
for part in /usr/lib/cups/backend/*; do ln -s "$part" "$cups/serverbin/backend/"; done
cat > "$cups/serverbin/backend/socket" <<'SH'
#!/bin/bash
if [ $# -eq 0 ]; then echo 'network socket "Unknown" "Bench socket"'; exit 0; fi
target=${DEVICE_URI#socket://}; target=${target%%/*}
exec 3<>"/dev/tcp/${target%%:*}/${target##*:}"
cat "${6:-/dev/stdin}" >&3
SH
chmod 755 "$cups/serverbin/backend/socket"
cat > "$cups/cups-files.conf" <<CONF
ServerRoot $cups
StateDir $cups/state
CacheDir $cups/cache
RequestRoot $cups/spool
AccessLog $cups/logs/access_log
ErrorLog $cups/logs/error_log
PageLog $cups/logs/page_log
Printcap $cups/printcap
ServerBin $cups/serverbin
SystemGroup root
User lp
Group lp
CONF
cat > "$cups/cupsd.conf" <<CONF
Listen $cups/cupsd.sock
Browsing No
BrowseLocalProtocols none
WebInterface No
MaxLogSize 0
MaxJobs 0
PreserveJobHistory No
<Location />
  Order allow,deny
  Allow localhost
</Location>
CONF
cupsd -f -c "$cups/cupsd.conf" -s "$cups/cups-files.conf" &
pids+=($!)
export CUPS_SERVER="$cups/cupsd.sock"
for _ in $(seq 100); do [ "$(lpstat -r 2>/dev/null)" = "scheduler is running" ] && break; sleep 0.1; done
lpadmin -p kasir -E -v "socket://127.0.0.1:$sink_port/?snmp=false" -m raw 2>&1 | grep -v deprecated || true

cups_port=$(free_port)
mkdir -p "$work/agent-cups"
cp "$build/kirna-print-agent" "$work/agent-cups/"
printf '[DEFAULT]\nagentport = %s\nprinterstruk = kasir\n' "$cups_port" > "$work/agent-cups/config.ini"
(cd "$work/agent-cups" && KIRNA_SPOOLER=cups exec ./kirna-print-agent --headless >"$work/agent-cups.log" 2>&1) &
pids+=($!)
wait_http "http://127.0.0.1:$cups_port/health"

echo "== POST /print-bytes to a CUPS raw socket queue"
cupsrps=$(run_wrk -s "$work/post.lua" "http://127.0.0.1:$cups_port/print-bytes" | tee "$work/cups.txt" | rps)
grep -E "Latency|Requests/sec|Non-2xx" "$work/cups.txt" | sed 's/^/  /'
sleep 2
echo "  jobs delivered to the sink so far: $(cat "$work/sink.count" 2>/dev/null || echo 0)"
awk -v f="$folder" -v c="$cupsrps" -v h="$health" 'BEGIN {
  printf "== ratios: /print-bytes folder %.2fx /health, CUPS %.2fx /health, CUPS %.2fx folder\n", f / h, c / h, c / f }'
