#!/usr/bin/env python3
"""Memory, threads and /health latency of the built agent under hostile load,
loopback only, every phase bounded in count and time:

  bodies  N clients at once each POST a body of SIZE bytes (text/plain, so
          /print-raw refuses it once read: the figure is the transport's);
  bomb    N clients at once each POST a small gzip body that inflates to 1 GiB;
  idle    N connections opened and left idle for a few seconds;

and for each: the agent's peak RSS (VmHWM, reset before the phase), its
largest thread count, and the p50/p99 of GET /health sent meanwhile on new
connections, one at a time.

Usage: bench/http-limits.py AGENT_BINARY [--bodies N] [--size BYTES]
                            [--bombs N] [--idle N] [--hold SECONDS]
The agent is copied into a temporary directory and run headless with the
folder spooler; it is stopped (by its PID) at the end.
"""
import argparse
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
import zlib

HOST = "127.0.0.1"


def free_port():
    with socket.socket() as s:
        s.bind((HOST, 0))
        return s.getsockname()[1]


def status_field(pid, name):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(name + ":"):
                return int(line.split()[1])
    return 0


class Watch:
    """Samples the agent's thread count and takes its peak RSS."""

    def __init__(self, pid):
        self.pid = pid
        self.max_threads = 0
        self._stop = threading.Event()
        with open(f"/proc/{pid}/clear_refs", "w") as f:
            f.write("5")  # resets VmHWM
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop.is_set():
            self.max_threads = max(self.max_threads, status_field(self.pid, "Threads"))
            time.sleep(0.02)

    def stop(self):
        self._stop.set()
        self._thread.join()
        return status_field(self.pid, "VmHWM") / 1024.0, self.max_threads


class HealthProbe:
    """GET /health on a new connection, one after another, until stopped."""

    def __init__(self, port):
        self.port = port
        self.times = []
        self.failures = 0
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        url = f"http://{HOST}:{self.port}/health"
        while not self._stop.is_set():
            start = time.perf_counter()
            try:
                with urllib.request.urlopen(url, timeout=10) as r:
                    r.read()
                    ok = r.status == 200
            except Exception:
                ok = False
            if ok:
                self.times.append((time.perf_counter() - start) * 1000)
            else:
                self.failures += 1
            time.sleep(0.01)

    def stop(self):
        self._stop.set()
        self._thread.join()
        if not self.times:
            return "no answer", self.failures
        q = statistics.quantiles(self.times, n=100) if len(self.times) > 1 else self.times * 99
        return f"p50 {q[49]:.1f} ms, p99 {q[98]:.1f} ms, n={len(self.times)}", self.failures


def post_raw(port, path, headers, body, results, index):
    """One POST written whole, then the status line read; bounded by timeouts."""
    try:
        with socket.create_connection((HOST, port), timeout=60) as s:
            head = f"POST {path} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
            head += "".join(f"{k}: {v}\r\n" for k, v in headers.items())
            head += f"Content-Length: {len(body)}\r\n\r\n"
            s.sendall(head.encode())
            view = memoryview(body)
            for at in range(0, len(body), 1 << 20):
                s.sendall(view[at:at + (1 << 20)])
            reply = s.recv(64)
            results[index] = reply.split(b"\r\n", 1)[0].decode(errors="replace")
    except Exception as e:  # a reset or a timeout is a figure too
        results[index] = type(e).__name__


def run_posts(port, count, path, headers, body):
    results = [None] * count
    threads = [threading.Thread(target=post_raw, args=(port, path, headers, body, results, i)) for i in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=300)
    tally = {}
    for r in results:
        tally[r] = tally.get(r, 0) + 1
    return tally


def phase(name, pid, port, action):
    watch = Watch(pid)
    probe = HealthProbe(port)
    started = time.perf_counter()
    detail = action()
    took = time.perf_counter() - started
    health, failures = probe.stop()
    rss, threads = watch.stop()
    print(f"{name}: {took:.1f} s; peak RSS {rss:.0f} MiB; max threads {threads}; "
          f"/health {health}, {failures} failed; {detail}", flush=True)


def idle_flood(port, count, hold):
    conns = []
    refused = 0
    for _ in range(count):
        try:
            conns.append(socket.create_connection((HOST, port), timeout=5))
        except OSError:
            refused += 1
    time.sleep(hold)
    # How many the agent has closed meanwhile (a read that sees the end).
    closed = 0
    for c in conns:
        c.setblocking(False)
        try:
            if c.recv(1) == b"":
                closed += 1
        except BlockingIOError:
            pass
        except OSError:
            closed += 1
        c.close()
    return f"{len(conns)} opened, {refused} not connected, {closed} closed by the agent within {hold} s"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("agent")
    ap.add_argument("--bodies", type=int, default=200)
    ap.add_argument("--size", type=int, default=32 * 1024 * 1024)
    ap.add_argument("--bombs", type=int, default=20)
    ap.add_argument("--idle", type=int, default=2000)
    ap.add_argument("--hold", type=float, default=3.0)
    args = ap.parse_args()

    import resource
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, max(soft, args.idle + 256)), hard))

    work = tempfile.mkdtemp(prefix="kirna-http-limits-")
    agent = None
    try:
        port = free_port()
        os.makedirs(f"{work}/agent")
        os.makedirs(f"{work}/spool/kasir")
        shutil.copy(args.agent, f"{work}/agent/kirna-print-agent")
        with open(f"{work}/agent/config.ini", "w") as f:
            f.write(f"[DEFAULT]\nagentport = {port}\nprinterstruk = kasir\n")
        env = dict(os.environ, KIRNA_SPOOLER=f"folder:{work}/spool")
        agent = subprocess.Popen([f"{work}/agent/kirna-print-agent", "--headless"], cwd=f"{work}/agent", env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            try:
                urllib.request.urlopen(f"http://{HOST}:{port}/health", timeout=1).read()
                break
            except Exception:
                time.sleep(0.1)
        pid = agent.pid
        print(f"agent {args.agent}: RSS at start {status_field(pid, 'VmRSS') / 1024:.0f} MiB, "
              f"threads {status_field(pid, 'Threads')}", flush=True)

        body = b"x" * args.size
        phase(f"bodies: {args.bodies} x {args.size} B", pid, port,
              lambda: run_posts(port, args.bodies, "/print-raw", {"Content-Type": "text/plain"}, body))
        phase(f"bodies: {args.bodies} x {args.size + 1} B (one over)", pid, port,
              lambda: run_posts(port, args.bodies, "/print-raw", {"Content-Type": "text/plain"}, body + b"x"))
        del body
        packer = zlib.compressobj(9, zlib.DEFLATED, 31)
        zeros = b"\0" * (1 << 20)
        bomb = b"".join(packer.compress(zeros) for _ in range(1024)) + packer.flush()
        phase(f"bombs: {args.bombs} x {len(bomb)} B gzip inflating to 1 GiB", pid, port,
              lambda: run_posts(port, args.bombs, "/print-bytes",
                                {"Content-Type": "application/json", "Content-Encoding": "gzip"}, bomb))
        phase(f"idle: {args.idle} connections held {args.hold} s", pid, port,
              lambda: idle_flood(port, args.idle, args.hold))
        print(f"agent alive at the end: {agent.poll() is None}")
    finally:
        if agent is not None and agent.poll() is None:
            agent.send_signal(signal.SIGTERM)
            try:
                agent.wait(timeout=10)
            except subprocess.TimeoutExpired:
                agent.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
