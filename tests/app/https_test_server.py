#!/usr/bin/python3
"""Serves a folder over HTTPS on 127.0.0.1 for the download tests: makes a self-signed
certificate for 127.0.0.1 in the folder given, prints the port and the certificate's path on one
line, then serves until killed.  Usage: https_test_server.py ROOT CERT_FOLDER"""
import functools
import http.server
import os
import ssl
import subprocess
import sys

root, certs = sys.argv[1], sys.argv[2]
cert, key = os.path.join(certs, "cert.pem"), os.path.join(certs, "key.pem")
subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                "-keyout", key, "-out", cert], check=True, capture_output=True)


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=root))
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], cert, flush=True)
server.serve_forever()
