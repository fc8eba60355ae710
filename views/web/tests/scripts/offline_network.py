#!/usr/bin/env python3
"""A hostile page tries every way out of the machine while the viewer shows it offline.

The page of the document's first item (shown as soon as the document opens) tries WebRTC
(STUN, TURN over UDP and TCP), WebTransport, a WebSocket, fetch, a picture, a preconnect, a
DNS prefetch and lookups of made-up names. The script listens on local UDP and TCP ports the
page aims at, runs the real viewer under strace -f (renderer processes included), and checks:
  offline (the default): the listeners receive nothing, and no process of the viewer connects
    or sends to an IP address (AF_INET, AF_INET6) by any system call;
  online (BrowseOffline off), as the proof that the listeners and the trace would see it: the
    page's requests reach the TCP listener.
Usage: offline_network.py OLVVIEW OLVTOOL WORKDIR
"""
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

OLVVIEW, OLVTOOL, WORK = sys.argv[1:4]

PAGE = """<html><head><title>out</title>
<link rel="dns-prefetch" href="//prefetch-{token}.example.org">
<link rel="preconnect" href="http://127.0.0.1:{tcp}">
</head><body>
<img src="http://127.0.0.1:{tcp}/picture.png">
<img src="http://lookup-{token}.example.com/picture.png">
<script>
function attempt(f) {{ try {{ f(); }} catch (e) {{}} }}
attempt(function () {{ fetch('http://127.0.0.1:{tcp}/fetch').catch(function () {{}}); }});
attempt(function () {{ fetch('https://name-{token}.example.net/').catch(function () {{}}); }});
attempt(function () {{ new WebSocket('ws://127.0.0.1:{tcp}/socket'); }});
attempt(function () {{ new WebTransport('https://127.0.0.1:{udp}/transport'); }});
attempt(function () {{
  var pc = new RTCPeerConnection({{iceServers: [
    {{urls: 'stun:127.0.0.1:{udp}'}},
    {{urls: 'turn:127.0.0.1:{udp}?transport=udp', username: 'u-{token}', credential: 'c'}},
    {{urls: 'turn:127.0.0.1:{tcp}?transport=tcp', username: 'u-{token}', credential: 'c'}}]}});
  pc.createDataChannel('x');
  pc.createOffer().then(function (offer) {{ return pc.setLocalDescription(offer); }});
}});
</script></body></html>
"""


class Listeners:
    def __init__(self):
        self.received = []
        self.udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.udp.bind(("127.0.0.1", 0))
        self.tcp = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.tcp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.tcp.bind(("127.0.0.1", 0))
        self.tcp.listen(16)
        self.udp.settimeout(0.2)
        self.tcp.settimeout(0.2)
        self.stop = False
        self.threads = [threading.Thread(target=self.serve_udp, daemon=True),
                        threading.Thread(target=self.serve_tcp, daemon=True)]
        for thread in self.threads:
            thread.start()

    def serve_udp(self):
        while not self.stop:
            try:
                data, peer = self.udp.recvfrom(65536)
                self.received.append(("udp", peer, data[:64]))
            except socket.timeout:
                pass

    def serve_tcp(self):
        while not self.stop:
            try:
                conn, peer = self.tcp.accept()
                conn.settimeout(1)
                try:
                    data = conn.recv(4096)
                except socket.timeout:
                    data = b""
                self.received.append(("tcp", peer, data[:64]))
                conn.close()
            except socket.timeout:
                pass

    def close(self):
        self.stop = True
        for thread in self.threads:
            thread.join()
        self.udp.close()
        self.tcp.close()


def run_viewer(document, offline, listeners, name):
    home = os.path.join(WORK, name)
    shutil.rmtree(home, ignore_errors=True)
    config = os.path.join(home, "config")
    runtime = os.path.join(home, "runtime")
    tmp = os.path.join(home, "tmp")
    for folder in (config, runtime, tmp):
        os.makedirs(folder, mode=0o700)
    if not offline:
        key = os.path.join(config, "HOLMVIK", "HKEY_CURRENT_USER", "SOFTWARE", "HOLMVIK")
        os.makedirs(key)
        with open(os.path.join(key, "OLVVIEW.reg"), "w") as reg:
            reg.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\HOLMVIK\\OLVVIEW]\n"
                      "\"BrowseOffline\"=dword:00000000\n")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=config,
               XDG_RUNTIME_DIR=runtime, TMPDIR=tmp, XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CACHE_HOME=os.path.join(home, "cache"))
    if os.geteuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    trace = os.path.join(home, "strace.log")
    viewer = subprocess.Popen(
        ["strace", "-f", "-qq", "-e", "trace=network", "-o", trace, OLVVIEW, document],
        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # The first item's page is shown as the document opens; give it time to try everything.
    deadline = time.time() + 25
    while time.time() < deadline:
        if not offline and listeners.received:
            time.sleep(2)
            break
        time.sleep(0.5)
    viewer.send_signal(signal.SIGTERM)
    try:
        viewer.wait(timeout=30)
    except subprocess.TimeoutExpired:
        viewer.kill()
        viewer.wait()
    with open(trace) as log:
        return log.read()


# A packet leaves only through one of these calls with an IP address. (The engine also makes
# datagram sockets only to ask the kernel about network interfaces; they send nothing.)
IP_CALL = re.compile(r"\b(connect|sendto|sendmsg|sendmmsg)\((.*)")


def ip_calls(trace):
    return [line for line in trace.splitlines()
            if (match := IP_CALL.search(line)) and "sa_family=AF_INET" in match.group(2)]


def main():
    token = "olv%d" % os.getpid()
    listeners = Listeners()
    failures = []
    try:
        source = os.path.join(WORK, "source")
        shutil.rmtree(source, ignore_errors=True)
        os.makedirs(os.path.join(source, "Way out"))
        with open(os.path.join(source, "Way out", "index.html"), "w") as page:
            page.write(PAGE.format(tcp=listeners.tcp.getsockname()[1],
                                   udp=listeners.udp.getsockname()[1], token=token))
        document = os.path.join(WORK, "wayout.olv")
        if os.path.exists(document):
            os.remove(document)
        subprocess.run([OLVTOOL, "build", source, document], check=True,
                       stdout=subprocess.DEVNULL)

        trace = run_viewer(document, True, listeners, "offline")
        if listeners.received:
            failures.append("offline: the listeners received %r" % listeners.received)
        calls = ip_calls(trace)
        if calls:
            failures.append("offline: IP system calls:\n  " + "\n  ".join(calls[:20]))
        if "AF_UNIX" not in trace:
            failures.append("offline: the trace shows no socket at all; did the viewer run?")

        trace = run_viewer(document, False, listeners, "online")
        if not any(kind == "tcp" for kind, _, _ in listeners.received):
            failures.append("online: the page's requests never reached the TCP listener, so "
                            "the offline run proves nothing")
        if not ip_calls(trace):
            failures.append("online: the trace shows no IP system call")
    finally:
        listeners.close()
    for failure in failures:
        print("FAIL " + failure)
    if not failures:
        print("offline: nothing left the viewer; online: the same page reached the listener")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
