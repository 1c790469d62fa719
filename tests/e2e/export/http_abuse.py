# What any client that reaches the port may send: requests too long or malformed, paths
# that do not exist, a client that sends a byte a second, hundreds of connections at once.
# Each gets a clear answer or a closed connection; the exporter keeps serving with the same
# few threads and never hangs.
import socket
import threading
import time

import pwte2e
from exportlib import get, lint, start_exporter


def raw(port, data, timeout=10):
    """What the exporter answers to these bytes, to the close of the connection."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(data)
        chunks = []
        while True:
            try:
                b = s.recv(65536)
            except ConnectionResetError:
                break
            if not b:
                break
            chunks.append(b)
    return b"".join(chunks)


with pwte2e.Test(desktop=False) as t:
    sim = t.start_simulator("FS-1")
    t.install("FS-1", "Office Sim", "BARS1:", simulator=sim)
    exporter, port = start_exporter(t)
    pids = t.unix_pids("pwtexport.exe")
    assert len(pids) == 1, pids

    def threads():
        import os
        return len(os.listdir("/proc/%d/task" % pids[0]))

    # After a first scrape the exporter has every thread it will have: the server's
    # reader and workers and the poll threads every scrape shares.
    status, text = get(port, "/metrics")
    assert status == 200, (status, text)
    lint(t, text, "metrics")
    idle_threads = threads()

    cases = [  # bytes sent, status line the answer starts with
        (b"GET /nothing HTTP/1.1\r\nHost: a\r\n\r\n", b"HTTP/1.1 404 "),
        (b"GARBAGE\r\n\r\n", b"HTTP/1.1 400 "),
        (b"GET /metrics HTTP/1.1\r\n\r\n", b"HTTP/1.1 400 "),                 # no Host
        (b"GET /" + b"a" * 5000 + b" HTTP/1.1\r\nHost: a\r\n\r\n", b"HTTP/1.1 414 "),
        (b"GET / HTTP/1.1\r\nHost: a\r\nX: " + b"b" * 9000 + b"\r\n\r\n", b"HTTP/1.1 431 "),
        (b"POST /metrics HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\n\r\n", b"HTTP/1.1 405 "),
        (b"GET / HTTP/3.0\r\nHost: a\r\n\r\n", b"HTTP/1.1 505 "),
        (b"GET /probe?target=ipp://127.0.0.1/ipp/print HTTP/1.1\r\nHost: a\r\n\r\n", b"HTTP/1.1 400 "),
        (b"HEAD /metrics HTTP/1.1\r\nHost: a\r\n\r\n", b"HTTP/1.1 200 "),
    ]
    for data, expect in cases:
        answer = raw(port, data)
        assert answer.startswith(expect), (data[:60], answer[:200])
        assert b"Connection: close\r\n" in answer, answer[:200]
    # /probe without --allow-target reaches nothing, and says so in one line.
    status, text = get(port, "/probe?target=127.0.0.1:9100")
    assert status == 400 and "--allow-target" in text and text.count("\n") == 1, text
    head = raw(port, b"HEAD /metrics HTTP/1.1\r\nHost: a\r\n\r\n")
    assert head.endswith(b"\r\n\r\n"), head  # headers only

    # A client that sends one byte a second is cut once its request's time is up.
    start = time.monotonic()
    sent = 0
    with socket.create_connection(("127.0.0.1", port), timeout=20) as s:
        request = b"GET /metrics HTTP/1.1\r\nHost: a\r\n\r\n"
        answer = b""
        try:
            for b in request:
                s.sendall(bytes([b]))
                sent += 1
                time.sleep(1)
                s.setblocking(False)
                try:
                    answer = s.recv(4096)
                    if answer == b"" or answer:
                        break
                except BlockingIOError:
                    pass
                finally:
                    s.setblocking(True)
        except (BrokenPipeError, ConnectionResetError):
            pass
    took = time.monotonic() - start
    assert sent < len(request) and 4 <= took <= 9, (sent, took, answer)
    assert answer == b"" or answer.startswith(b"HTTP/1.1 408 "), answer

    # Hundreds of idle connections: each costs no thread, the ones beyond the bound are
    # closed at once, and all of them are cut after their time.
    idle = []
    for _ in range(400):
        try:
            idle.append(socket.create_connection(("127.0.0.1", port), timeout=5))
        except OSError:
            break
    assert len(idle) >= 300, len(idle)
    time.sleep(1)
    assert threads() <= idle_threads + 2, (idle_threads, threads())

    def cut(s, wait):
        """Whether the exporter closed the connection within `wait` seconds."""
        s.settimeout(wait)
        try:
            return s.recv(1) == b""
        except socket.timeout:
            return False
        except OSError:
            return True

    closed_at_once = sum(1 for s in idle if cut(s, 0.01))
    assert 0 < closed_at_once < len(idle), closed_at_once
    assert all(cut(s, 10) for s in idle)
    for s in idle:
        s.close()
    assert get(port, "/metrics")[0] == 200

    # Many requests at once: every one answered (200, or 503 when the workers and the queue
    # are full), none left hanging.
    results = []
    lock = threading.Lock()

    def fetch():
        try:
            r = get(port, "/metrics", timeout=30)[0]
        except OSError as e:
            r = repr(e)
        with lock:
            results.append(r)

    workers = [threading.Thread(target=fetch) for _ in range(60)]
    for w in workers:
        w.start()
    for w in workers:
        w.join(60)
    assert len(results) == 60 and all(r in (200, 503) for r in results), results
    assert results.count(200) >= 20, results
    assert exporter.running() and get(port, "/")[0] == 200
    assert threads() <= idle_threads + 2, (idle_threads, threads())
