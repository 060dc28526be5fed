#!/usr/bin/python3
"""An FTP (or explicit-TLS FTPS) server on 127.0.0.1 for the tests.

Usage: ftpserver.py ROOT USER PASSWORD [CERT KEY]
Prints "READY <port>" once it listens; serves until it is terminated.

With OV_FTP_PROXY_HOME set it also plays an FTP proxy of the SITE and OPEN kinds: the user "proxy" (password
"proxypass", home OV_FTP_PROXY_HOME) logs in first, "SITE host" or "OPEN host" is accepted, and the USER and
PASS that follow log in as the real user. As a proxy of the USER@HOST kind it knows the user
"viaproxy@files.example" (password "proxied", home ROOT), a login that only a client naming the server after
the "@" can use. It refuses SIZE for files whose names begin with "nosize", as some servers do.
"""
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    root, user, password = sys.argv[1:4]
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    handler = FTPHandler
    if len(sys.argv) > 5:
        from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

        class PatientTLSDTPHandler(TLS_DTPHandler):
            # libcurl starts TLS on a passive data connection before it sends the transfer command;
            # pyftpdlib would close such a connection as unexpected. Let the handshake run, then wait.
            def readable(self):
                if getattr(self, "_ssl_accepting", False):
                    return True
                if not self.receive and not self._initialized:
                    return False
                return super().readable()

        handler = TLS_FTPHandler
        handler.dtp_handler = PatientTLSDTPHandler
        handler.certfile = sys.argv[4]
        handler.keyfile = sys.argv[5]
        handler.tls_control_required = True
        handler.tls_data_required = True
    sized = handler

    class SizeHandler(sized):
        # Some servers do not tell file sizes: files named "nosize..." stand for them.
        def ftp_SIZE(self, path):
            if os.path.basename(path).startswith("nosize"):
                self.respond("502 SIZE not implemented.")
                return None
            return super().ftp_SIZE(path)

    handler = SizeHandler
    proxy_home = os.environ.get("OV_FTP_PROXY_HOME")
    if proxy_home:
        authorizer.add_user("proxy", "proxypass", proxy_home, perm="elr")
        authorizer.add_user("viaproxy@files.example", "proxied", root, perm="elr")
        base = handler

        class ProxyHandler(base):
            def pre_process_command(self, line, cmd, arg):
                if cmd in ("SITE", "OPEN") and self.authenticated and arg and \
                        arg.split(" ")[0].upper() not in ("CHMOD", "HELP", "MFMT"):
                    self.respond("220 Connected to %s." % arg)
                    return None
                return super().pre_process_command(line, cmd, arg)

        handler = ProxyHandler
    handler.authorizer = authorizer
    handler.permit_privileged_ports = True
    handler.auth_failed_timeout = 0.1
    server = FTPServer(("127.0.0.1", 0), handler)
    print("READY %d" % server.address[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    import logging
    logging.basicConfig(level=logging.WARNING)
    main()
