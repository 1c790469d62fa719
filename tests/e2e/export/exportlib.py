"""What the exporter's end-to-end tests share: HTTP from this side, promtool on every
exposition, and the exporter started on a free port."""
import os
import shutil
import socket
import subprocess
import urllib.error
import urllib.parse
import urllib.request

import pwte2e


def get(port, path, timeout=30, headers=None):
    """(status, body text) of a GET to the exporter; HTTP errors are answers too."""
    req = urllib.request.Request("http://127.0.0.1:%d%s" % (port, path), headers=headers or {})
    try:
        with urllib.request.urlopen(req, timeout=timeout) as r:
            return r.status, r.read().decode("utf-8")
    except urllib.error.HTTPError as e:
        return e.code, e.read().decode("utf-8")


def probe_path(target):
    return "/probe?" + urllib.parse.urlencode({"target": target})


def lint(t, text, what):
    """promtool check metrics on an exposition; fails the test on any problem it reports."""
    promtool = shutil.which("promtool")
    if promtool is None:
        raise pwte2e.Skip("promtool is not installed (scripts/install-deps.sh)")
    r = subprocess.run([promtool, "check", "metrics"], input=text.encode("utf-8"), capture_output=True, timeout=60)
    with open(t.artifact("exposition-%s.txt" % what), "w", encoding="utf-8") as f:
        f.write(text)
    if r.returncode != 0 or r.stdout.strip() or r.stderr.strip():
        raise pwte2e.Failure("promtool check metrics on %s: exit %d\n%s%s" % (
            what, r.returncode, r.stdout.decode(), r.stderr.decode()))


def samples(text):
    """{(name, frozenset of label pairs): value} of an exposition (no escapes in the tests' labels)."""
    out = {}
    for line in text.splitlines():
        if not line or line.startswith("#"):
            continue
        head, value = line.rsplit(" ", 1)
        name, labels = head, frozenset()
        if "{" in head:
            name, rest = head.split("{", 1)
            pairs = []
            for part in rest.rstrip("}").split('",'):
                k, v = part.split("=", 1)
                pairs.append((k, v.strip('"')))
            labels = frozenset(pairs)
        out[(name, labels)] = float(value)
    return out


def families(text):
    """{family name: "TYPE label,label,..."} of an exposition: what a renamed metric or
    label would change."""
    types, labels = {}, {}
    for line in text.splitlines():
        if line.startswith("# TYPE "):
            _, _, name, kind = line.split(" ", 3)
            types[name] = kind
    for (name, ls), _ in samples(text).items():
        labels.setdefault(name, set()).update(k for k, _ in ls)
    return {n: "%s %s" % (types.get(n), ",".join(sorted(labels.get(n, ())))) for n in types}


def check_families(t, texts, golden):
    """The families of these expositions, together, against the golden list beside the
    tests (one "NAME TYPE LABELS" line each)."""
    seen = {}
    for text in texts:
        seen.update(families(text))
    lines = sorted(("%s %s" % kv).strip() for kv in seen.items())
    with open(t.artifact("families.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    with open(golden) as f:
        want = sorted(l.strip() for l in f if l.strip() and not l.startswith("#"))
    if lines != want:
        raise pwte2e.Failure("metric families differ from %s:\n  got  %s\n  want %s" % (
            golden, "\n       ".join(sorted(set(lines) - set(want))), "\n       ".join(sorted(set(want) - set(lines)))))


def value(text, name, **labels):
    """The sample of that name whose labels include the given ones; None when absent."""
    want = set(labels.items())
    found = [v for (n, ls), v in samples(text).items() if n == name and want <= set(ls)]
    if len(found) > 1:
        raise pwte2e.Failure("%d samples of %s %s" % (len(found), name, labels))
    return found[0] if found else None


def start_exporter(t, *args, label="pwtexport"):
    """pwtexport serve on a free loopback port; returns (process, port) once it answers."""
    port = t.free_port("tcp")
    proc = t.start("pwtexport.exe", "serve", "--listen", "127.0.0.1:%d" % port, *args, label=label)

    def answers():
        if not proc.running():
            raise pwte2e.Failure("pwtexport ended with %s:\n%s" % (proc.poll(), proc.output()))
        try:
            return get(port, "/", timeout=2)[0] == 200
        except OSError:
            return False

    t.wait_until(answers, timeout=60, what="pwtexport answering")
    return proc, port
