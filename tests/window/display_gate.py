#!/usr/bin/env python3
"""A gate in front of an X server, for the real-window tests: the moments it
picks are points of the game's own start-up, not guesses at them with sleeps.

Usage: display_gate.py [--hold] [--cut-after BYTES] <display number of the
X server behind it>

Prints the display number it answers as. Every connection is relayed to the X
server, both ways, until either side closes. With --hold it prints "held"
once the first client has connected and holds that client (at its first
connection to the display) until a line comes on its standard input. With
--cut-after, once its clients have sent that many bytes in all, every
connection is cut, as if the X server had gone away at that request. It runs
until its standard input ends. It answers on the abstract socket and the
socket file of its display number, as an X server does; the server behind it
must take local clients without a cookie (an Xvfb started without -auth
does)."""
import os
import socket
import sys
import threading


def listen():
    """A display number free both as an abstract socket and as a file."""
    for number in range(300, 400):
        path = "/tmp/.X11-unix/X%d" % number
        if os.path.exists(path) or os.path.exists("/tmp/.X%d-lock" % number):
            continue
        abstract = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            abstract.bind("\0" + path)
        except OSError:
            abstract.close()
            continue
        named = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            named.bind(path)
        except OSError:
            abstract.close()
            named.close()
            continue
        abstract.listen(8)
        named.listen(8)
        return number, path, [abstract, named]
    sys.exit("display_gate: no free display number")


class Cut:
    """The bytes the clients sent, and every connection, to cut them all."""

    def __init__(self, limit):
        self.limit = limit
        self.sent = 0
        self.done = False
        self.sockets = []
        self.lock = threading.Lock()

    def add(self, *sockets):
        with self.lock:
            self.sockets.extend(sockets)
            return not self.done

    def count(self, n):
        """False once the clients' bytes reach the limit: everything is cut."""
        with self.lock:
            self.sent += n
            if self.done or self.limit is None or self.sent < self.limit:
                return not self.done
            self.done = True
            for s in self.sockets:
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
            return False


def pump(source, sink, cut=None):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            if cut is not None and not cut.count(len(data)):
                break
            sink.sendall(data)
    except OSError:
        pass
    for end, how in ((sink, socket.SHUT_WR), (source, socket.SHUT_RD)):
        try:
            end.shutdown(how)
        except OSError:
            pass


def relay(client, server_display, gate, cut):
    if gate is not None:
        gate.wait()
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        server.connect("/tmp/.X11-unix/X%s" % server_display)
    except OSError:
        client.close()
        return
    if not cut.add(client, server):
        client.close()
        server.close()
        return
    threading.Thread(target=pump, args=(server, client), daemon=True).start()
    pump(client, server, cut)


def accept(listener, server_display, state):
    while True:
        client, _ = listener.accept()
        with state["lock"]:
            first = not state["seen"]
            state["seen"] = True
        gate = state["gate"] if first and state["hold"] else None
        if gate is not None:
            print("held", flush=True)
        threading.Thread(target=relay, args=(client, server_display, gate, state["cut"]),
                         daemon=True).start()


def main():
    args = sys.argv[1:]
    hold = "--hold" in args
    limit = None
    if "--cut-after" in args:
        limit = int(args[args.index("--cut-after") + 1])
    server_display = args[-1]
    number, path, listeners = listen()
    state = {"lock": threading.Lock(), "seen": False, "gate": threading.Event(), "hold": hold,
             "cut": Cut(limit)}
    try:
        for listener in listeners:
            threading.Thread(target=accept, args=(listener, server_display, state),
                             daemon=True).start()
        print(number, flush=True)
        if hold:
            sys.stdin.readline()
            state["gate"].set()
        sys.stdin.readline()  # runs until its input ends
    finally:
        os.unlink(path)


if __name__ == "__main__":
    main()
