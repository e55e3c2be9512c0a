"""A small HTTPS server on 127.0.0.1 for the procedure updater's tests.

Usage: https_server.py <folder> <certificate> <key> <port file>
Serves the folder's files (the query of a request is ignored) on a free port, which it
writes to the port file once it listens; it ends when its standard input closes.
"""
import functools
import http.server
import os
import ssl
import sys
import threading


def main():
    folder, certificate, key, port_file = sys.argv[1:5]
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
    handler.log_message = lambda *args: None
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(port_file + ".tmp", port_file)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
