#!/usr/bin/env python3
"""Hostile load against a running gateway, in three phases, while one keyed
client keeps asking GET /enums on its own connection:

  1. clients without the key, each announcing 64 MiB and then sending it;
  2. clients with the key, each posting 64 MiB (with "Expect: 100-continue"),
     sending again after "Retry-After" when answered 503;
  3. idle connections that send nothing.

Prints the gateway's peak resident size in phases 1 and 2, its virtual size
with the idle connections open, and the latencies of GET /enums. Started by
bench/hostile.sh; standard library only.
"""
import argparse
import json
import multiprocessing
import os
import resource
import socket
import threading
import time

MIB = 1024 * 1024
BODY_BYTES = 64 * MIB  # the largest body the gateway takes

SETTINGS = json.dumps({
    "CatalogCount": 300, "JournalCount": 300, "VDCount": 300, "WorkerPause": 60,
    "VDStartDate": "2021-01-01", "JournalStartDate": "2021-01-01", "VetInspectionResult": "UNSUPERVISED",
}).encode()
# Made once the prober process has started. Keyed: valid settings behind
# leading blanks, so the gateway reads, decodes and stores every byte.
KEYED_BODY = b""
HOSTILE_BODY = b""


def status_kib(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def reset_peak_rss(pid):
    with open(f"/proc/{pid}/clear_refs", "w") as f:
        f.write("5")


class Sampler(threading.Thread):
    """Largest VmSize and thread count of the gateway while running."""

    def __init__(self, pid):
        super().__init__(daemon=True)
        self.pid, self.stop, self.vm_kib, self.threads = pid, threading.Event(), 0, 0

    def run(self):
        while not self.stop.is_set():
            self.vm_kib = max(self.vm_kib, status_kib(self.pid, "VmSize"))
            self.threads = max(self.threads, status_kib(self.pid, "Threads"))
            time.sleep(0.05)


def read_head(sock):
    """One response head; returns (status, headers dict) or (0, {}) when the connection ended."""
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = sock.recv(65536)
        if not chunk:
            return 0, {}, b""
        data += chunk
    head, rest = data.split(b"\r\n\r\n", 1)
    lines = head.decode("latin-1").split("\r\n")
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    return int(lines[0].split()[1]), headers, rest


def read_response(sock):
    """Skips interim answers; returns (status, headers, body)."""
    while True:
        status, headers, rest = read_head(sock)
        if status == 0 or status >= 200:
            break
        if rest:
            raise RuntimeError("bytes after an interim answer")
    length = int(headers.get("content-length", "0"))
    while len(rest) < length:
        chunk = sock.recv(65536)
        if not chunk:
            return 0, {}, b""
        rest += chunk
    return status, headers, rest[:length]


def probe(port, key, stop, out):
    """GET /enums with the key, one at a time on a keep-alive connection; runs
    in a process of its own so the load's threads do not delay it. Sends back
    (start time, latency in ms) pairs and the number of failures."""
    request = f"GET /enums HTTP/1.1\r\nHost: bench\r\nAuthorization: {key}\r\n\r\n".encode()
    samples, failures, sock = [], 0, None
    while not stop.is_set():
        try:
            if sock is None:
                sock = socket.create_connection(("127.0.0.1", port), timeout=10)
            start = time.monotonic()
            sock.sendall(request)
            status, _, _ = read_response(sock)
            if status != 200:
                raise OSError(f"status {status}")
            samples.append((start, (time.monotonic() - start) * 1000))
        except OSError:
            failures += 1
            if sock is not None:
                sock.close()
            sock = None
        time.sleep(0.01)
    out.send((samples, failures))


def hostile_client(port, results):
    """Announces 64 MiB without the key and sends it until the gateway stops taking it."""
    try:
        sock = socket.create_connection(("127.0.0.1", port), timeout=30)
    except OSError:
        results.append("no connection")
        return
    outcome = "reset"
    try:
        sock.sendall(b"POST /settings HTTP/1.1\r\nHost: bench\r\nContent-Type: application/json\r\n"
                     b"Content-Length: %d\r\n\r\n" % BODY_BYTES)
        try:
            sock.sendall(HOSTILE_BODY)
        except OSError:
            pass
        status, _, _ = read_response(sock)
        outcome = f"answered {status}" if status else "reset"
    except OSError:
        pass
    finally:
        sock.close()
    results.append(outcome)


def keyed_client(port, key, results):
    """Posts 64 MiB with the key until it is taken, waiting as told after each 503."""
    head = (f"POST /settings HTTP/1.1\r\nHost: bench\r\nAuthorization: {key}\r\n"
            f"Content-Type: application/json\r\nContent-Length: {BODY_BYTES}\r\n"
            f"Expect: 100-continue\r\n\r\n").encode()
    refused = 0
    while True:
        with socket.create_connection(("127.0.0.1", port), timeout=120) as sock:
            sock.sendall(head)
            status, headers, _ = read_head(sock)
            if status == 100:
                sock.sendall(KEYED_BODY)
                status, headers, _ = read_response(sock)
        if status == 503:
            refused += 1
            time.sleep(float(headers.get("retry-after", "1")))
            continue
        results.append((status, refused))
        return


def run_all(threads):
    for t in threads:
        t.start()
    for t in threads:
        t.join()


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * p / 100))] if values else float("nan")


def main():
    global KEYED_BODY, HOSTILE_BODY
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--key", required=True)
    ap.add_argument("--pid", type=int, required=True)
    ap.add_argument("--budget-mib", type=int, required=True)
    ap.add_argument("--hostile", type=int, default=1000)
    ap.add_argument("--keyed", type=int, default=100)
    ap.add_argument("--idle", type=int, default=5000)
    ap.add_argument("--idle-seconds", type=float, default=5)
    args = ap.parse_args()
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    threading.stack_size(256 * 1024)

    stop = multiprocessing.Event()
    results_in, results_out = multiprocessing.Pipe(duplex=False)
    prober = multiprocessing.Process(target=probe, args=(args.port, args.key, stop, results_out))
    prober.start()
    # The load would come from other machines: here it yields the CPU to the
    # gateway and the probe rather than compete with them as an equal.
    os.nice(10)
    KEYED_BODY = b" " * (BODY_BYTES - len(SETTINGS)) + SETTINGS
    HOSTILE_BODY = b"x" * BODY_BYTES
    time.sleep(1)
    phases = {}

    started = time.monotonic()
    reset_peak_rss(args.pid)
    outcomes = []
    run_all([threading.Thread(target=hostile_client, args=(args.port, outcomes)) for _ in range(args.hostile)])
    phases["hostile"] = (started, time.monotonic())
    hostile_rss = status_kib(args.pid, "VmHWM") / 1024
    counts = {o: outcomes.count(o) for o in sorted(set(outcomes))}
    print(f"1. {args.hostile} clients without the key, 64 MiB each ({time.monotonic() - started:.1f} s; {counts}):")
    print(f"   peak resident {hostile_rss:.0f} MiB (goal < 300 MiB: {'met' if hostile_rss < 300 else 'NOT met'})")

    started = time.monotonic()
    reset_peak_rss(args.pid)
    results = []
    run_all([threading.Thread(target=keyed_client, args=(args.port, args.key, results)) for _ in range(args.keyed)])
    phases["keyed"] = (started, time.monotonic())
    keyed_rss = status_kib(args.pid, "VmHWM") / 1024
    statuses = {s: [r[0] for r in results].count(s) for s in sorted({r[0] for r in results})}
    retries = sum(r[1] for r in results)
    goal = args.budget_mib + 100
    print(f"2. {args.keyed} clients with the key posting 64 MiB each ({time.monotonic() - started:.1f} s; "
          f"statuses {statuses}; {retries} answers 503 waited out):")
    print(f"   peak resident {keyed_rss:.0f} MiB (goal < budget {args.budget_mib} + 100 = {goal} MiB: "
          f"{'met' if keyed_rss < goal else 'NOT met'})")

    started = time.monotonic()
    sampler = Sampler(args.pid)
    sampler.start()
    idle = []
    for _ in range(args.idle):
        s = socket.socket()
        s.setblocking(False)
        s.connect_ex(("127.0.0.1", args.port))  # those past the cap wait in the listen backlog
        idle.append(s)
    time.sleep(args.idle_seconds)
    sampler.stop.set()
    sampler.join()
    phases["idle"] = (started, time.monotonic())
    for s in idle:
        s.close()
    vm_mib = sampler.vm_kib / 1024
    print(f"3. {args.idle} idle connections: largest virtual size {vm_mib:.0f} MiB, "
          f"{sampler.threads} threads (goal < 1536 MiB: {'met' if vm_mib < 1536 else 'NOT met'})")

    stop.set()
    samples, failures = results_in.recv()
    prober.join()
    by_phase = {name: [ms for t, ms in samples if begin <= t < end] for name, (begin, end) in phases.items()}
    all_ms = [ms for values in by_phase.values() for ms in values]
    p99 = percentile(all_ms, 99)
    per_phase = ", ".join(f"{name} {percentile(values, 99):.1f} ms" for name, values in by_phase.items())
    print(f"4. GET /enums meanwhile: {len(all_ms)} requests, {failures} failed, p99 {p99:.1f} ms "
          f"(by phase: {per_phase}); goal < 50 ms: {'met' if p99 < 50 and not failures else 'NOT met'}")


if __name__ == "__main__":
    main()
