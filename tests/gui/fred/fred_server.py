"""A small HTTP server on 127.0.0.1 answering as the FRED service with recorded pages.

Usage: fred_server.py <folder> <key> <port file> [<certificate> <private key>]
With a certificate and its key it speaks HTTPS.
A request /fred/category/children?category_id=N is answered with the folder's file
children_N.xml, /fred/category/series?category_id=N with series_N.xml and
/fred/series/observations?series_id=S with observations_S.xml; a request without the
access key, or for a page the folder lacks, gets an error page (status 400 or 404). The
port, once it listens, goes into the port file; the server ends when its standard input
closes, or after ten minutes.
"""
import http.server
import os
import ssl
import sys
import threading
import urllib.parse

PAGES = {
    "/fred/category/children": ("category_id", "children_%s.xml"),
    "/fred/category/series": ("category_id", "series_%s.xml"),
    "/fred/series/observations": ("series_id", "observations_%s.xml"),
}


def main():
    folder, key, port_file = sys.argv[1:4]

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            query = urllib.parse.parse_qs(url.query)
            status, body = 404, b'<error code="404" message="Not Found"/>\n'
            if query.get("api_key") != [key]:
                status, body = 400, b'<error code="400" message="Bad Request. The api_key is not registered."/>\n'
            elif url.path in PAGES:
                name, pattern = PAGES[url.path]
                value = query.get(name, [""])[0]
                path = os.path.join(folder, pattern % value)
                if value.isalnum() and os.path.isfile(path):
                    with open(path, "rb") as f:
                        status, body = 200, f.read()
            self.send_response(status)
            self.send_header("Content-Type", "text/xml; charset=UTF-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    if len(sys.argv) > 5:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[4], sys.argv[5])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(port_file + ".tmp", port_file)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    done = threading.Event()
    threading.Thread(target=lambda: (sys.stdin.read(), done.set()), daemon=True).start()
    done.wait(600)
    server.shutdown()


if __name__ == "__main__":
    main()
